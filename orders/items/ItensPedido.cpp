/*
 * Keeps an order's lines. It loads them from TEstProdutoMovimento together with their product
 * rows, admits new lines the way the order adds them, recomputes each line and the collection's
 * indicators, and saves, deletes or checks the lines during the order's save. Lines come only from
 * NovoItem, which ties each one to this collection. The Atualizando flag is shared state: while it
 * is set, Adicionar skips a new line's pricing and taxes and the item events stay silent, and
 * EndUpdate clears it and recalculates. pedido_ may be null, and each use of it checks for that
 * first.
 */
#include "orders/items/ItensPedido.h"

#include "catalog/parties/Cliente.h"
#include "catalog/products/ComposicaoProduto.h"
#include "catalog/products/Produto.h"
#include "catalog/sales/Comissionado.h"
#include "catalog/taxes/CodigosOperacao.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "orders/items/PrecoDiferenciado.h"
#include "orders/items/PromocaoProduto.h"
#include "orders/kinds/Entrega.h"
#include "orders/kinds/Pedido.h"

#include <cmath>

namespace vexa {

namespace {

// Columns of the product row plus the movement's under the alias item_; ORDER BY IdMovimento puts a kit
// line before its components, which Carregar relies on.
constexpr char kSelectItens[] =
    "SELECT Pdt.*, Mvt.IdProduto AS item_IdProduto, Mvt.IdMovimento AS item_IdMovimento, Mvt.Descricao AS "
    "item_Descricao, Mvt.Data AS item_Data, Mvt.Hora AS item_Hora, Mvt.IdMovimentoOrigem AS "
    "item_IdMovimentoOrigem, Mvt.MovimentaEstoque AS item_MovimentaEstoque, Mvt.QtdeEmbalagem AS "
    "item_QtdeEmbalagem, Mvt.QtdeEntregue AS item_QtdeEntregue, Mvt.QtdeEntregueNaVenda AS "
    "item_QtdeEntregueNaVenda, Mvt.QtdeDevolvida AS item_QtdeDevolvida, Mvt.QtdeCancelada AS item_QtdeCancelada, "
    "Mvt.QtdeRetornada AS item_QtdeRetornada, Mvt.QtdeFaturada AS item_QtdeFaturada, Mvt.DescontoEmValor AS "
    "item_DescontoEmValor, Mvt.AcrescimoEmValor AS item_AcrescimoEmValor, Mvt.Valido AS item_Valido, Mvt.Valor "
    "AS item_Valor, Mvt.Qtde AS item_Qtde, Mvt.Valor AS item_Valor, Mvt.Acrescimo AS item_Acrescimo, "
    "Mvt.Desconto AS item_Desconto, Mvt.DescontoEmBaixa AS item_DescontoEmBaixa, Mvt.PrecoEditado AS "
    "item_PrecoEditado, Mvt.Garantia AS item_Garantia, Mvt.Complemento AS item_Complemento, Mvt.InfoAdicionais "
    "AS item_InfoAdicionais, Mvt.NumeroDeSerie AS item_NumeroDeSerie, Mvt.IdResponsavel AS item_IdResponsavel, "
    "Mvt.IdLocacao AS item_IdLocacao, Mvt.Custo_Terceiros AS item_Custo_Terceiros, Mvt.Componente AS "
    "item_Componente, Mvt.IdAbastecimento, Mvt.IdTrocaDeOleo, Mvt.IdSolicitacao, Org.IdPedido AS "
    "item_IdPedidoOrigem FROM TEstProdutoMovimento Mvt LEFT JOIN TEstProduto Pdt ON (Pdt.IdProduto = Mvt.IdProduto) "
    "LEFT JOIN "
    "TEstProdutoMovimento Org ON (Org.Empresa = Mvt.Empresa AND Org.IdMovimento = mvt.IdMovimentoOrigem) WHERE "
    "Mvt.Empresa = :Empresa AND Mvt.IdPedido = :IdPedido ORDER BY Mvt.IdMovimento ";

// Matches the order's lines whose origin movement has a negative EstARetirar;
// VerificarOrigemExpedicao needs only to know whether any row exists.
constexpr char kOrigemExpedicao[] =
    "SELECT Org.* FROM TEstProdutoMovimento Mvt JOIN TEstProdutoMovimento Org ON (Org.Empresa = Mvt.Empresa AND "
    "Org.IdMovimento = Mvt.IdMovimentoOrigem AND Org.EstARetirar < 0) WHERE Mvt.Empresa = :Empresa AND "
    "Mvt.IdPedido = :IdPedido ";

// Rows with IdAlmox 99 survive the delete.
constexpr char kExcluirItens[] =
    "DELETE FROM TEstProdutoMovimento WHERE Empresa = :Empresa AND IdPedido = :IdPedido AND IdAlmox <> 99";

// The nature operation type for which TipoEntregaItens reports 2.
constexpr uint8_t kTipoEntregaFutura = 4;
// The operation type under which AtualizarQtdeEntregue cancels zero-quantity lines and
// VerificarOrigemExpedicao runs its check.
constexpr uint8_t kTipoExpedicao = 15;

// Lines of this product are never merged by AdicionarItem, and RecalcularPrecos keeps their price.
int32_t IdProdutoGenerico() {
  return zyl::Parametro(zyl::TParametroEnum::VdaProdutoGenerico)->AsInteger();
}

}  // namespace

// A record of any class other than TItemPedido is refused while the unique_ptr still owns it, so
// it is freed on the throw. The new line points to this collection, which is how it reaches its
// order.
std::unique_ptr<TItemPedido> TItensPedido::NovoItem() const {
  std::unique_ptr<zyl::TActiveRecord> registro = NewItem();
  auto* item = dynamic_cast<TItemPedido*>(registro.get());
  if (!item) throw zyl::EActiveRecordError("A classe de itens do pedido não é um TItemPedido");
  registro.release();
  std::unique_ptr<TItemPedido> novo(item);
  novo->SetItens(const_cast<TItensPedido*>(this));
  return novo;
}

// ---- the list ------------------------------------------------------------------------------------------

void TItensPedido::Carregar(int32_t idPedido) {
  // Clear also zeroes the indicators, so an order with no rows leaves an empty collection with
  // zero indicators.
  Clear();
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectItens);
  query.ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query.ParamByName("IdPedido").SetValue(zyl::Variant(idPedido));
  query.Open();
  // An order without rows returns here, before the flag is touched.
  if (query.Eof()) return;
  // The flag is saved, set for the loop and restored afterwards, so the whole read runs as a bulk
  // update.
  const bool atualizando = Atualizando;
  Atualizando = true;
  for (; !query.Eof(); query.Next()) {
    std::unique_ptr<TItemPedido> item = NovoItem();
    item->BeginUpdate();
    item->LoadFromDataSet(query);
    item->EndUpdate();
    // A component row attaches to its kit line, which ORDER BY IdMovimento has already loaded. It
    // is neither numbered nor counted in the collection. A kit missing from the collection aborts
    // the load with ERecordNotFound.
    if (item->Componente) {
      TItemPedido* kit = GetByIdMovimento(item->IdMovimentoOrigem);
      if (!kit) throw zyl::ERecordNotFound(zyl::Format("Item não encontrado! IdMovimento %d", item->IdMovimentoOrigem));
      kit->Composicao().Adicionar(std::move(item));
      continue;
    }
    TActiveCollectionOf::Add(std::move(item));
    // Numero is the 1-based position: the line just appended takes the new count.
    GetItem(Count() - 1).Numero = Count();
  }
  query.Close();
  Atualizando = atualizando;
  // The indicators come from the stored figures; no line is recalculated here.
  AtualizarIndicadores();
}

