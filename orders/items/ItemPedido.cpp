/*
 * Models one order line as a record: it loads from a row of the item's movement columns plus its
 * product's columns, and saves back to the stock-movement table through update-or-insert. Save
 * writes the movement first, because that assigns the IdMovimento that kit components,
 * commissions, lots, pesticide records, serial numbers and taxes then use. ColunasEstoqueItem
 * turns the movement kind and order status into signed stock columns. The order, its nature of
 * operation, its payment terms and its client are reached only through the items collection the
 * line belongs to. Product questions are delegated to the owned TProduto.
 */
#include "orders/items/ItemPedido.h"

#include "catalog/products/ComposicaoProduto.h"
#include "catalog/products/Produto.h"
#include "catalog/stock/Estoque.h"
#include "catalog/taxes/CodigosOperacao.h"
#include "catalog/taxes/GrupoPisCofins.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "catalog/taxes/TributacaoItem.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "orders/Auditoria.h"
#include "orders/items/ItensPedido.h"
#include "orders/kinds/Pedido.h"

#include <array>
#include <cmath>
#include <utility>

namespace vexa {

namespace {

// Saving and ReservarIdsMovimento draw from this one generator, so reserved ids and ids generated
// on save never collide.
constexpr char kGerador[] = "TEstProdutoMovimento_Gen";
constexpr char kExcluirNumeroSerie[] =
    "DELETE FROM TEstProdutoNumSerie WHERE IdProduto = :IdProduto AND NumeroSerie = :Numero";
// Commissions are keyed by the item's movement id and are deleted before the movement row in
// ExcluirRegistro.
constexpr char kExcluirComissoes[] =
    "DELETE FROM TVdaProdutoComissionado WHERE Empresa = :Empresa AND Identificador = :Identificador";
constexpr char kExcluirMovimento[] =
    "DELETE FROM TEstProdutoMovimento WHERE Empresa = :Empresa AND IdMovimento = :IdMovimento";

// By kind, in the order of TTipoMovimentoProduto; the reservation of a sale or service order depends on
// the order's status and is added below.
constexpr std::array<int8_t, 21> kDisponivel{{
    0,   // tmNaoIdentificado
    -1,  // tmVenda
    0,   // tmOrcamento
    0,   // tmCondicional
    0,   // tmEntregaFutura
    0,   // tmDevolucaoVenda
    +1,  // tmInventario
    -1,  // tmTransferencia
    -1,  // tmOrdemServico
    +1,  // tmCompra
    +1,  // tmTransfAlmoxarifado
    -1,  // tmDevolucaoCompra
    -1,  // tmRemessa
    0,   // tmCompraCancelamento
    0,   // tmCompra2 (on order only)
    0,   // tmCompraEstorno
    -1,  // tmEntregaFuturaExpedicao
    +1,  // tmComposicao
    0,   // tmFaturamentoCondicional
    0,   // tmRetornoDeProdutoLocado
    0,   // tmDevolucaoCondicional
}};

// These are compared with the order's GetStatus in ColunasEstoqueItem and MovimentaEstoqueItem.
constexpr uint8_t kStatusPendente = 1;
constexpr uint8_t kStatusNaoRegistrado = 2;
constexpr uint8_t kStatusCancelado = 4;

// Flag columns are written through BoolToSN and read back in LoadFromDataSet with SNToBool.
std::string SN(bool valor) {
  return zyl::BoolToSN(valor);
}

}  // namespace

// For example, a sale whose order has status 2 gets Disponivel -1 and Reservado +1, so saving a
// quantity of 3 writes EstDisponivel -3 and EstReservado 3. A tmCompra2 line gets only Pedido +1.
TColunasEstoqueItem ColunasEstoqueItem(TTipoMovimentoProduto tipo, uint8_t statusPedido) {
  TColunasEstoqueItem colunas;
  const auto indice = static_cast<size_t>(tipo);
  // A kind beyond the table leaves Disponivel as constructed instead of reading out of range.
  if (indice < kDisponivel.size()) colunas.Disponivel = kDisponivel[indice];
  if (tipo == TTipoMovimentoProduto::tmCompra2) colunas.Pedido = +1;
  if ((tipo == TTipoMovimentoProduto::tmOrdemServico && statusPedido == kStatusPendente) ||
      (tipo == TTipoMovimentoProduto::tmVenda && statusPedido == kStatusNaoRegistrado))
    colunas.Reservado = +1;
  return colunas;
}

// Items in these groups never move stock or need a balance, as used by MovimentaEstoqueItem and
// TemSaldo.
bool FinalidadeSemEstoque(TFinalidadeGrupo finalidade) {
  return finalidade == TFinalidadeGrupo::PrestacaoServico || finalidade == TFinalidadeGrupo::RevendaTerceiros ||
         finalidade == TFinalidadeGrupo::ServicoTerceiros;
}

// ---- TComposicaoItem --------------------------------------------------------------------------------------

void TComposicaoItem::Carregar() {
  // The list is rebuilt from the product's composition, so calling Carregar again never duplicates
  // components.
  itens_.clear();
  TComposicaoProduto& composicao = GetComposicao(kit_.Produto());
  for (int i = 0; i < composicao.Count(); ++i) {
    const TProdutoComponente& componente = composicao.GetItem(i);
    std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
    produto->Load(componente.IdProduto);
    // The component quantity scales with the kit: 2 kits of a product composed of 3 units each
    // give 6.
    std::unique_ptr<TItemPedido> item = TItemPedido::Criar(std::move(produto), kit_.Qtde * componente.Qtde);
    item->Componente = true;
    // Components share the kit's collection, so they resolve the same order and nature of
    // operation.
    item->SetItens(kit_.Itens());
    itens_.push_back(std::move(item));
  }
}

// Needs the kit's IdMovimento, which Save sets in GravarMovimento before calling this; each
// component then records it as its origin movement.
void TComposicaoItem::Gravar() {
  for (const std::unique_ptr<TItemPedido>& item : itens_) {
    item->SetItens(kit_.Itens());
    item->IdMovimentoOrigem = kit_.IdMovimento;
    item->Componente = true;
    item->Save();
  }
}

void TComposicaoItem::Adicionar(std::unique_ptr<TItemPedido> item) {
  item->SetItens(kit_.Itens());
  itens_.push_back(std::move(item));
}

void TComposicaoItem::CopiarDe(const TComposicaoItem& outra) {
  itens_.clear();
  for (const std::unique_ptr<TItemPedido>& item : outra.itens_) {
    // Each component is a fresh record filled by AssignTo, rebound to this kit's collection rather
    // than the source's.
    std::unique_ptr<TItemPedido> copia = zyl::NewRecord<TItemPedido>();
    item->AssignTo(*copia);
    copia->SetItens(kit_.Itens());
    itens_.push_back(std::move(copia));
  }
}

// ---- TItemPedido ------------------------------------------------------------------------------------------

TItemPedido::TItemPedido(zyl::TCreateKey key) : TActiveRecord(key) {}

TItemPedido::~TItemPedido() = default;

void TItemPedido::Initialize() {
  produto_ = zyl::NewRecord<TProduto>();
  // The warehouse defaults to the EstAlmoxPadrao parameter until a loaded row or the caller
  // changes it.
  IdAlmox = zyl::Parametro(zyl::TParametroEnum::EstAlmoxPadrao)->AsInteger();
  lotesUtilizados_ = zyl::NewCollection<TMovimentosLote>();
  lotesDevolvidos_ = zyl::NewCollection<TMovimentosLote>();
  defensivos_.Clear();
  QtdeAnterior = 0;
  Garantia = false;
  Custos = TCustoProduto{};
  // The commission collection gets the item through IItemPedido, the interface commissions read it
  // by.
  comissoes_ = zyl::NewCollection<TComissoesDoItem>(static_cast<IItemPedido*>(this));
  Data = zyl::Now();
  DataLida = Data;
  Valido = true;
  AplicarNatureza = false;
}

void TItemPedido::Preencher(std::unique_ptr<TProduto> produto, double qtde) {
  produto_ = std::move(produto);
  // -1 forces TipoComposicao to re-read the new product's composition kind, and a kit of kind 5
  // then loads its components.
  tipoComposicao_ = -1;
  Qtde = qtde;
  PreencherDoProduto(*produto_);
  if (TipoComposicao() == 5) Composicao().Carregar();
}

void TItemPedido::PreencherDoProduto(const TProduto& produto) {
  IdProduto = produto.IdProduto;
  QtdeEmbalagem = produto.UnidadeMedida.Quantidade;
  InfoAdicionais = produto.InfoAdicionais;
  Valor = produto.GetPreco();
  // A description the user edited is kept, and an empty one or one equal to the product's follows
  // the product.
  if (Descricao.empty() || Descricao == produto.Descricao) Descricao = produto.Descricao;
}

void TItemPedido::Load(int64_t idProduto) {
  // Loading the same non-zero product again keeps the current product and the item's filled fields
  // unchanged.
  if (produto_ && produto_->IdProduto == idProduto && idProduto != 0) return;
  std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
  produto->Load(idProduto);
  produto_ = std::move(produto);
  tipoComposicao_ = -1;
  PreencherDoProduto(*produto_);
}

uint8_t TItemPedido::TipoComposicao() {
  // Cached after the first read, so the composition is looked up once per product; an item without
  // a product counts as kind 0.
  if (tipoComposicao_ < 0) tipoComposicao_ = produto_->IdProduto == 0 ? 0 : GetComposicao(*produto_).TipoComposicao;
  return static_cast<uint8_t>(tipoComposicao_);
}

TComposicaoItem& TItemPedido::Composicao() {
  if (!composicao_) composicao_ = std::make_unique<TComposicaoItem>(*this);
  return *composicao_;
}

IPedido* TItemPedido::Pedido() const {
  // An item outside a collection has no order, so Natureza, Condicao and Cliente answer null as
  // well.
  return itens_ ? itens_->Pedido() : nullptr;
}

TNaturezaOperacao* TItemPedido::Natureza() const {
  IPedido* pedido = Pedido();
  return pedido ? &pedido->GetNaturezaOperacao() : nullptr;
}

TCondicaoPagto* TItemPedido::Condicao() const {
  IPedido* pedido = Pedido();
  return pedido ? &pedido->GetCondicaoPagto() : nullptr;
}

TCliente* TItemPedido::Cliente() const {
  IPedido* pedido = Pedido();
  return pedido ? &pedido->GetPedido().GetCliente() : nullptr;
}

void TItemPedido::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // A row whose product is gone still loads, with an empty product, so the order can be opened and fixed.
  if (!dataSet.FieldByName("IdProduto").IsNull()) produto_->LoadFromDataSet(dataSet);
  // A row that carries TipoComposicao fills the cache; otherwise -1 leaves it to be computed on
  // first use.
  tipoComposicao_ = dataSet.FieldExists("TipoComposicao") ? dataSet.FieldByName("TipoComposicao").AsInteger() : -1;
  const auto campo = [&dataSet](const char* nome) -> zyl::TField& { return dataSet.FieldByName(nome); };
  IdProduto = campo("item_IdProduto").AsInteger();
  IdMovimento = campo("item_IdMovimento").AsInteger();
  Descricao = campo("item_Descricao").AsString();
  // The date and time are stored in separate columns and are joined here into one value.
  Data = zyl::TDateTime(zyl::DateOf(campo("item_Data").AsDateTime()).Value() +
                        zyl::TimeOf(campo("item_Hora").AsDateTime()).Value());
  DataLida = Data;
  IdMovimentoOrigem = campo("item_IdMovimentoOrigem").AsInteger();
  MovimentaEstoque = campo("item_MovimentaEstoque").AsInteger() == 1;
  QtdeEmbalagem = campo("item_QtdeEmbalagem").AsFloat();
  QtdeEntregue = campo("item_QtdeEntregue").AsFloat();
  QtdeEntregueNaVenda = campo("item_QtdeEntregueNaVenda").AsFloat();
  // Kept for writing too, so a plain re-save does not wipe what returns and cancellations recorded.
  QtdeDevolvidaLida = QtdeDevolvida = campo("item_QtdeDevolvida").AsFloat();
  QtdeCanceladaLida = QtdeCancelada = campo("item_QtdeCancelada").AsFloat();
  QtdeRetornada = campo("item_QtdeRetornada").AsFloat();
  QtdeFaturada = campo("item_QtdeFaturada").AsFloat();
  // A null Valido column counts as valid.
  Valido = zyl::SNToBool(campo("item_Valido").AsString()) || campo("item_Valido").IsNull();
  Qtde = campo("item_Qtde").AsFloat();
  QtdeLida = Qtde;
  QtdeAnterior = Qtde;
  const double valor = campo("item_Valor").AsFloat();
  if (ValorArredondadoNaCarga())
    SetValorUnitario(valor);
  else
    Valor = valor;
  Acrescimo = campo("item_Acrescimo").AsCurrency();
  // The increase percentage is derived from the loaded amount against the gross and cut to 2
  // decimals.
  PercAcrescimo = CortarDecimais(2, PercentualDoBruto(Acrescimo.ToDouble()));
  if (dataSet.FieldExists("item_AcrescimoEmValor"))
    AcrescimoEmValor = zyl::SNToBool(campo("item_AcrescimoEmValor").AsString());
  TipoDesconto = zyl::SNToBool(campo("item_DescontoEmValor").AsString()) ? 'V' : ' ';
  // The discount is set before TipoDesconto is settled, because the check that follows reads it.
  SetDesconto(campo("item_Desconto").AsCurrency());
  // A row flagged as a discount in value gets 'V', one with a non-zero discount and no flag gets
  // 'P', and one with no discount keeps ' '.
  if (TipoDesconto == ' ' && Desconto != zyl::Currency()) TipoDesconto = 'P';
  DescontoEmBaixa = campo("item_DescontoEmBaixa").AsCurrency();
  PrecoEditado = zyl::SNToBool(campo("item_PrecoEditado").AsString());
  Garantia = zyl::SNToBool(campo("item_Garantia").AsString());
  Complemento = campo("item_Complemento").AsString();
  InfoAdicionais = campo("item_InfoAdicionais").AsString();
  NumeroDeSerie = campo("item_NumeroDeSerie").AsString();
  IdResponsavel = campo("item_IdResponsavel").AsInteger();
  IdLocacao = campo("item_IdLocacao").AsInteger();
  Custos.CustoTerceiros = campo("item_Custo_Terceiros").AsFloat();
  Componente = zyl::SNToBool(campo("item_Componente").AsString());
  IdPedidoOrigem = campo("item_IdPedidoOrigem").AsInteger();
  CarregarCamposExtras(dataSet);
  if (produto_->ControlaLote) CarregarLotes();
  if (GetTipoProduto() == TTipoProduto::DefensivoAgricola) defensivos_.Carregar(IdMovimento);
  // Marked as persisted, so the next Save updates this row and GravarMovimento keeps its
  // IdMovimento.
  State = StatePersisted;
  Loaded = true;
  AposCarregar();
}

