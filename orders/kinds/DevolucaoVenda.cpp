/*
 * Keeps a sales return in line with the sale it returns, and guards its registration and
 * cancellation. Save first gives this order's nature the sale's stock, finance and statistics
 * flags, then writes the header and, for statuses 2 and 3, the lines. The sale is loaded on demand
 * through GetPedidoOrigem and read again whenever IdPedidoOrigem no longer matches. Cancelar
 * refuses a registered return. Otherwise, in one transaction, it cancels the return, reloads the
 * sale, puts a pending sale back to registered, corrects the sale's dispatch state and regenerates
 * its store-credit boletos.
 */
#include "orders/kinds/DevolucaoVenda.h"

#include "catalog/parties/Cliente.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Numbers.h"

namespace vexa {

namespace {

// The total of the valid store-credit movements of one register entry, read by
// VerificarPodeCancelar.
constexpr char kCreditoDoRegistro[] =
    "SELECT Sum(Valor) AS Valor FROM TRecCreditoMovimento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro "
    "AND Valido = 'S'";
// The sale's store-credit instalments: those that match a store-credit form line (TipoForma 4) of their
// document's register entry. DescontoConcedido is what the settlements received below what they settled.
constexpr char kParcelasCrediario[] =
    "SELECT DISTINCT Par.IdParcela, Par.ValorBaixado, "
    "(SELECT COALESCE(SUM(CASE WHEN Bxp.ValorRecebido < Bxp.ValorBaixado THEN Bxp.ValorBaixado - Bxp.ValorRecebido "
    "ELSE 0 END), 0) FROM TRecBaixaParcela Bxp JOIN TRecBaixa Bxa ON Bxa.Empresa = Bxp.Empresa AND Bxa.IdBaixa = "
    "Bxp.IdBaixa WHERE Bxp.Empresa = Par.Empresa AND Bxp.IdParcela = Par.IdParcela AND Bxa.Valido = 'S') AS "
    "DescontoConcedido "
    "FROM TRecParcela Par "
    "JOIN TRecDocumento Doc ON Doc.Empresa = Par.Empresa AND Doc.IdDocumento = Par.IdDocumento "
    "JOIN TRegRegistroForma Frm ON Frm.Empresa = Doc.Empresa AND Frm.IdRegistro = Doc.IdRegistro AND "
    "Frm.TipoForma = 4 AND Frm.Valor = Par.Valor AND (Frm.IdParcela = Par.IdParcela OR Frm.IdParcela IS NULL) "
    "WHERE Par.Empresa = :Empresa AND Doc.IdPedido = :IdPedido AND Par.Valido = 'S' AND Doc.Valido = 'S'";

// The order statuses this file works with: 1 pending, 2 not registered, 3 registered.
constexpr uint8_t kNaoRegistrado = 2;
constexpr uint8_t kRegistrado = 3;
constexpr uint8_t kPendente = 1;

// Values of TVdaPedido.Expedicao_Situacao. Only a sale in the first one is recalculated on
// cancellation.
constexpr char kDevolucaoTotal[] = "DEVOLUCAOTOTAL";
constexpr char kExpedicaoPendente[] = "PENDENTE";
constexpr char kExpedicaoParcial[] = "PARCIALMENTE";
constexpr char kExpedicaoConcluida[] = "CONCLUIDA";

double EmCentavos(double valor) {
  return zyl::RoundABNT(valor, 2);
}

}  // namespace

TDevolucaoVenda::~TDevolucaoVenda() = default;

// ---- the record -------------------------------------------------------------------------------------------

void TDevolucaoVenda::Initialize() {
  TPedido::Initialize();
  // Limpar runs Initialize again: only the creation makes the sale record and clears.
  if (pedidoOrigem_) return;
  pedidoOrigem_ = zyl::NewRecord<TPedidoVenda>();
  // Limpar then sets the default status, nature and kind on top of the base's cleared fields.
  Limpar();
}

void TDevolucaoVenda::Limpar() {
  TPedido::Limpar();
  // Goes through SetStatus so the override runs. With status 2 the abatement branch is not taken.
  SetStatus(kNaoRegistrado);
  SetIdNatureza(zyl::Parametro(zyl::TParametroEnum::VdaDevNaturezaPadrao)->AsInteger());
  TipoVenda = tvDevolucaoVenda;
}

bool TDevolucaoVenda::Save() {
  // The flags go into this order's copy of the nature only; the nature's register is left as it is.
  if (IdPedidoOrigem > 0) {
    TPedidoVenda& venda = GetPedidoOrigem();
    TNaturezaOperacao& natureza = GetNaturezaOperacao();
    natureza.MovimentaEstoque = venda.GetNaturezaOperacao().MovimentaEstoque;
    natureza.MovimentaFinanceiro = venda.MovimentaFinanceiro();
    natureza.MovimentaEstatistica = venda.MovimentaEstatistica;
  }
  GravarEmTransacao([this] {
    // Only statuses 2 and 3 delete and rewrite the lines. Any other status saves just the header.
    const bool comItens = Status == kNaoRegistrado || Status == kRegistrado;
    if (comItens) ExcluirDependentes();
    GravarCabecalho();
    if (comItens) Itens().GravarComTributos();
  });
  return true;
}

bool TDevolucaoVenda::Validate() {
  GetErrors().Clear();
  TPagamentoDevolucao& pagamento = GetPagamento();
  // The default customer may not take any positive store credit.
  if (ClienteEhPadrao() && pagamento.ValorCredito > zyl::Currency()) GetErrors().Add(kErroClienteConsumidor);
  // Any remaining balance, above or below zero, is an error.
  if (pagamento.Saldo() != zyl::Currency()) GetErrors().Add(kErroTotal);
  return GetErrors().Count() == 0;
}

bool TDevolucaoVenda::MovimentaFinanceiro() {
  return GetPedidoOrigem().MovimentaFinanceiro();
}

std::unique_ptr<IFinanceiro> TDevolucaoVenda::CriarFinanceiro() {
  return std::make_unique<TPagamentoDevolucao>();
}

void TDevolucaoVenda::SetCliente(const TCliente& cliente) {
  CopiarCliente(cliente);
  IdCliente = cliente.IdCliente;
  ClienteNome = cliente.Nome;
  // The callback only runs when one is set, and it receives the customer as this order now holds
  // it.
  if (OnClienteAlterado) OnClienteAlterado(*this, GetCliente());
}

void TDevolucaoVenda::SetStatus(uint8_t status) {
  TPedido::SetStatus(status);
  // Checked after the base has set the status, so the abatement only runs when the new status is
  // registered and the abatement amount is positive.
  if (Status == kRegistrado && GetPagamento().ValorAbatimento > zyl::Currency()) GetPagamento().AbaterParcelas();
}

bool TDevolucaoVenda::PodeRegistrar(std::string& mensagem) {
  if (!TPedido::PodeRegistrar(mensagem)) return false;
  // A return that moves no finance needs only the base's checks.
  if (!MovimentaFinanceiro()) return true;
  const double totalPagamento = EmCentavos(GetPagamento().ValorTotal().ToDouble());
  // A zero payment total passes. For example, a payment of 100.01 against a net total of 100.00
  // fails, while 100.004 passes.
  if (totalPagamento > 0 && totalPagamento != EmCentavos(TotalLiquido())) {
    mensagem = kErroTotalFinanceiro;
    return false;
  }
  return true;
}

// ---- cancelling -------------------------------------------------------------------------------------------

void TDevolucaoVenda::VerificarPodeCancelar() {
  TPedido::VerificarPodeCancelar();
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kCreditoDoRegistro);
  query->ParamByName("Empresa").SetValue(zyl::IdEmpresaSessao());
  query->ParamByName("IdRegistro").SetValue(IdRegistro);
  query->Open();
  // An empty result counts as no credit.
  const double credito = query->Eof() ? 0 : query->FieldByName("Valor").AsFloat();
  query->Close();
  if (credito <= 0) return;
  // The balance as stored now: the cached customer may predate the credit's use.
  std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(IdCliente);
  // A customer not found counts as a balance of 0, so any credit left blocks the cancellation. For
  // example, credit 50 against a balance of 30 throws.
  const double saldo = cliente ? cliente->CreditoSaldo : 0;
  if (saldo < credito) throw zyl::ZylException(kErroCreditoUtilizado);
}