void TItensPedido::Adicionar(std::unique_ptr<TItemPedido> item) {
  item->SetItens(this);
  if (!Atualizando) {
    // Outside a bulk update the line is priced from the order's nature, and its taxes are loaded
    // and computed before it joins. In a bulk update it keeps the figures it already has.
    item->AtualizarPrecoNatureza();
    item->GetTributacao();
    item->CalcularTributos();
  }
  // A differentiated price list set earlier on the collection is applied to every line that joins.
  AplicarPrecoDiferenciado(*item);
  // The reference is taken before the move, since the unique_ptr is empty after Add.
  TItemPedido& adicionado = *item;
  TActiveCollectionOf::Add(std::move(item));
  adicionado.Numero = Count();
  RecalcularItens();
  // The event fires only outside a bulk update.
  if (!Atualizando && OnItemAdicionado) OnItemAdicionado(adicionado);
}

void TItensPedido::Remover(TItemPedido& item) {
  // A negative position means the line was not in the collection, and nothing else is done.
  const int posicao = Remove(item);
  if (posicao < 0) return;
  // Renumbering keeps the positions 1..Count with no gaps after a removal.
  Renumerar();
  NotificarAlteracao();
  if (!Atualizando && OnItemRemovido) OnItemRemovido(posicao);
}