void TItemPedido::CarregarLotes() {
  lotesUtilizados_->CarregarMovimentosLote(IdMovimento);
}

zyl::TPrimaryKey TItemPedido::GetPrimaryKey() const {
  // The company comes from the order, or from the session when the item has no order.
  return zyl::MakePrimaryKey({"Empresa", GetEmpresaPedido(), "IdMovimento", IdMovimento});
}

std::string TItemPedido::ToString() const {
  const std::string serie = zyl::Trim(NumeroDeSerie);
  // A serial-controlled item with a serial shows its description with the trimmed serial in
  // parentheses; any other item shows its product id, a dash and its description.
  if (produto_->ControlaNumSerie && !serie.empty()) return GetDescricaoItem() + " (" + serie + ")";
  return zyl::Format("%d - %s", IdProduto, GetDescricaoItem());
}

std::string TItemPedido::GetDescricaoItem() const {
  if (!Descricao.empty() && Descricao != produto_->Descricao) return Descricao;
  return produto_->Descricao;
}

// ---- saving ------------------------------------------------------------------------------------------------

bool TItemPedido::Save() {
  // The movement goes first, since it fails when the order has no id and it assigns the
  // IdMovimento every later step uses. Failures surface as exceptions, so a call that returns
  // gives true.
  GravarMovimento();
  if (TipoComposicao() == 5) Composicao().Gravar();
  comissoes_->Gravar();
  if (produto_->ControlaLote) GravarLotes();
  if (GetTipoProduto() == TTipoProduto::DefensivoAgricola) defensivos_.Gravar(IdMovimento);
  if (produto_->ControlaNumSerie) GravarNumeroSerie();
  TNaturezaOperacao* natureza = Natureza();
  // Taxes are saved only when the order's nature asks for them, tied to the order id and the
  // movement.
  if (natureza && natureza->InformarTributos) {
    TTributacaoItem& tributacao = GetTributacao();
    tributacao.IdPedido = GetIdPedido();
    tributacao.IdMovimento = IdMovimento;
    tributacao.Save();
  }
  return true;
}

