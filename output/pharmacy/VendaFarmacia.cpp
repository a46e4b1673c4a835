/*
 * Extends the sales order with three pharmacy satellites: the controlled-medicine record, the
 * popular-pharmacy request and the benefit-partner authoriser. They are saved, loaded, copied,
 * cleared and deleted together with the order. The usaPBM_ and usaFarmaciaPopular_ flags switch
 * the partner and programme paths on. Item additions and removals are forwarded to the authoriser,
 * and SomarItem folds each item's partner and programme values into totals. Those totals decide
 * the customer's share, the down payment and the instalments. Save prepares the satellites before
 * the base save, GravarComplementos writes them with the order's id, and BeginUpdate and EndUpdate
 * nest so the order's own update runs once.
 */
#include "output/pharmacy/VendaFarmacia.h"

#include "catalog/sales/CondicaoPagto.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/log/Log.h"
#include "foundation/util/Format.h"
#include "foundation/util/Messages.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "orders/ServicosFiscais.h"
#include "output/pharmacy/ItemPedidoFarmacia.h"

#include <algorithm>
#include <unordered_set>

namespace vexa {

namespace {

constexpr char kCondicaoPedido[] = "Empresa=%d AND IdPedido=%d ";
constexpr char kVendaBloqueada[] = "Venda bloqueada para inserção de novos itens !!! ";
constexpr char kAvisoFuncionalCard[] =
    "Este procedimento irá cancelar a venda apenas no sistema Vexa.\r\nSendo necessário efetuar o cancelamento "
    "também no portal da Funcional Card!!!";

// Null for items not of the pharmacy class; every caller checks for it before use.
TItemPedidoFarmacia* ItemFarmacia(TItemPedido& item) {
  return dynamic_cast<TItemPedidoFarmacia*>(&item);
}

// Partners without a text of their own share the generic message.
std::string MensagemSemConexao(int16_t parceiro) {
  switch (parceiro) {
    case kParceiroVidaLink:
      return "Sem conexão com autorizador VidaLink. Verifique !!!";
    case kParceiroTrnCentre:
      return "Sem conexão com autorizador TRN-Centre. Verifique !!!";
    default:
      return "Sem conexão com autorizador de convênios. Verifique !!!";
  }
}

}  // namespace

TVendaFarmacia::TVendaFarmacia(zyl::TCreateKey key) : TPedidoVenda(key) {}

TVendaFarmacia::~TVendaFarmacia() = default;

// ---- the record -----------------------------------------------------------------------------------------

void TVendaFarmacia::Initialize() {
  TPedidoVenda::Initialize();
  // Lines the list creates take the pharmacy item class, so the casts below find their partner and
  // programme data.
  Itens().ItemClass = &zyl::RecordClassOf<TItemPedidoFarmacia>();
  // Limpar runs this again: the same records are emptied, so references to them stay good.
  if (saidaSNGPC_)
    saidaSNGPC_->Limpar();
  else
    saidaSNGPC_ = zyl::NewRecord<TSaidaSNGPC>(static_cast<TPedido*>(this));
  // The items are gone already, so emptying the request resets its results too.
  if (farmaciaPopular_)
    farmaciaPopular_->Limpar();
  else
    farmaciaPopular_ = zyl::NewRecord<TFarmaciaPopular>(static_cast<IVendaFarmaciaPopular*>(this));
  IdFarmaciaPopular = 0;
  // The programme path starts off; only Load or SetUsaFarmaciaPopular turns it on.
  usaFarmaciaPopular_ = false;
}

bool TVendaFarmacia::Save() {
  zyl::Log("Gravando a venda");
  // Bound to the order's row before the dependent rows go, so the record is rewritten, not duplicated.
  if (TemControlado && IdPedido > 0) saidaSNGPC_->CarregarDoPedido(IdPedido);
  // Read before the save deletes the items' request lines, or they would be read back empty.
  if (usaFarmaciaPopular_ || IdFarmaciaPopular > 0) FarmaciaPopular();
  return TPedidoVenda::Save();
}

void TVendaFarmacia::GravarComplementos() {
  TPedidoVenda::GravarComplementos();
  // Only sales with a controlled item write a controlled-medicine row.
  if (TemControlado) saidaSNGPC_->Save();
  if (usaFarmaciaPopular_) {
    TFarmaciaPopular& farmaciaPopular = FarmaciaPopular();
    // The request and the authoriser receive the order's id just before writing, since their rows
    // are keyed by it.
    farmaciaPopular.IdPedido = IdPedido;
    farmaciaPopular.GravarPreAutorizacao();
  }
  if (usaPBM_) {
    TAutorizadorPBM& autorizador = Autorizador();
    autorizador.IdPedido = IdPedido;
    autorizador.Gravar();
  }
}

void TVendaFarmacia::Load(int64_t id) {
  TPedidoVenda::Load(id);
  // A sale that went through the programme goes on through it: saved again, it rewrites the request's lines
  // instead of losing them. Its stored prices already are the programme's, so they are not re-read.
  if (IdFarmaciaPopular > 0) {
    farmaciaPopular_->Load(IdFarmaciaPopular);
    // The programme path stays on only when the stored request has an id.
    usaFarmaciaPopular_ = farmaciaPopular_->IdSolicitacao > 0;
    CalcularTotais();
  }
  // The stored sale is what was sold: its lines are bound as they are, never cut again.
  vinculandoCarga_ = true;
  try {
    // The flag is cleared on the way out even if loading the authoriser throws, so a later
    // SetUsaPBM binds through the authoriser again.
    Autorizador().CarregarDoPedido(IdPedido);
  } catch (...) {
    vinculandoCarga_ = false;
    throw;
  }
  vinculandoCarga_ = false;
}

void TVendaFarmacia::GravarCamposExtras(zyl::IQueryBuilder& builder) {
  TPedidoVenda::GravarCamposExtras(builder);
  // The request's id is taken at write time, so a request created since loading is linked to the
  // order; FarmaciaPopular() first loads the stored request if none is held.
  IdFarmaciaPopular = FarmaciaPopular().IdSolicitacao;
  builder.SetValue("IdFarmaciaPopular", zyl::ReferenciaOuNulo(IdFarmaciaPopular));
}

void TVendaFarmacia::CarregarCamposExtras(zyl::IDataSet& dataSet) {
  TPedidoVenda::CarregarCamposExtras(dataSet);
  IdFarmaciaPopular = dataSet.FieldByName("IdFarmaciaPopular").AsInteger();
}

void TVendaFarmacia::ExcluirComplementos() {
  TPedidoVenda::ExcluirComplementos();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Each satellite table is cleared for this order; for example, company 1 and order 50 give the
  // condition "Empresa=1 AND IdPedido=50 ".
  for (const char* tabela : {"TPBMTransacaoItem", "TPBMTransacao", "TVdaFarmaciaPopularItem", "TSngpcMovimento"})
    builder.DeleteFmt(tabela, kCondicaoPedido, Empresa, IdPedido);
}

void TVendaFarmacia::AssignTo(zyl::TActiveRecord& target) const {
  TPedidoVenda::AssignTo(target);
  auto* outra = dynamic_cast<TVendaFarmacia*>(&target);
  // Copying onto itself would make the satellites copy onto themselves, so it stops after the base
  // copy.
  if (!outra || outra == this) return;
  saidaSNGPC_->AssignTo(*outra->saidaSNGPC_);
  farmaciaPopular_->AssignTo(*outra->farmaciaPopular_);
  // Autorizador() creates the target's authoriser if missing; a source with none leaves the
  // target's as it was.
  if (autorizador_) autorizador_->AssignTo(outra->Autorizador());
  outra->IdFarmaciaPopular = IdFarmaciaPopular;
  outra->TotalFarmaciaPopular = TotalFarmaciaPopular;
  outra->TotalParcelaMS = TotalParcelaMS;
  outra->TotalParcelaPaciente = TotalParcelaPaciente;
  outra->TotalPrazoPBM = TotalPrazoPBM;
  outra->TotalSubsidioPBM = TotalSubsidioPBM;
  outra->TemControlado = TemControlado;
  outra->usaPBM_ = usaPBM_;
  outra->usaFarmaciaPopular_ = usaFarmaciaPopular_;
}

// ---- totals ---------------------------------------------------------------------------------------------

double TVendaFarmacia::ValorTerceiros() const {
  // Only TotalParcelaMS counts as owed by a third party; partner amounts are not included.
  return TotalParcelaMS.ToDouble();
}

zyl::Currency TVendaFarmacia::ValorCliente() const {
  // For example, a net 100.00 with 30.00 TotalParcelaMS, 10.00 subsidy and 20.00 partner term
  // price leaves 40.00 for the customer.
  return zyl::Currency::FromDouble(TotalLiquido()) - TotalParcelaMS - TotalSubsidioPBM - TotalPrazoPBM;
}

double TVendaFarmacia::ValorAReceber() const {
  // For example, a customer share of 40.00 with 10.00 down leaves 30.00.
  return (ValorCliente() - zyl::Currency::FromDouble(Entrada)).ToDouble();
}

void TVendaFarmacia::ZerarTotais() {
  TPedidoVenda::ZerarTotais();
  TotalFarmaciaPopular = TotalParcelaMS = TotalParcelaPaciente = zyl::Currency();
  TotalPrazoPBM = TotalSubsidioPBM = zyl::Currency();
  // Reset with the totals, so the summing pass sets it again only if some item is still
  // controlled.
  TemControlado = false;
}

void TVendaFarmacia::SomarItem(TItemPedido& item) {
  TPedidoVenda::SomarItem(item);
  TItemPedidoFarmacia* farmacia = ItemFarmacia(item);
  if (!farmacia) return;
  TItemPBM* linha = farmacia->ItemPBM();
  if (linha) {
    // Partner values are per unit; for example, a term price of 12.50 for 2 units adds 25.00.
    TotalPrazoPBM += zyl::Currency::FromDouble(linha->PrecoClientePrazo * item.Qtde);
    TotalSubsidioPBM += zyl::Currency::FromDouble(linha->ValorSubsidio() * item.Qtde);
    // The item's quantity is truncated to whole units for the partner line.
    linha->QtdeVendida = static_cast<int32_t>(item.Qtde);
  }
  if (farmacia->TemItemFarmaciaPopular()) {
    const TFPopularItem& popular = farmacia->ItemFarmaciaPopular();
    TotalFarmaciaPopular += zyl::Currency::FromDouble(popular.ValorTotal);
    TotalParcelaMS += zyl::Currency::FromDouble(popular.ValorParcelaMS);
    TotalParcelaPaciente += zyl::Currency::FromDouble(popular.ValorParcelaPaciente);
  }
  if (farmacia->Controlado()) TemControlado = true;
  // The agreement sets the price of a bound item: the price warnings do not apply to it.
  if (linha) {
    Itens().TemExcessoDesconto = false;
    Itens().TemItemAbaixoDoPontoEquilibrio = false;
  }
}

void TVendaFarmacia::CalcularTotais() {
  TPedidoVenda::CalcularTotais();
  // While loading or inside an update, the down payment and instalments are left alone.
  if (Carregando || Atualizando) return;
  AjustarEntrada();
  // The instalments share what the customer still owes after the down payment.
  if (IdCondicao > 0) GetParcelamento().DistribuirValor(-1, zyl::Currency::FromDouble(ValorAReceber()));
}

void TVendaFarmacia::AjustarEntrada() {
  const zyl::Currency restante = ValorCliente();
  TCondicaoPagto& condicao = GetCondicaoPagto();
  double entrada = Entrada;
  // Only conditions with a down payment and a customer share above 1.00 get one; otherwise the
  // down payment is zeroed.
  if (condicao.ComEntrada && restante > zyl::Currency::FromInt(1)) {
    if (entrada == 0) {
      // Whole units, cut: the instalments take the cents.
      const int64_t partes = static_cast<int64_t>(condicao.QtdeParcela) + 1;
      // Integer division of the scaled value drops the cents. For example, 100.50 with 3
      // instalments is 4 parts: 100.50 / 4 = 25.125, giving 25.
      entrada = static_cast<double>(restante.Scaled() / (partes * zyl::Currency::kScale));
    }
    const double minima = GetValorEntradaMinima();
    // The condition's minimum raises both a computed and a typed down payment.
    if (minima > entrada) entrada = minima;
    // For example, 1.50 over 2 parts gives 0, which becomes 0.50.
    if (entrada == 0) entrada = 0.5;
  } else {
    entrada = 0;
  }
  SetEntrada(entrada);
}

void TVendaFarmacia::AtualizarValorReceber() {
  IRecebimentoPedido& recebimento = Recebimento();
  if (usaFarmaciaPopular_) recebimento.SetValorConvenio(TotalParcelaMS);
  // If both flags were on, the partner's value, set last, would stand.
  if (usaPBM_) recebimento.SetValorConvenio(TotalSubsidioPBM + TotalPrazoPBM);
  TPedidoVenda::AtualizarValorReceber();
}

// ---- items ----------------------------------------------------------------------------------------------

void TVendaFarmacia::AdicionarItem(std::unique_ptr<TItemPedido> item) {
  // The line may be merged into another or exploded into components: the new lines are the ones not
  // there before.
  std::unordered_set<const TItemPedido*> anteriores;
  if (usaPBM_)
    for (const TItemPedido& existente : Itens()) anteriores.insert(&existente);
  TPedidoVenda::AdicionarItem(std::move(item));
  if (!usaPBM_) return;
  for (TItemPedido& novo : Itens())
    if (!anteriores.contains(&novo))
      if (TItemPedidoFarmacia* farmacia = ItemFarmacia(novo)) Autorizador().AdicionarItem(*farmacia);
}

void TVendaFarmacia::RemoverItem(TItemPedido& item) {
  // Without an authoriser there is nothing to unbind, and none is created just for this.
  if (TItemPedidoFarmacia* farmacia = ItemFarmacia(item); farmacia && autorizador_)
    autorizador_->RemoverItem(*farmacia);
  TPedidoVenda::RemoverItem(item);
}

void TVendaFarmacia::BuscarLinhaPBM(TItemPedidoFarmacia& item) {
  // Unbound first, so a product with no partner line ends up unbound.
  item.Vincular(0);
  TItensPBM& linhas = Autorizador().Itens();
  for (int i = 0; i < linhas.Count(); ++i) {
    const TItemPBM& linha = linhas.Items(i);
    if (linha.IdProduto != item.IdProduto) continue;
    // Binding is one-based, 0 meaning none; the first line for the product wins, so the third line
    // binds as 3, and its gross price becomes the unit price.
    item.Vincular(i + 1);
    item.SetValorUnitario(linha.PrecoBruto);
    return;
  }
}

bool TVendaFarmacia::PodeAlterar(TItemPedido& item) {
  if (!usaPBM_) return true;
  const int32_t tipo = Autorizador().Tipo();
  // Authoriser kinds 2 and 4 refuse every change and show a message.
  if (tipo == 2 || tipo == 4) {
    zyl::ExibirMensagem(kVendaBloqueada, zyl::TMessageKind::Informacao);
    return false;
  }
  TItemPedidoFarmacia* farmacia = ItemFarmacia(item);
  if (!farmacia) return true;
  BuscarLinhaPBM(*farmacia);
  TItemPBM* linha = farmacia->ItemPBM();
  if (!linha) return true;
  // An approved quantity at or above the item's quantity refuses the change; a smaller one cuts
  // the item to the approved quantity and allows it.
  if (linha->QtdeAprovada >= item.Qtde) return false;
  item.SetQtde(linha->QtdeAprovada);
  return true;
}

void TVendaFarmacia::LimitarPrecoItem(TItemPedido& item, double& valor) {
  TPedidoVenda::LimitarPrecoItem(item, valor);
  // TRN-Centre sales and sales outside the partner path keep only the base limit.
  if (!usaPBM_ || Autorizador().Parceiro == kParceiroTrnCentre) return;
  TItemPedidoFarmacia* farmacia = ItemFarmacia(item);
  if (!farmacia) return;
  if (const TItemPBM* linha = farmacia->ItemPBM()) valor = std::min(valor, static_cast<double>(linha->QtdeAprovada));
}

std::vector<IItemPBM*> TVendaFarmacia::ItensPBM() {
  std::vector<IItemPBM*> itens;
  // Both lists hold the same pharmacy items, seen through different interfaces.
  for (TItemPedido& item : Itens())
    if (TItemPedidoFarmacia* farmacia = ItemFarmacia(item)) itens.push_back(farmacia);
  return itens;
}

std::vector<IItemFarmaciaPopular*> TVendaFarmacia::ItensFarmaciaPopular() {
  std::vector<IItemFarmaciaPopular*> itens;
  for (TItemPedido& item : Itens())
    if (TItemPedidoFarmacia* farmacia = ItemFarmacia(item)) itens.push_back(farmacia);
  return itens;
}

IItemFarmaciaPopular* TVendaFarmacia::ItemPorCodigoBarras(const std::string& codigoBarras) {
  // A blank barcode would match every item that is no medicine.
  if (!codigoBarras.empty())
    for (TItemPedido& item : Itens())
      if (TItemPedidoFarmacia* farmacia = ItemFarmacia(item);
          farmacia && farmacia->CodigoBarrasFarmaciaPopular() == codigoBarras)
        return farmacia;
  // An empty or unmatched barcode raises ERecordNotFound naming the barcode.
  throw zyl::ERecordNotFound(zyl::Format("Produto não encontrado! Código de barras: %s", codigoBarras));
}

// An update the request opens inside one the caller opened leaves the caller's running.
void TVendaFarmacia::BeginUpdate() {
  // Only the outermost call acts; nested calls just count.
  if (atualizacoes_++ > 0) return;
  // When the order is already updating or loading, this pair neither starts nor ends the order's
  // update.
  atualizacaoExterna_ = Atualizando || Carregando;
  if (!atualizacaoExterna_) TPedido::BeginUpdate();
}

void TVendaFarmacia::EndUpdate() {
  // An EndUpdate at zero is ignored, so the count never goes negative.
  if (atualizacoes_ == 0 || --atualizacoes_ > 0) return;
  if (!atualizacaoExterna_) TPedido::EndUpdate();
}

// ---- the satellites -------------------------------------------------------------------------------------

TAutorizadorPBM& TVendaFarmacia::Autorizador() {
  // Created on first use, so after Limpar resets it the next sale gets a fresh authoriser.
  if (!autorizador_) autorizador_ = zyl::NewRecord<TAutorizadorPBM>(static_cast<IVendaPBM*>(this));
  return *autorizador_;
}

void TVendaFarmacia::SetUsaPBM(bool valor) {
  usaPBM_ = valor;
  if (!valor) return;
  TAutorizadorPBM& autorizador = Autorizador();
  for (TItemPedido& item : Itens()) {
    TItemPedidoFarmacia* farmacia = ItemFarmacia(item);
    if (!farmacia) continue;
    // While Load binds the stored lines, they are matched by product; otherwise the authoriser
    // binds them.
    if (vinculandoCarga_)
      BuscarLinhaPBM(*farmacia);
    else
      autorizador.VincularItem(*farmacia);
  }
  // Recomputed so the partner amounts enter the customer's share.
  CalcularTotais();
}

void TVendaFarmacia::SetUsaFarmaciaPopular(bool valor) {
  // Setting the same value returns early, so prices are not re-read.
  if (valor == usaFarmaciaPopular_) return;
  usaFarmaciaPopular_ = valor;
  Itens().RecalcularPrecos();
  // Re-reading the prices leaves the order's totals as they were.
  CalcularTotais();
}

TSaidaSNGPC& TVendaFarmacia::SaidaSNGPC() {
  // Each access tries to bind to the current IdPedido's row; a record already bound is left as it
  // is.
  saidaSNGPC_->CarregarDoPedido(IdPedido);
  return *saidaSNGPC_;
}

TFarmaciaPopular& TVendaFarmacia::FarmaciaPopular() {
  // The stored request is loaded on demand, only while none is held and the order has one.
  if (farmaciaPopular_->IdSolicitacao == 0 && IdFarmaciaPopular > 0) farmaciaPopular_->Load(IdFarmaciaPopular);
  return *farmaciaPopular_;
}

// ---- status, registration, documents --------------------------------------------------------------------

void TVendaFarmacia::SetStatus(uint8_t status) {
  // Back to not registered: a new request must be authorised again.
  if (status == 2) FarmaciaPopular().Reiniciar();
  TPedidoVenda::SetStatus(status);
}

void TVendaFarmacia::AtribuirCliente(std::unique_ptr<TCliente> cliente) {
  TPedidoVenda::AtribuirCliente(std::move(cliente));
  // Recorded even with the programme off, so turning it on later finds the buyer's CPF.
  FarmaciaPopular().CompradorCPF = zyl::OnlyLettersAndDigits(GetCliente().CpfCnpj);
  if (!usaFarmaciaPopular_) return;
  Itens().RecalcularPrecos();
  CalcularTotais();
  NotificarAlteracao();
}

void TVendaFarmacia::DocumentoFiscalEmitido(IDocumentoFiscal& documento) {
  TPedidoVenda::DocumentoFiscalEmitido(documento);
  if (!usaPBM_) return;
  TAutorizadorPBM& autorizador = Autorizador();
  // For example, series 1 and number 345 become "0001" and "000345".
  autorizador.SetSerieDocumento(zyl::ZeroPad(zyl::Variant(documento.GetSerie()), 4));
  autorizador.SetNumeroDocumento(zyl::ZeroPad(zyl::Variant(documento.GetNumero()), 6));
  // A later document of the same sale must not effectuate it again; only a good effectuation is confirmed.
  if (autorizador.Efetivada()) return;
  autorizador.EfetivarVenda();
  if (autorizador.Efetivada()) autorizador.ConfirmarVenda();
}

void TVendaFarmacia::CancelarRegistro() {
  // Checked before anything is reversed with the programme.
  VerificarPodeCancelar();
  TFarmaciaPopular& farmaciaPopular = FarmaciaPopular();
  // Only an authorised request not yet reversed is reversed; a failed reversal aborts before the
  // order is cancelled.
  if (farmaciaPopular.Autorizada() && !farmaciaPopular.Estornada()) {
    zyl::Log("FARMACIA POPULAR... Estornando");
    if (!farmaciaPopular.Estornar()) throw zyl::ZylException("Operação abortada !!!.");
  }
  TPedidoVenda::CancelarRegistro();
  // The warning is shown only after the order's cancellation has gone through.
  if (usaPBM_ && Autorizador().Parceiro == kParceiroFuncionalCard)
    zyl::ExibirMensagem(kAvisoFuncionalCard, zyl::TMessageKind::Informacao);
}

bool TVendaFarmacia::PodeRegistrar(std::string& mensagem) {
  if (!TPedidoVenda::PodeRegistrar(mensagem)) return false;
  if (!usaPBM_) return true;
  TAutorizadorPBM& autorizador = Autorizador();
  if (autorizador.TestarConexao()) return true;
  // A failed connection test fills the message by partner; for example, VidaLink gets its own
  // text.
  mensagem = MensagemSemConexao(autorizador.Parceiro);
  return false;
}

bool TVendaFarmacia::EmiteDocumentoFiscal() {
  if (!TPedidoVenda::EmiteDocumentoFiscal()) return false;
  // With the programme on, a fiscal document waits for the request's pre-authorisation.
  return !usaFarmaciaPopular_ || FarmaciaPopular().PreAutorizada();
}

void TVendaFarmacia::Limpar() {
  TPedidoVenda::Limpar();
  saidaSNGPC_->Limpar();
  farmaciaPopular_->Limpar();
  IdFarmaciaPopular = 0;
  usaPBM_ = false;
  usaFarmaciaPopular_ = false;
  // Dropped rather than cleared; Autorizador() builds a new one when it is next needed.
  autorizador_.reset();
}

}  // namespace vexa