void TItensPedido::Renumerar() {
  int numero = 0;
  for (TItemPedido& item : *this) item.Numero = ++numero;
}

// Linear scan returning the first match; with 0 it finds the first line not yet saved.
TItemPedido* TItensPedido::GetByIdMovimento(int32_t idMovimento) const {
  for (TItemPedido& item : *this)
    if (item.IdMovimento == idMovimento) return &item;
  return nullptr;
}

// The first line of the product in collection order, cancelled or not; AdicionarItem merges into
// it.
TItemPedido* TItensPedido::GetByProduto(int32_t idProduto) const {
  for (TItemPedido& item : *this)
    if (item.IdProduto == idProduto) return &item;
  return nullptr;
}

void TItensPedido::EndUpdate() {
  // The flag is cleared outright rather than restored, so a nested bulk update ends the outer one
  // too.
  Atualizando = false;
  RecalcularItens();
}

void TItensPedido::NotificarAlteracao() {
  RecalcularItens();
  if (!Atualizando && OnAlteracao) OnAlteracao();
}

void TItensPedido::RecalcularItens() {
  for (TItemPedido& item : *this)
    if (!item.EstaCancelado()) item.Recalcular();
  AtualizarIndicadores();
}

// Only live lines count. A line is below break-even when its net total, rounded to cents, is less
// than break-even times quantity: a net of 99.994 against 10.00 x 10 compares 99.99 < 100 and sets
// the flag.
void TItensPedido::AtualizarIndicadores() {
  QtdeTotal = zyl::Currency();
  QuantidadeItens = 0;
  TemExcessoDesconto = false;
  TemItemAbaixoDoPontoEquilibrio = false;
  for (TItemPedido& item : *this) {
    if (item.EstaCancelado()) continue;
    QtdeTotal += zyl::Currency::FromDouble(item.Qtde);
    ++QuantidadeItens;
    if (item.ExcessoDesconto() > 0) TemExcessoDesconto = true;
    if (zyl::RoundToDecimals(2, item.GetTotalLiquido()) < zyl::RoundToDecimals(2, item.PontoEquilibrio * item.Qtde))
      TemItemAbaixoDoPontoEquilibrio = true;
  }
}

// Every record of the other collection is copied into a new line through AssignTo, which also
// copies the collection pointer, so SetItens points the copy back here. No recalculation and no
// renumbering take place.
void TItensPedido::Assign(const zyl::TActiveCollection* outra) {
  if (!outra) return;
  const bool atualizando = Atualizando;
  Atualizando = true;
  Clear();
  for (const zyl::TActiveRecord& registro : *outra) {
    std::unique_ptr<TItemPedido> copia = NovoItem();
    registro.AssignTo(*copia);
    copia->SetItens(this);
    TActiveCollectionOf::Add(std::move(copia));
  }
  Atualizando = atualizando;
}