void TItemPedido::GravarNumeroSerie() {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kExcluirNumeroSerie);
  query.ParamByName("IdProduto").SetValue(zyl::Variant(IdProduto));
  query.ParamByName("Numero").SetValue(zyl::Variant(NumeroDeSerie));
  // Removes the product's serial-number row that matches the item's serial.
  query.ExecSQL();
}

TTipoMovimentoProduto TItemPedido::TipoMovimento(uint8_t tipoOperacao) const {
  return TipoOperacaoToTipoMovimento(tipoOperacao);
}

void TItemPedido::GravarMovimento() {
  IPedido* pedido = Pedido();
  const int32_t idPedido = pedido ? pedido->GetIdPedido() : 0;
  if (idPedido == 0) throw EMovimentoEstoqueInvalido("Id do Pedido não está definido!");
  TNaturezaOperacao& natureza = pedido->GetNaturezaOperacao();
  IdTipoMovimento = TipoMovimento(natureza.TipoOperacao);
  const bool novo = IdMovimento == 0;
  // A reserved id is used once and then reset to 0, so a second new save generates a fresh one.
  if (novo && idReservado_ > 0) {
    IdMovimento = std::exchange(idReservado_, 0);
  } else if (novo) {
    IdMovimento = static_cast<int32_t>(zyl::GenIdAutoCreate(kGerador));
    // A generator created just now answers 0, which is no id.
    if (IdMovimento == 0) IdMovimento = static_cast<int32_t>(zyl::GenId(kGerador));
  }
  zyl::TQueryBuilder& b = GetQueryBuilder();
  // The key columns Empresa and IdMovimento are set below, which decides between updating the
  // existing row and inserting a new one.
  b.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName());
  b.SetValue("Empresa", zyl::IdEmpresaSessao());
  b.SetValue("IdMovimento", IdMovimento);
  b.SetValue("IdTipoMovimento", static_cast<int>(IdTipoMovimento));
  b.SetValue("Data", zyl::DateOf(Data));
  b.SetValue("Hora", Data);
  b.SetValue("IdProduto", IdProduto);
  b.SetValue("IdProdutoPrincipal", produto_->GetIdProdutoPrincipal());
  b.SetValue("Descricao", Descricao);
  b.SetValue("NumeroDeSerie", NumeroDeSerie);
  b.SetValue("Qtde", Qtde);
  b.SetValue("QtdeDevolvida", QtdeDevolvida);
  b.SetValue("QtdeCancelada", QtdeCancelada);
  b.SetValue("QtdeEntregue", QtdeEntregue);
  b.SetValue("QtdeEntregueNaVenda", QtdeEntregueNaVenda);
  // The package quantity is written from the product's current unit, not from the item's loaded
  // QtdeEmbalagem.
  b.SetValue("QtdeEmbalagem", static_cast<double>(produto_->UnidadeMedida.Quantidade));
  b.SetValue("PrVenda", produto_->GetPreco());
  b.SetValue("Valor", Valor);
  b.SetValue("Acrescimo", Acrescimo);
  b.SetValue("Desconto", Desconto);
  b.SetValue("DescontoEmValor", SN(TipoDesconto == 'V'));
  b.SetValue("AcrescimoEmValor", SN(AcrescimoEmValor));
  b.SetValue("UnitarioLiquido", UnitarioLiquido);
  b.SetValue("TotalBruto", GetTotalBruto());
  b.SetValue("TotalLiquido", GetTotalLiquido());
  b.SetValue("PontoEquilibrio", PontoEquilibrio);
  b.SetValue("Complemento", Complemento);
  b.SetValue("InfoAdicionais", InfoAdicionais);
  b.SetValue("Garantia", SN(Garantia));
  b.SetValue("PrecoEditado", SN(PrecoEditado));
  b.SetValue("Valido", SN(Valido));
  b.SetValue("Componente", SN(Componente));
  b.SetValue("MovimentaEstoque", MovimentaEstoqueItem() ? 1 : 0);
  b.SetValue("MovimentaFinanceiro", SN(natureza.MovimentaFinanceiro));
  b.SetValue("MovimentaEstatistica", SN(natureza.MovimentaEstatistica));
  b.SetValue("IdAlmox", IdAlmox);
  b.SetValue("IdPedido", idPedido);
  b.SetValue("IdMovimentoOrigem", IdMovimentoOrigem);
  b.SetValue("IdLocacao", IdLocacao);
  b.SetValue("IdExpedicaoPesagem", IdExpedicaoPesagem);
  b.SetValue("IdResponsavel", IdResponsavel);
  b.SetValue("Fabrica_Atual", Custos.FabricaAtual);
  b.SetValue("Fabrica_MedioAtual", Custos.FabricaMedio);
  b.SetValue("Nota_Atual", Custos.NotaAtual);
  b.SetValue("Nota_MedioAtual", Custos.NotaMedio);
  b.SetValue("Reposicao_Atual", Custos.ReposicaoAtual);
  b.SetValue("Reposicao_MedioAtual", Custos.ReposicaoMedio);
  const TFinalidadeGrupo finalidade = GetTipoGrupo();
  // The third-party cost column is written only for third-party resale or service groups.
  if (finalidade == TFinalidadeGrupo::RevendaTerceiros || finalidade == TFinalidadeGrupo::ServicoTerceiros)
    b.SetValue("Custo_Terceiros", Custos.CustoTerceiros);
  const TColunasEstoqueItem colunas = ColunasEstoqueItem(IdTipoMovimento, pedido->GetStatus());
  // Only non-zero stock signs are written, each as a signed quantity: a sale of 4 writes
  // EstDisponivel -4.
  if (colunas.Disponivel != 0) b.SetValue("EstDisponivel", colunas.Disponivel * Qtde);
  if (colunas.Reservado != 0) b.SetValue("EstReservado", colunas.Reservado * Qtde);
  if (colunas.Pedido != 0) b.SetValue("EstPedido", colunas.Pedido * Qtde);
  GravarCamposExtras(b);
  b.Execute();
  State = StatePersisted;

  // Runs after the row is written, for outgoing movements of stock products only; services and
  // generic products are exempt.
  if (GetTipoProduto() != TTipoProduto::Servico && !produto_->Generico && EhMovimentoDeSaida(IdTipoMovimento)) {
    double saldo = 0;
    if (VerificarEstoqueNegativo(produto_->GetIdProdutoPrincipal(), IdProduto, IdAlmox, saldo, QtdeEmbalagem))
      throw ErroEstoqueNegativo(IdProduto, Descricao, saldo);
  }
  // Listeners learn whether this save created the movement or updated it.
  zyl::GetEventBus().Publish(std::make_unique<TProdutoAtualizado>(IdProduto, novo ? StateNew : StatePersisted));
}