void TDevolucaoVenda::Cancelar(const std::string& motivo) {
  // A return still registered cannot be cancelled here.
  if (Status == kRegistrado) throw zyl::ZylException(kErroRegistrada);
  // If anything in the transaction throws, the in-memory status and notes are put back before the
  // error goes on.
  const uint8_t statusAnterior = Status;
  const std::string observacaoAnterior = Observacao;
  try {
    zyl::RunInTransaction([this, &motivo] {
      TPedido::Cancelar(motivo);
      // Read again: the cancellation changed the sale's rows.
      pedidoOrigem_ = zyl::NewRecord<TPedidoVenda>();
      TPedidoVenda& venda = GetPedidoOrigem();
      // The sale's status is read from its stored row, and only a pending sale is moved to
      // registered.
      if (venda.IdPedido > 0 && venda.LerStatusGravado() == kPendente) venda.SetStatus(kRegistrado);
      AtualizarSituacaoExpedicao(venda);
      RegerarBoletosPedidoOrigem();
    });
  } catch (...) {
    Status = statusAnterior;
    Observacao = observacaoAnterior;
    throw;
  }
}

void TDevolucaoVenda::AtualizarSituacaoExpedicao(TPedidoVenda& venda) {
  if (venda.Expedicao_Situacao != kDevolucaoTotal) return;
  int completos = 0;
  bool algumCompleto = false;
  const char* situacao = kExpedicaoPendente;
  // For example, lines delivered 5 of 5 and then 0 of 3: the first line sets CONCLUIDA, and the
  // second, coming after a complete line, sets PARCIALMENTE and ends the loop.
  for (const TItemPedido& item : venda.Itens()) {
    if (item.QtdeEntregue == item.Qtde) ++completos;
    if (item.QtdeEntregue >= item.Qtde) {
      situacao = kExpedicaoConcluida;
      algumCompleto = true;
    } else if (item.QtdeEntregue > 0 || algumCompleto) {
      situacao = kExpedicaoParcial;
      break;
    } else {
      situacao = kExpedicaoPendente;
    }
  }
  if (completos == Itens().Count()) return;
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::Update, "TVdaPedido");
  builder.SetValue("Expedicao_Situacao", situacao);
  builder.Where("Empresa", venda.Empresa);
  builder.Where("IdPedido", venda.IdPedido);
  builder.Execute();
  // The loaded sale is updated as well, so it matches the row just written.
  venda.Expedicao_Situacao = situacao;
}