void TItensPedido::Clear() {
  TActiveCollectionOf::Clear();
  QtdeTotal = zyl::Currency();
  QuantidadeItens = 0;
  TemExcessoDesconto = false;
  TemItemAbaixoDoPontoEquilibrio = false;
}

// ---- adding lines as the order does -----------------------------------------------------------------

void TItensPedido::ValidarItem(TItemPedido& item) {
  // Each failed rule throws EItemInvalido, in this order: inactive product, product under
  // inventory, fractional quantity, missing serials, then stock.
  const TProduto& produto = item.Produto();
  if (!produto.Ativo) throw EItemInvalido(zyl::Format("%s inativo !!!", item.ToString()));
  if (produto.IdInventario > 0) throw EItemInvalido(zyl::Format("%s bloqueado para inventário !!!", item.ToString()));
  // For example, Qtde 2.5 of a non-fractioned product truncates to 2 and is refused.
  if (!produto.Fracionado && item.Qtde != std::trunc(item.Qtde))
    throw EItemInvalido(zyl::Format(
        "Quantidade inválida !!!\r\n%s não permite venda com quantidade fracionada.\r\nVerifique o cadastro do "
        "produto !!!",
        item.GetDescricao()));
  if (produto.ControlaNumSerie && item.NumerosSerie.empty())
    throw EItemInvalido(zyl::Format(
        "%s possui controle de número de série, porém nenhum número de série foi informado!", item.GetDescricao()));
  // The stock check runs only when negative stock is off and the collection has an order, and only
  // for stock-moving natures of the listed operation types.
  if (!zyl::Parametro(zyl::TParametroEnum::GerEstoqueNegativo)->AsBoolean() && pedido_) {
    const TNaturezaOperacao& natureza = pedido_->GetNaturezaOperacao();
    switch (natureza.TipoOperacao) {
      case 1:
      case 3:
      case 4:
      case 5:
      case 16:
      case 20:
        if (natureza.MovimentaEstoque && !item.TemSaldo())
          throw EItemInvalido(zyl::Format("%s não possui saldo em estoque !!!", item.GetDescricao()));
        break;
      default:
        break;
    }
  }
}

void TItensPedido::AdicionarItem(std::unique_ptr<TItemPedido> item) {
  // A zero quantity is refused before anything else.
  if (item->Qtde == 0) throw zyl::EValidationError("Produto com quantidade zero !!!. Verifique !!!");
  item->SetItens(this);
  // A composition of kind 2 never becomes a line of its own; its components are added in its
  // place.
  if (item->TipoComposicao() == 2) {
    ExplodirKit(std::move(item));
    return;
  }
  // Generic products, services, third-party resale, or the parameter that repeats items always get
  // a new line.
  if (item->IdProduto == IdProdutoGenerico() || item->EhServico() ||
      item->GetTipoGrupo() == TFinalidadeGrupo::RevendaTerceiros ||
      zyl::Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem)->AsBoolean()) {
    IncluirItem(std::move(item));
    return;
  }
  TItemPedido* existente = GetByProduto(item->IdProduto);
  // The same product at a different unit price also gets a new line.
  if (!existente || existente->Valor != item->Valor) {
    IncluirItem(std::move(item));
    return;
  }
  ValidarItem(*item);
  existente->AtualizarEstoque();
  // At a unit price of 0 the grosses say nothing of the quantities: they are added as they are.
  const double qtde = item->Valor > 0 ? (existente->GetTotalBruto() + item->GetTotalBruto()) / item->Valor
                                      : existente->Qtde + item->Qtde;
  // The merged item is freed here; only the existing line remains.
  item.reset();
  existente->BeginUpdate();
  existente->SetQtde(qtde);
  existente->EndUpdate();
  NotificarAlteracao();
  if (OnItemAtualizado) OnItemAtualizado(*existente);
}