int32_t TItemPedido::ReservarIdsMovimento(int32_t quantidade) {
  // Returns what GenIdsPositive returns for a block of ids; GravarMovimento prefers idReservado_
  // over generating a new id.
  return static_cast<int32_t>(zyl::GenIdsPositive(kGerador, quantidade));
}

void TItemPedido::GravarLotes() {
  TNaturezaOperacao* natureza = Natureza();
  // Without an order there is no nature of operation, so no lots are saved.
  if (!natureza) return;
  const int32_t idPedido = GetIdPedido();
  // Both branches stamp the lots the same way: status R, kind tmVenda, and this item's product,
  // movement and order.
  const auto preparar = [&](TMovimentoLote& lote, TOrigemMovimentoLote origem) {
    lote.Origem = origem;
    lote.Status = TStatusMovimentoLote::R;
    lote.TipoMovimento = TTipoMovimentoProduto::tmVenda;
    lote.IdProduto = IdProduto;
    lote.IdMovimento = IdMovimento;
    lote.IdPedido = idPedido;
  };
  // Only the listed operation kinds save used lots, kind 6 saves returned lots, and any other kind
  // saves none.
  switch (natureza->TipoOperacao) {
    case 1:
    case 4:
    case 5:
    case 7:
    case 16:
    case 20:
      for (TMovimentoLote& lote : *lotesUtilizados_) {
        // Always outgoing: a loaded list saved again must not turn its quantities back into entries.
        lote.Qtde = -std::fabs(lote.Qtde);
        preparar(lote, TOrigemMovimentoLote::MVT);
        lote.Save();
      }
      break;
    case 6:
      for (TMovimentoLote& lote : *lotesDevolvidos_) {
        // A returned lot with zero quantity is skipped, so only lots actually returned are
        // written.
        if (lote.Qtde == 0) continue;
        preparar(lote, TOrigemMovimentoLote::DEV);
        lote.Save();
      }
      break;
    default:
      break;
  }
}