void TDevolucaoVenda::RegerarBoletosPedidoOrigem() {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kParcelasCrediario);
  query->ParamByName("Empresa").SetValue(zyl::IdEmpresaSessao());
  query->ParamByName("IdPedido").SetValue(IdPedidoOrigem);
  query->Open();
  std::vector<int32_t> parcelas;
  // All ids are collected and the query is closed before any boleto is regenerated. A sale with no
  // matching instalments regenerates nothing.
  for (; !query->Eof(); query->Next()) parcelas.push_back(query->FieldByName("IdParcela").AsInteger());
  query->Close();
  for (int32_t idParcela : parcelas) RegerarBoleto(idParcela);
}

// ---- the sale and the payment -----------------------------------------------------------------------------

TPedidoVenda& TDevolucaoVenda::GetPedidoOrigem() {
  // Reloaded when nothing is cached or the cached sale's id differs from IdPedidoOrigem.
  if (!pedidoOrigem_ || pedidoOrigem_->IdPedido != IdPedidoOrigem) {
    pedidoOrigem_ = zyl::NewRecord<TPedidoVenda>();
    pedidoOrigem_->Load(IdPedidoOrigem);
  }
  return *pedidoOrigem_;
}

TPagamentoDevolucao& TDevolucaoVenda::GetPagamento() {
  // This throws std::bad_cast if the financial part is not a TPagamentoDevolucao. CriarFinanceiro
  // makes it one.
  return dynamic_cast<TPagamentoDevolucao&>(GetFinanceiro());
}

TPagamentoDevolucao& TDevolucaoVenda::PrepararPagamento() {
  TPagamentoDevolucao& pagamento = GetPagamento();
  pagamento.SetIdPessoa(IdCliente);
  pagamento.GetBaixa().SetCliente(GetCliente());
  pagamento.SetNomePessoa(GetClienteNome());
  pagamento.SetIdPedido(IdPedido);
  return pagamento;
}

}  // namespace vexa