// Validation runs first, and a quantity of zero or less is then dropped without error.
void TItensPedido::IncluirItem(std::unique_ptr<TItemPedido> item) {
  item->SetItens(this);
  ValidarItem(*item);
  if (item->Qtde <= 0) return;
  if (!item->GetControlaNumSerie()) {
    Adicionar(std::move(item));
    return;
  }
  // A serial-controlled item becomes one line of quantity 1 per typed serial, each with its own
  // copy of the product. The item's own quantity is not used, and the item itself is discarded.
  for (const std::string& numero : item->NumerosSerie) {
    std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
    item->Produto().AssignTo(*produto);
    std::unique_ptr<TItemPedido> linha = NovoItem();
    linha->Preencher(std::move(produto), 1);
    linha->NumeroDeSerie = numero;
    Adicionar(std::move(linha));
  }
}

// The gap between the composition's total and the kit's price is shared among the components in
// proportion to their nature prices, each share cut to cents. Example: total 100, kit 90, gap 10.
// A component priced 60 takes 6 and is sold at 54, leaving a gap of 4 over a base of 40. The next
// component, priced 40, takes all 4 and is sold at 36.
void TItensPedido::ExplodirKit(std::unique_ptr<TItemPedido> kit) {
  TComposicaoProduto& composicao = GetComposicao(kit->Produto());
  double base = composicao.ValorTotal().ToDouble();
  double diferenca = base - kit->Valor;
  const double qtdeKit = kit->Qtde;
  for (int i = 0; i < composicao.Count(); ++i) {
    const TProdutoComponente& componente = composicao.GetItem(i);
    std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
    produto->Load(componente.IdProduto);
    std::unique_ptr<TItemPedido> item = NovoItem();
    item->Preencher(std::move(produto), componente.Qtde * qtdeKit);
    item->AtualizarPrecoNatureza();
    const double preco = item->Valor;
    // A composition worth nothing leaves nothing to share.
    const double parcela = base > 0 ? CortarDecimais(2, preco / base * diferenca) : 0;
    item->SetValorUnitario(preco - parcela);
    // Each component goes through AdicionarItem, so it is validated and may merge with an existing
    // line.
    AdicionarItem(std::move(item));
    diferenca -= parcela;
    base -= preco;
  }
}

// ---- the order's save ---------------------------------------------------------------------------------

void TItensPedido::AtualizarQtdeEntregue() {
  const TNaturezaOperacao* natureza = pedido_ ? &pedido_->GetNaturezaOperacao() : nullptr;
  for (TItemPedido& item : *this) {
    // Under an expedition nature a zero-quantity line is cancelled, and the check below then skips
    // it.
    if (natureza && natureza->TipoOperacao == kTipoExpedicao && item.Qtde == 0) item.Cancelado = true;
    if (item.EstaCancelado()) continue;
    // Without an order, or for a service, the line moves no stock.
    item.MovimentaEstoque = natureza && natureza->MovimentaEstoque && !item.EhServico();
    item.QtdeEntregue = 0;
  }
}

void TItensPedido::GravarComTributos() {
  // Cancelled lines are saved only when the parameter asks for it.
  const bool gravaCancelados = zyl::Parametro(zyl::TParametroEnum::VdaGravaProdutoCancelado)->AsBoolean();
  std::vector<TItemPedido*> novos;
  for (TItemPedido& item : *this)
    if ((!item.EstaCancelado() || gravaCancelados) && item.IdMovimento == 0) novos.push_back(&item);
  // Three new lines with a reserved block starting at 120 take 120, 121 and 122. A single new line
  // is left to take its id from the generator on its own write.
  if (novos.size() > 1) {
    int32_t id = TItemPedido::ReservarIdsMovimento(static_cast<int32_t>(novos.size()));
    for (TItemPedido* item : novos) item->ReservarIdMovimento(id++);
  }
  for (TItemPedido& item : *this) {
    if (item.EstaCancelado() && !gravaCancelados) continue;
    // Taxes are recomputed right before each line is written.
    item.CalcularTributos();
    item.Save();
  }
}