void TItemPedido::ExcluirRegistro() {
  const int32_t empresa = zyl::IdEmpresaSessao();
  zyl::IQuery& query = GetQuery();
  // The one query object is reused, with its SQL and parameters reset for each statement;
  // commissions go before the movement they refer to.
  query.SetSQL(kExcluirComissoes);
  query.ParamByName("Empresa").SetValue(zyl::Variant(empresa));
  query.ParamByName("Identificador").SetValue(zyl::Variant(IdMovimento));
  query.ExecSQL();
  query.SetSQL(kExcluirMovimento);
  query.ParamByName("Empresa").SetValue(zyl::Variant(empresa));
  query.ParamByName("IdMovimento").SetValue(zyl::Variant(IdMovimento));
  query.ExecSQL();
  IPedido* pedido = Pedido();
  // The audit entry is built after the deletes and names the order when there is one.
  RegistrarAuditoriaFmt("Item \"%s\" removido (%s)", ToString(), pedido ? pedido->ToString() : std::string());
}

bool TItemPedido::MovimentaEstoqueItem() {
  // Kit lines (kind 5) and non-stock groups never move stock; their components carry the movement
  // instead.
  if (FinalidadeSemEstoque(GetTipoGrupo()) || TipoComposicao() == 5) return false;
  IPedido* pedido = Pedido();
  if (!pedido) return true;
  // An item outside an order moves stock, and inside one it moves only when the order is not
  // cancelled and its nature moves stock.
  return pedido->GetStatus() != kStatusCancelado && pedido->GetNaturezaOperacao().MovimentaEstoque;
}

