/*
 * Runs the session's active cash register. It loads the workstation's default register, picks or
 * opens the day's period, writes orders into that period's cash entries and keeps the period
 * current when other programs or a closing change it. The period lives in periodo_ behind
 * periodoLock_. Callers read it through GetIdPeriodo and CopiarPeriodo, and replace it through
 * SetPeriodo; they load or open their own object outside the lock and take it over in one step.
 * Events arrive from the in-process bus through Handle and from the database bus through
 * EventoPeriodoAtualizado, and end in a reload or a call to OnPeriodoAtualizado.
 */
#include "finance/cash/RegistradoraAtiva.h"

#include "finance/cash/Financeiro.h"
#include "finance/cash/RegistroFinanceiro.h"
#include "finance/cash/SangriaSuprimento.h"
#include "finance/ledger/TransacoesFinanceiras.h"
#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Notifier.h"
#include "orders/commissions/EventosComissao.h"
#include "orders/kinds/DevolucaoVenda.h"
#include "orders/kinds/PedidoCompra.h"
#include "orders/kinds/PedidoVenda.h"

#include <atomic>

namespace vexa {

namespace {

// Atomic, so request threads and the main thread set and read the pointer without a lock; the
// pointer does not own the register.
std::atomic<TRegistradoraAtiva*> registradoraSessao{nullptr};

bool ParametroLigado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

// Order statuses as this file checks and writes them: 1 pending, 2 not registered, 3 registered.
constexpr uint8_t kStatusPendente = 1;
constexpr uint8_t kStatusNaoRegistrado = 2;
constexpr uint8_t kStatusRegistrado = 3;
constexpr uint8_t kOperacaoCondicional = 3;

// What registering reads of an order's financial record beyond its port.
struct TTotalFinanceiro {
  zyl::Currency ValorTotal;
  bool UsaRegistradora = true;
};

// Tries one port. When the financial record is a TFinanceiroSobre of that port, it fills both the
// total and whether the entry goes through the register.
template <class Porta>
bool LerTotal(IFinanceiro& financeiro, TTotalFinanceiro& total) {
  auto* base = dynamic_cast<TFinanceiroSobre<Porta>*>(&financeiro);
  if (!base) return false;
  total = {base->ValorTotal(), base->UsaRegistradora};
  return true;
}

TTotalFinanceiro TotalDoFinanceiro(IFinanceiro& financeiro) {
  TTotalFinanceiro total;
  // The order of the casts decides which port answers. A payment matching none of them counts as
  // going through the register; anything else raises.
  if (LerTotal<IRecebimentoPedido>(financeiro, total) || LerTotal<IRecebimento>(financeiro, total) ||
      LerTotal<IFinanceiro>(financeiro, total))
    return total;
  if (auto* pagamento = dynamic_cast<IPagamento*>(&financeiro)) return {pagamento->ValorTotal(), true};
  throw zyl::ZylException("Financeiro do pedido sem total");
}

// The order's financial record as the register writes it.
IFinanceiro& PrepararFinanceiroPedido(TPedido& pedido, zyl::TDateTime abertura) {
  // A purchase is prepared with the period's opening moment. The first matching kind wins, and any
  // other order uses its own financial record.
  if (auto* compra = dynamic_cast<TPedidoCompra*>(&pedido)) return compra->PrepararPagamentoCaixa(abertura);
  if (auto* devolucao = dynamic_cast<TDevolucaoVenda*>(&pedido)) return devolucao->PrepararPagamento();
  if (auto* venda = dynamic_cast<TPedidoVenda*>(&pedido)) return venda->PrepararRecebimento();
  return pedido.GetFinanceiro();
}

// A PIX charge of the receipt still waits for its payment (it is tied to the order then); a static PIX is
// paid already.
bool CobrancaPixPendente(IRecebimentoPedido& recebimento, int32_t idPedido) {
  auto* lancamentos = dynamic_cast<TTransacoesFinanceiras*>(&recebimento.GetTransacoes());
  // Only a TTransacoesFinanceiras list can hold a PIX charge; any other list gives false.
  return lancamentos && lancamentos->VincularCobrancaPixPendente(idPedido);
}

uint8_t TipoRegistroDoPedido(uint8_t tipoVenda) {
  // For example, tvCompraInsumo is written as a purchase entry, and any kind not listed is written
  // as a sale.
  switch (tipoVenda) {
    case tvDevolucaoVenda:
      return kRegistroDevolucaoVenda;
    case tvCompra:
    case tvCompraInsumo:
      return kRegistroCompra;
    default:
      return kRegistroVenda;
  }
}

}  // namespace

TRegistradoraAtiva* RegistradoraAtivaSessao() {
  return registradoraSessao.load();
}

void SetRegistradoraAtivaSessao(TRegistradoraAtiva* registradora) {
  registradoraSessao.store(registradora);
}

void TRegistradoraAtiva::Initialize() {
  TRegistradora::Initialize();
  // The period exists before any subscription, so a handler always finds one. Its change handler
  // routes to PeriodoNotificado.
  periodo_ = zyl::NewRecord<TPeriodoFinanceiro>();
  periodo_->OnChange = [this](zyl::TActiveRecord& periodo) { PeriodoNotificado(periodo); };
  // The bus is kept so that the destructor unsubscribes from this same bus.
  barramento_ = zyl::FirebirdEventBus();
  if (barramento_) barramento_->Subscribe(kEventoPeriodoAtualizado, this, &TRegistradoraAtiva::EventoPeriodoAtualizado);
  zyl::GetEventBus().Subscribe<TInterfacePrincipalInicializada, TEventoFechamentoPeriodo, TEventoRegistroCancelado>(
      *this);
  // Set last, so the destructor unsubscribes only from a register that finished Initialize.
  inscrito_ = true;
}

TRegistradoraAtiva::~TRegistradoraAtiva() {
  if (!inscrito_) return;
  // The in-process subscriptions are dropped first.
  zyl::GetEventBus().Unsubscribe(*this);
  // The bus may have gone with the database manager already.
  if (barramento_ && barramento_ == zyl::FirebirdEventBus())
    barramento_->Unsubscribe(kEventoPeriodoAtualizado, this, &TRegistradoraAtiva::EventoPeriodoAtualizado);
}

int32_t TRegistradoraAtiva::GetIdPeriodo() const {
  std::lock_guard<std::mutex> guard(periodoLock_);
  return periodo_ ? periodo_->IdPeriodo : 0;
}

zyl::TDateTime TRegistradoraAtiva::GetDataAbertura() const {
  std::lock_guard<std::mutex> guard(periodoLock_);
  return periodo_ ? periodo_->Abertura.Data : zyl::TDateTime();
}

void TRegistradoraAtiva::CopiarPeriodo(TPeriodoFinanceiro& destino) const {
  std::lock_guard<std::mutex> guard(periodoLock_);
  // Dereferences periodo_, so Initialize must have run.
  destino.CopiarDe(*periodo_);
}

void TRegistradoraAtiva::SetPeriodo(const TPeriodoFinanceiro& periodo) {
  std::lock_guard<std::mutex> guard(periodoLock_);
  // The copy brings the source's change handler; this register keeps listening to its own period.
  auto handler = periodo_->OnChange;
  // The handler is taken and put back around the copy, all under the lock.
  periodo_->CopiarDe(periodo);
  periodo_->OnChange = std::move(handler);
}

void TRegistradoraAtiva::CarregarRegistradoraPadrao() {
  // With centralised registers, no register is loaded here and the current one stays.
  if (ParametroLigado(zyl::TParametroEnum::RegCentralizada)) return;
  const int32_t padrao = zyl::Parametro(zyl::TParametroEnum::RegRegistradoraPadrao)->AsInteger();
  if (padrao <= 0) throw ErroRegistradora("Registradora padrão não definida nos parâmetros");
  try {
    // Any failure of Load, a missing row included, becomes the same ErroRegistradora, so the
    // caller sees one message.
    Load(padrao);
  } catch (const std::exception&) {
    throw ErroRegistradora("Registradora não localizada ou sem usuário exclusivo no cadastro");
  }
  // The period is chosen only after the register is loaded, because the lookup uses
  // IdRegistradora.
  if (ParametroLigado(zyl::TParametroEnum::RegPeriodoSeleciona)) SelecionarPeriodoDoDia();
}

void TRegistradoraAtiva::SelecionarPeriodoDoDia() {
  // The period is looked up and opened apart, then taken in one step under the lock.
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  // The lookup takes any status; a closed period takes no more payments, so it is never made current.
  if (periodo->LocalizarPeriodoDoDia(IdRegistradora) && periodo->Status != TPeriodoFinanceiro::StatusFechado) {
    SetPeriodo(*periodo);
    return;
  }
  // A fresh record is used, so nothing of a closed period found today goes into the new opening.
  periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  // Without automatic opening the current period stays as it was.
  if (!ParametroLigado(zyl::TParametroEnum::RegPeriodoAbre)) return;
  periodo->SetIdRegistradora(IdRegistradora);
  // An exclusive register's periods belong to its default user and not to whoever is logged in.
  periodo->IdUsuarioPeriodo = UsuarioExclusivo ? IdUsuarioPadrao : zyl::IdUsuarioSessao();
  if (!periodo->Abrir(0, zyl::TDateTime())) throw zyl::ZylException(periodo->GetErrors().GetText());
  SetPeriodo(*periodo);
  // Called after SetPeriodo, so the new id equals the current one and OnPeriodoAtualizado fires.
  PeriodoNotificado(*periodo);
}

void TRegistradoraAtiva::Handle(zyl::TEvent& event) {
  if (event.EventClass().InheritsFrom(zyl::EventClassOf<TInterfacePrincipalInicializada>())) {
    // The administrator login never loads a default register.
    if (zyl::LoginUsuarioSessao() == "ADMINISTRADOR") return;
    try {
      CarregarRegistradoraPadrao();
    } catch (const ErroRegistradora& e) {
      // Only register errors are shown to the user; other exceptions leave Handle.
      zyl::Notificar("Registradora", e.what());
    }
  } else if (event.EventClass().InheritsFrom(zyl::EventClassOf<TEventoFechamentoPeriodo>())) {
    const auto& fechamento = static_cast<const TEventoFechamentoPeriodo&>(event);
    // An event without a period is ignored.
    if (fechamento.Periodo) PeriodoFechado(fechamento.Periodo->IdPeriodo);
  } else if (event.EventClass().InheritsFrom(zyl::EventClassOf<TEventoRegistroCancelado>())) {
    const auto& cancelado = static_cast<const TEventoRegistroCancelado&>(event);
    RegistroCancelado(cancelado.Empresa, cancelado.IdRegistro);
  }
}

void TRegistradoraAtiva::RegistroCancelado(int32_t empresa, int32_t idRegistro) {
  // Id 0 and other companies' entries are ignored.
  if (idRegistro == 0 || empresa != zyl::IdEmpresaSessao()) return;
  // The event names the entry only: its kind and period are read from it.
  std::unique_ptr<TRegistroFinanceiro> registro = TRegistroFinanceiro::LocalizarPorId(idRegistro);
  if (!registro) return;
  // Entries of other kinds are left as they are.
  if (registro->TipoRegistro != kRegistroSangria && registro->TipoRegistro != kRegistroSuprimento) return;
  TSangriaSuprimento::Cancelar(registro->IdPeriodo, registro->IdRegistro, registro->TipoRegistro);
}

void TRegistradoraAtiva::RegistrarPedido(TPedido& pedido) {
  if (!VerificarRegistroPedido(pedido)) return;
  // Logged only when the order is really to be written.
  zyl::RootLogger()->InfoFmt("Registrando %s...", pedido.ToString());
  // One copy of the period for the whole registration: the main thread may reload the current one meanwhile.
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  CopiarPeriodo(*periodo);
  GravarRegistroPedido(pedido, *periodo);
  // The drawer opens only for sale-like kinds; purchases do not open it.
  if (ParametroLigado(zyl::TParametroEnum::RegUtilizaGAVETA)) {
    switch (pedido.TipoVenda) {
      case tvVenda:
      case tvOrdemServico:
      case tvDevolucaoVenda:
      case tvVendaMardo:
        AbrirGaveta(OpcoesGaveta ? OpcoesGaveta() : TOpcoesGaveta{});
        break;
      default:
        break;
    }
  }
  // Published after the records and the drawer, so handlers see the order already written.
  zyl::GetEventBus().Publish(std::make_unique<TEventoPedidoRegistrado>(pedido));
}

bool TRegistradoraAtiva::VerificarRegistroPedido(TPedido& pedido) {
  // An order already registered returns quietly, before the other checks can raise.
  if (pedido.Status == kStatusRegistrado) return false;
  // A conditional sale is refused before the status check, so it raises even with another status.
  if (pedido.GetNaturezaOperacao().TipoOperacao == kOperacaoCondicional)
    throw ErroRegistradora("Não é permitido registrar Condicional !!!");
  if (pedido.Status != kStatusNaoRegistrado)
    throw ErroRegistradora("A situação atual do Pedido não permite que ele seja registrado. Verifique !!!");
  std::string mensagem;
  if (!pedido.PodeRegistrar(mensagem)) throw ErroRegistradora(mensagem);
  if (pedido.MovimentaFinanceiro() || ParametroLigado(zyl::TParametroEnum::VdaRegistraVendaSemFinanceiro)) {
    auto* venda = dynamic_cast<TPedidoVenda*>(&pedido);
    // A sale whose PIX charge still waits for payment is parked as pending, with its payment lines
    // written, and no cash entry is made.
    if (venda && CobrancaPixPendente(venda->PrepararRecebimento(), pedido.IdPedido)) {
      pedido.GravarStatus(kStatusPendente);
      venda->PrepararRecebimento().GravarFormasPedido();
      return false;
    }
    return true;
  }
  // Without finance and without the parameter, the order only takes status 3 here; no entry is
  // written.
  pedido.SetStatus(kStatusRegistrado);
  return false;
}

void TRegistradoraAtiva::GravarRegistroPedido(TPedido& pedido, const TPeriodoFinanceiro& periodo) {
  IFinanceiro& financeiro = PrepararFinanceiroPedido(pedido, periodo.Abertura.Data);
  const TTotalFinanceiro total = TotalDoFinanceiro(financeiro);
  std::unique_ptr<TRegistroFinanceiro> registro;
  if (pedido.IdRegistro != 0) {
    // A later partial payment adds to the order's entry.
    registro = zyl::NewRecord<TRegistroFinanceiro>(TipoRegistroDoPedido(pedido.TipoVenda));
    registro->Load(pedido.IdRegistro);
    registro->Valor += total.ValorTotal;
    // Only the value column is rewritten; the entry keeps its id, period and payment lines.
    registro->AtualizarValor();
  } else {
    registro = zyl::NewRecord<TRegistroFinanceiro>(TipoRegistroDoPedido(pedido.TipoVenda));
    registro->UsaRegistradora = total.UsaRegistradora;
    // A new entry goes into the period copied for this registration.
    registro->IdPeriodo = periodo.IdPeriodo;
    registro->IdPedido = pedido.IdPedido;
    registro->Valor = total.ValorTotal;
    registro->Save();
  }
  // The ids come from the entry, so a later payment goes to the period of the first entry and not
  // to the copied one.
  financeiro.SetIdPeriodo(registro->IdPeriodo);
  financeiro.SetIdRegistro(registro->IdRegistro);
  financeiro.Save();
  pedido.IdRegistro = registro->IdRegistro;
  const int64_t liquido = zyl::Currency::FromDouble(pedido.TotalLiquido()).Scaled();
  // Both values are scaled integers. Example: net 10000 against an entry of 9950 gives 50, below
  // 100, so the order is registered; net 10000 against 5000 gives 5000, so the order is only saved
  // and stays open for further payments. An entry above the net total gives a negative difference
  // and also registers.
  if (liquido - registro->Valor.Scaled() < 100 || !pedido.MovimentaFinanceiro())
    pedido.RegistrarESalvarCabecalho();
  else
    pedido.InternalSave();
}

void TRegistradoraAtiva::EventoPeriodoAtualizado(const std::string& nome) {
  if (nome != kEventoPeriodoAtualizado) return;
  // Without a current period there is nothing to refresh.
  const int32_t id = GetIdPeriodo();
  if (id == 0) return;
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  // Read outside the lock and then swapped in by SetPeriodo.
  periodo->Load(id);
  SetPeriodo(*periodo);
}

void TRegistradoraAtiva::PeriodoNotificado(zyl::TActiveRecord& periodo) {
  const auto* financeiro = dynamic_cast<const TPeriodoFinanceiro*>(&periodo);
  // Only a change to the period that is current right now is passed on; other records and other
  // periods are ignored.
  if (financeiro && financeiro->IdPeriodo == GetIdPeriodo()) Notificar();
}

void TRegistradoraAtiva::PeriodoFechado(int32_t idPeriodo) {
  // The closing of any other period is ignored.
  if (idPeriodo == GetIdPeriodo()) RecarregarPeriodo();
}

void TRegistradoraAtiva::RecarregarPeriodo() {
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  // With no current period the id is 0, and Load then clears only IdPeriodo and IdPeriodoPDV.
  periodo->Load(GetIdPeriodo());
  SetPeriodo(*periodo);
  // The listener receives the loaded copy, while Notificar passes the register itself.
  if (OnPeriodoAtualizado) OnPeriodoAtualizado(*periodo);
}

void TRegistradoraAtiva::Notificar() {
  if (OnPeriodoAtualizado) OnPeriodoAtualizado(*this);
}

}  // namespace vexa