void TItensPedido::ExcluirItens() {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kExcluirItens);
  query.ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query.ParamByName("IdPedido").SetValue(zyl::Variant(pedido_ ? pedido_->GetIdPedido() : 0));
  query.ExecSQL();
}

void TItensPedido::VerificarOrigemExpedicao() {
  // The check runs only for an order under the expedition operation type; any matching row aborts
  // the save.
  if (!pedido_ || pedido_->GetNaturezaOperacao().TipoOperacao != kTipoExpedicao) return;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kOrigemExpedicao);
  query.ParamByName("Empresa").SetValue(zyl::Variant(zyl::IdEmpresaSessao()));
  query.ParamByName("IdPedido").SetValue(zyl::Variant(pedido_->GetIdPedido()));
  query.Open();
  const bool negativo = !query.Eof();
  query.Close();
  if (negativo)
    throw zyl::ZylException(
        "Não foi possível registrar esta operação !!!\r\nAlgums produtos ficarão com estoque a retirar "
        "negativo.\r\nCancele e repita a operação...");
}

// ---- order-wide changes -------------------------------------------------------------------------------

void TItensPedido::CalcularTributos() {
  for (TItemPedido& item : *this)
    if (!item.EstaCancelado()) item.CalcularTributos();
}

void TItensPedido::CarregarComissoes() {
  // GetComissoes loads each line's salespeople for its movement when its list is empty.
  for (TItemPedido& item : *this) item.GetComissoes();
}

void TItensPedido::AtualizarComissionado(const TComissionado& comissionado) {
  // Services keep their salespeople; afterwards every line, services included, gets its own copy
  // of the given salesperson appended.
  for (TItemPedido& item : *this)
    if (!item.EhServico()) item.Comissoes().Clear();
  for (TItemPedido& item : *this) item.Comissoes().Add(TComissionado::CreateCopia(comissionado));
}

void TItensPedido::AplicarNatureza(bool forcar) {
  for (TItemPedido& item : *this) {
    // The flag is stored on every line, cancelled ones too, before each is repriced.
    item.AplicarNatureza = forcar;
    item.AtualizarPrecoNatureza();
  }
}

bool TItensPedido::PermiteDigitarPreco(TItemPedido& item) {
  const TFinalidadeGrupo finalidade = item.GetTipoGrupo();
  // The edit parameters are checked first; otherwise the product's free-price flag or a
  // third-party purpose allows it.
  if (zyl::Parametro(zyl::TParametroEnum::VdaEditaPrecoServico)->AsBoolean() && item.EhServico()) return true;
  if (zyl::Parametro(zyl::TParametroEnum::VdaEditaPrecoProduto)->AsBoolean() && finalidade == TFinalidadeGrupo::Revenda)
    return true;
  return item.Produto().PrecoLivre || finalidade == TFinalidadeGrupo::RevendaTerceiros ||
         finalidade == TFinalidadeGrupo::ServicoTerceiros;
}

void TItensPedido::RecalcularPrecos() {
  BeginUpdate();
  const int32_t generico = IdProdutoGenerico();
  for (TItemPedido& item : *this) {
    if (item.EstaCancelado()) continue;
    const double padrao = item.DescontoPadrao();
    // A cash discount replaces the line's discount: a gross of 250.00 at 5% gives 12.50. Otherwise
    // the price is refreshed only for lines whose price cannot be typed, that are not generic, and
    // whose price was not edited.
    if (padrao > 0)
      item.Desconto = zyl::Currency::FromDouble(zyl::RoundToDecimals(2, item.GetTotalBruto() * padrao / 100));
    else if (!PermiteDigitarPreco(item) && item.IdProduto != generico && !item.PrecoEditado)
      item.AtualizarPreco();
    AplicarPrecoDiferenciado(item);
  }
  EndUpdate();
}