bool TItemPedido::TemSaldo() {
  if (produto_->Generico || FinalidadeSemEstoque(GetTipoGrupo())) return true;
  // QtdeAnterior is the quantity already taken from the balance, so with 5 available, a previous
  // quantity of 3 and a new one of 8, the test is 8 >= 8 and passes.
  return produto_->Estoque().EstDisponivel + QtdeAnterior >= Qtde;
}

void TItemPedido::AtualizarEstoque() {
  produto_->Estoque().CarregarSaldos();
}

// ---- state ---------------------------------------------------------------------------------------------

void TItemPedido::Notificar() {
  // Changes made between BeginUpdate and EndUpdate send no notice, which avoids one recalculation
  // per field.
  if (!Atualizando && itens_) itens_->NotificarAlteracao();
}

void TItemPedido::SetCancelado(bool cancelado) {
  Cancelado = cancelado;
  // Cancelling notifies even while updating, since it changes which items count in the order's
  // totals.
  if (itens_) itens_->NotificarAlteracao();
}

void TItemPedido::EndUpdate() {
  Atualizando = false;
  // The flag is cleared first, so the Notificar after the recalculation is not suppressed.
  Recalcular();
  Notificar();
}

TComissoesDoItem& TItemPedido::GetComissoes() {
  // Loaded lazily by movement id; an item with no commissions queries again on each call.
  if (comissoes_->Count() == 0) comissoes_->CarregarPorIdentificador(IdMovimento);
  return *comissoes_;
}