void TItensPedido::AplicarDescontoCliente(double percentual) {
  // Non-forced discounts are cleared before the bulk update starts; the new percentage is then set
  // on every line in bulk.
  for (TItemPedido& item : *this) item.LimparDesconto(false);
  BeginUpdate();
  for (TItemPedido& item : *this) item.SetPercentualDesconto(percentual);
  EndUpdate();
}

void TItensPedido::LimparDescontos(bool forcar) {
  BeginUpdate();
  for (TItemPedido& item : *this) item.LimparDesconto(forcar);
  EndUpdate();
}

void TItensPedido::LimparDescontosProdutos() {
  for (TItemPedido& item : *this) {
    // Services and the purposes that move no stock keep their discounts; each cleared line runs
    // its own update.
    if (FinalidadeSemEstoque(item.GetTipoGrupo())) continue;
    item.BeginUpdate();
    item.LimparDesconto(true);
    item.EndUpdate();
  }
}

void TItensPedido::RecalcularPrecosNatureza() {
  BeginUpdate();
  for (TItemPedido& item : *this) item.RecalcularPrecoNatureza();
  EndUpdate();
}

void TItensPedido::AplicarPrecosDiferenciados(TPrecosDiferenciados* precos) {
  // A null list is ignored. Otherwise the list is kept for every later line, and an empty one
  // sends all prices back to the nature.
  if (!precos) return;
  precosDiferenciados_ = precos;
  if (precos->Count() == 0) {
    AplicarNatureza(false);
    return;
  }
  BeginUpdate();
  for (TItemPedido& item : *this) AplicarPrecoDiferenciado(item);
  EndUpdate();
  NotificarAlteracao();
}

void TItensPedido::AplicarPrecoDiferenciado(TItemPedido& item) {
  if (!precosDiferenciados_) return;
  const int32_t subGrupo = item.Produto().GetIdSubGrupo();
  // Entries apply in list order, so a later entry overrides an earlier one for the same line.
  for (const TPrecoDiferenciado& preco : *precosDiferenciados_) {
    if (preco.IdSubGrupo != 0 && preco.IdSubGrupo == subGrupo) {
      // Only the later entry counts: a sub-group discount goes back to the nature's price first.
      if (item.PrecoEditado) {
        item.PrecoEditado = false;
        item.AtualizarPrecoNatureza();
      }
      item.SetPercentualDesconto(preco.Desconto);
      item.Recalcular();
    } else if (preco.IdSubGrupo == 0 && preco.IdProduto == item.IdProduto) {
      // The agreed price is the whole price: an earlier sub-group discount no longer applies.
      item.TipoDesconto = ' ';
      item.DescontoPercentual = 0;
      item.Desconto = zyl::Currency();
      item.SetValorUnitario(preco.Preco.ToDouble());
      item.Recalcular();
    }
  }
}

void TItensPedido::AtualizarPromocoes() {
  TCliente* cliente = pedido_ ? &pedido_->GetPedido().GetCliente() : nullptr;
  for (TItemPedido& item : *this) {
    std::unique_ptr<TPromocaoProduto> promocao = LocalizarPromocao(item.IdProduto);
    // A club-only promotion counts only for a customer in the club. Lines without a promotion are
    // not unmarked, and every line is recalculated.
    if (promocao && promocao->EstaVigente() && !(promocao->ClubeDesconto && !(cliente && cliente->ClubeDesconto)))
      item.EmPromocao = true;
    item.Recalcular();
  }
}

int TItensPedido::TipoEntregaItens() const {
  // 0 without an order, 2 under a future-delivery nature; otherwise the delivery's own kind.
  if (!pedido_) return 0;
  if (pedido_->GetNaturezaOperacao().TipoOperacao == kTipoEntregaFutura) return 2;
  return pedido_->GetEntrega().Tipo;
}

}  // namespace vexa