void TItemPedido::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TItemPedido*>(&target);
  if (!outro) {
    // A target that is not an item gets only the base record's copy, and copying onto itself does
    // nothing.
    TActiveRecord::AssignTo(target);
    return;
  }
  if (outro == this) return;
  outro->Numero = Numero;
  outro->IdMovimento = IdMovimento;
  outro->IdTipoMovimento = IdTipoMovimento;
  outro->Descricao = Descricao;
  outro->Complemento = Complemento;
  outro->InfoAdicionais = InfoAdicionais;
  outro->Data = Data;
  outro->DataLida = DataLida;
  outro->PrecoNatureza = PrecoNatureza;
  outro->Valor = Valor;
  outro->UnitarioLiquido = UnitarioLiquido;
  outro->PrecoAjustado = PrecoAjustado;
  outro->Qtde = Qtde;
  outro->QtdeLida = QtdeLida;
  outro->QtdeAnterior = QtdeAnterior;
  outro->QtdeEmbalagem = QtdeEmbalagem;
  outro->QtdeEntregue = QtdeEntregue;
  outro->QtdeEntregueNaVenda = QtdeEntregueNaVenda;
  outro->QtdeDevolvidaLida = QtdeDevolvidaLida;
  outro->QtdeDevolvida = QtdeDevolvida;
  outro->QtdeCanceladaLida = QtdeCanceladaLida;
  outro->QtdeCancelada = QtdeCancelada;
  outro->QtdeRetornada = QtdeRetornada;
  outro->QtdeFaturada = QtdeFaturada;
  outro->DescontoPercentual = DescontoPercentual;
  outro->TipoDesconto = TipoDesconto;
  outro->PercAcrescimo = PercAcrescimo;
  outro->AcrescimoEmValor = AcrescimoEmValor;
  outro->MargemUnitaria = MargemUnitaria;
  outro->PontoEquilibrio = PontoEquilibrio;
  outro->IdPedidoOrigem = IdPedidoOrigem;
  outro->IdMovimentoOrigem = IdMovimentoOrigem;
  outro->IdLocacao = IdLocacao;
  outro->IdExpedicaoPesagem = IdExpedicaoPesagem;
  outro->IdResponsavel = IdResponsavel;
  outro->IdAlmox = IdAlmox;
  outro->NumeroDeSerie = NumeroDeSerie;
  outro->NumerosSerie = NumerosSerie;
  outro->Valido = Valido;
  outro->Garantia = Garantia;
  outro->MovimentaEstoque = MovimentaEstoque;
  outro->EmPromocao = EmPromocao;
  outro->Cancelado = Cancelado;
  outro->Atualizando = Atualizando;
  outro->Componente = Componente;
  outro->Custos = Custos;
  outro->CargaOperacional = CargaOperacional;
  outro->AplicarNatureza = AplicarNatureza;
  outro->IdProduto = IdProduto;
  outro->Desconto = Desconto;
  outro->Acrescimo = Acrescimo;
  outro->DescontoEmBaixa = DescontoEmBaixa;
  outro->PrecoEditado = PrecoEditado;
  outro->State = State;
  // The product, the tax record, the commissions, the lots, the pesticide records and the kit
  // components are copied into the target's own objects, while the collection is shared so the
  // copy resolves the same order.
  produto_->AssignTo(*outro->produto_);
  outro->tipoComposicao_ = tipoComposicao_;
  // The tax record is copied only when the source has created one; otherwise the target keeps its
  // own.
  if (tributacao_) outro->GetTributacao().Assign(*tributacao_);
  outro->comissoes_->Assign(comissoes_.get());
  outro->lotesUtilizados_->Clear();
  outro->lotesUtilizados_->AdicionarCopias(*lotesUtilizados_);
  outro->lotesDevolvidos_->Clear();
  outro->lotesDevolvidos_->AdicionarCopias(*lotesDevolvidos_);
  outro->defensivos_.CopiarDe(defensivos_);
  outro->itens_ = itens_;
  if (composicao_) outro->Composicao().CopiarDe(*composicao_);
}

// ---- IItemPedido, ITributavel ---------------------------------------------------------------------------

int32_t TItemPedido::GetEmpresaPedido() const {
  IPedido* pedido = Pedido();
  return pedido ? pedido->GetEmpresa() : zyl::IdEmpresaSessao();
}

int32_t TItemPedido::GetIdPedido() const {
  IPedido* pedido = Pedido();
  return pedido ? pedido->GetIdPedido() : 0;
}

bool TItemPedido::EhServico() {
  return GetTipoProduto() == TTipoProduto::Servico;
}

int64_t TItemPedido::GetValorUnitarioEscalado() const {
  // The unit price goes through Currency to get its scaled integer form.
  return zyl::Currency::FromDouble(Valor).Scaled();
}

TTributacaoItem& TItemPedido::GetTributacao() {
  if (!tributacao_) {
    tributacao_ = zyl::NewRecord<TTributacaoItem>();
    // A new record is filled from the database only once the item has a movement id; before the
    // first save it starts empty.
    if (IdMovimento != 0) tributacao_->CarregarPorMovimento(IdMovimento);
  }
  return *tributacao_;
}

TGrupoPisCofins& TItemPedido::GetGrupoPisCofins() {
  return produto_->GrupoPisCofins();
}

// ---- IProduto -------------------------------------------------------------------------------------------

int32_t TItemPedido::GetIdTributacao() const {
  return produto_->IdTributacao;
}
int32_t TItemPedido::GetIdProdutoPrincipal() const {
  return produto_->GetIdProdutoPrincipal();
}
TUndMedidaRec TItemPedido::GetUnidadeMedida() const {
  return produto_->GetUnidadeMedida();
}
TUndMedidaRec TItemPedido::GetUnidadeTributada() const {
  return produto_->GetUnidadeTributada();
}
std::string TItemPedido::GetCodBarras() const {
  return produto_->GetCodBarras();
}
TNCM& TItemPedido::GetNCM() {
  return produto_->GetNCM();
}
TCEST& TItemPedido::GetCEST() {
  return produto_->GetCEST();
}
std::string TItemPedido::GetClasseTributariaIbsCbs() const {
  return produto_->GetClasseTributariaIbsCbs();
}
TFinalidadeGrupo TItemPedido::GetTipoGrupo() {
  // An item without a product counts as resale, which moves stock and needs a balance.
  return produto_->IdProduto == 0 ? TFinalidadeGrupo::Revenda : produto_->GetTipoGrupo();
}
bool TItemPedido::GetAtivo() const {
  return produto_->GetAtivo();
}
double TItemPedido::GetPreco() const {
  return produto_->GetPreco();
}
bool TItemPedido::GetFracionado() const {
  return produto_->GetFracionado();
}
bool TItemPedido::GetControlaLote() const {
  return produto_->GetControlaLote();
}
bool TItemPedido::GetControlaFabricacao() const {
  return produto_->GetControlaFabricacao();
}
bool TItemPedido::GetControlaNumSerie() const {
  return produto_->GetControlaNumSerie();
}
int32_t TItemPedido::GetDecimais() const {
  return produto_->GetDecimais();
}
TPesoRec TItemPedido::GetPeso() const {
  return produto_->GetPeso();
}
IEstoqueProduto& TItemPedido::GetEstoque() {
  return produto_->GetEstoque();
}
TParticularidadesProduto& TItemPedido::ObterParticularidades(const TClasseParticularidades& classe) {
  return produto_->ObterParticularidades(classe);
}
TTipoProduto TItemPedido::GetTipoProduto() {
  // An item without a product counts as generic, which TemSaldo and the negative-stock check treat
  // as exempt.
  return produto_->IdProduto == 0 ? TTipoProduto::ProdutoGenerico : produto_->GetTipoProduto();
}

}  // namespace vexa
