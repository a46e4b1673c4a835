// How an order sums its items, spreads an order-wide discount over them and applies wholesale prices.
// Totals are derived: every change rebuilds them from the items.

#include "catalog/products/Produto.h"
#include "catalog/sales/CondicaoPagto.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Numbers.h"
#include "orders/kinds/Pedido.h"

namespace vexa {

namespace {

constexpr char kPagamentosRegistrados[] =
    "SELECT SUM(Valor) FROM TRegRegistroForma WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro";
// The nature's price kind "VR" (retail): no wholesale prices.
constexpr uint8_t kPrecoDeVarejo = 9;

bool ParametroLigado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

// a as a percentage of b, cut to 4 decimals; 0 over a base that is not above 0.
double Percentual4(double a, double b) {
  return CortarDecimais(4, zyl::Divide(a * 100, b));
}

}  // namespace

// Clears every accumulator that SomarItem adds to, the class totals through the virtual
// ZerarTotaisClasse, and both item-collection flags, so that CalcularTotais rebuilds everything
// from the items alone.
void TPedido::ZerarTotais() {
  TotalBruto = 0;
  TotalAcrescimo = zyl::Currency();
  Desconto = 0;
  totalLiquido_ = 0;
  TotalTributos = 0;
  TotalIssRetido = 0;
  TotalProdutos = TotalServicos = TotalTerceiros = 0;
  TotalFabricaAtual = TotalFabricaMedio = 0;
  TotalNotaAtual = TotalNotaMedio = 0;
  TotalReposicaoAtual = TotalReposicaoMedio = 0;
  TotalCargaOperacional = PercentualCargaOperacional = 0;
  MargemValor = MargemPercentual = PercentualCusto = 0;
  TotalPontoEquilibrio = 0;
  TotalDescontoMaximo = DescontoMaximoPercentual = 0;
  ZerarTotaisClasse();
  itens_->TemExcessoDesconto = false;
  itens_->TemItemAbaixoDoPontoEquilibrio = false;
}

// Adds one item to the order totals. Costs, operational load, break-even and unit margin are per
// unit, so each is multiplied by the quantity: Qtde 3 with FabricaAtual 10 adds 30. The gross also
// goes to exactly one bucket: services, third-party resale or products.
void TPedido::SomarItem(TItemPedido& item) {
  const double qtde = item.Qtde;
  const double bruto = item.GetTotalBruto();
  const double liquido = item.GetTotalLiquido();
  TotalDescontoMaximo += item.ValorDescontoMaximo();
  TotalAcrescimo += item.Acrescimo;
  TotalBruto += bruto;
  Desconto += item.Desconto.ToDouble();
  totalLiquido_ += liquido;
  TotalTributos += item.GetTributosAdicionados();
  TotalIssRetido += item.GetIssRetido();
  TotalFabricaAtual += qtde * item.Custos.FabricaAtual;
  TotalFabricaMedio += qtde * item.Custos.FabricaMedio;
  TotalNotaAtual += qtde * item.Custos.NotaAtual;
  TotalNotaMedio += qtde * item.Custos.NotaMedio;
  TotalReposicaoAtual += qtde * item.Custos.ReposicaoAtual;
  TotalReposicaoMedio += qtde * item.Custos.ReposicaoMedio;
  TotalCargaOperacional += qtde * item.CargaOperacional;
  TotalPontoEquilibrio += qtde * item.PontoEquilibrio;
  MargemValor += qtde * item.MargemUnitaria;
  SomarItemClasse(item);
  if (item.EhServico())
    TotalServicos += bruto;
  else if (item.GetTipoGrupo() == TFinalidadeGrupo::RevendaTerceiros)
    TotalTerceiros += bruto;
  else
    TotalProdutos += bruto;
  // The flags describe the items as summed now; clearing them with the totals alone would always leave them off.
  if (item.ExcessoDesconto() > 0) itens_->TemExcessoDesconto = true;
  // The comparison is made at 2 decimals, so sub-cent noise does not raise the flag. For example,
  // a net of 29.999 against a break-even of 10 × 3 rounds to 30.00 on both sides and is not
  // flagged.
  if (zyl::RoundToDecimals(2, liquido) < zyl::RoundToDecimals(2, item.PontoEquilibrio * qtde))
    itens_->TemItemAbaixoDoPontoEquilibrio = true;
}

// Does nothing while the order is loading or updating. Otherwise it zeroes the totals, sums only
// the items that are not cancelled, derives the percentages, adds the freight, and then pushes the
// amount to receive into the financial record and the instalment plan.
void TPedido::CalcularTotais() {
  if (Carregando || Atualizando) return;
  ZerarTotais();
  for (TItemPedido& item : *itens_)
    if (!item.EstaCancelado()) SomarItem(item);
  const bool descontoServico = ParametroLigado(zyl::TParametroEnum::VdaPermiteDescontoServico);
  // The base of the percentage is the whole gross when discounts on services are allowed, and the
  // products only otherwise. For example, a discount of 10 over TotalProdutos 200 gives 5.
  DescontoPercentual = Percentual4(Desconto, descontoServico ? TotalBruto : TotalProdutos);
  // The maximum-discount percentage always uses the whole gross. It is rounded rather than cut.
  DescontoMaximoPercentual = zyl::RoundToDecimals(2, zyl::Divide(TotalDescontoMaximo * 100, TotalBruto));
  PercentualCargaOperacional = Percentual4(TotalCargaOperacional, totalLiquido_);
  MargemPercentual = Percentual4(MargemValor, totalLiquido_);
  // The cost share is the complement of the margin: a margin of 25 gives 75. It is 0 when the
  // gross is not above 0.
  PercentualCusto = TotalBruto > 0 ? CortarDecimais(4, 100 - MargemPercentual) : 0;
  // The freight goes straight in: a target net total would re-spread a discount that item increases distort.
  TotalBruto += Frete;
  // The freight is added after the percentages, so none of them includes it.
  totalLiquido_ += Frete;

  // Payments already recorded under the order's register are taken off the amount. They are looked
  // up only when IdRegistro is above 0; with no row, pagos stays 0.
  double pagos = 0;
  if (IdRegistro > 0) {
    zyl::IQueryPtr query = zyl::NewQuery();
    zyl::AbrirComValores(*query, kPagamentosRegistrados,
                         {{"Empresa", zyl::Variant(Empresa)}, {"IdRegistro", zyl::Variant(IdRegistro)}});
    if (!query->Eof()) pagos = query->Fields().at(0).AsFloat();
  }
  // For example, a net of 100, added taxes of 5, retained ISS of 2 and 30 already paid give 73.
  const double valor = zyl::RoundABNT(totalLiquido_, 2) + TotalTributos - TotalIssRetido - pagos;
  GetFinanceiro().SetValor(zyl::Currency::FromDouble(valor));
  // Instalments are regenerated only when a plan already exists or a condition is set. They are
  // built from ValorAReceber, not from valor.
  if (parcelamento_ || IdCondicao > 0) GetParcelamento().GerarParcelas(zyl::Currency::FromDouble(ValorAReceber()));
}

// Turns a target net into a discount: with TotalBruto 250 and a target of 230, SetDesconto
// receives 20. The later CalcularTotais recomputes totalLiquido_ from the items and overwrites the
// value stored here.
void TPedido::SetTotalLiquido(double valor) {
  if (valor == totalLiquido_) return;
  totalLiquido_ = valor;
  SetDesconto(zyl::RoundToDecimals(2, TotalBruto - valor));
}

void TPedido::SetDesconto(double valor) {
  // The values are compared as Currency, so float differences below the currency's precision do
  // not cause a redistribution.
  if (zyl::Currency::FromDouble(valor) == zyl::Currency::FromDouble(Desconto)) return;
  // The spreading base is products, plus services when the parameter allows, plus third-party
  // resale when DistribuiDescontoTerceiros is set.
  double bruto = TotalProdutos;
  if (ParametroLigado(zyl::TParametroEnum::VdaPermiteDescontoServico)) bruto += TotalServicos;
  if (DistribuiDescontoTerceiros) bruto += TotalTerceiros;
  itens_->DistribuirDesconto(bruto, valor);
  Desconto = valor;
  // Every item is marked as having a value discount. AplicarPrecoAtacado re-applies percentages
  // only to items marked 'P'.
  for (TItemPedido& item : *itens_) item.TipoDesconto = 'V';
  CalcularTotais();
  AtualizarENotificar();
}

void TPedido::SetDescontoPercentual(double percentual) {
  if (percentual == DescontoPercentual) return;
  // Without the freight: the percentage CalcularTotais derives is over the items alone.
  double base = ParametroLigado(zyl::TParametroEnum::VdaPermiteDescontoServico) ? TotalBruto - Frete : TotalProdutos;
  // Unless the parameter allows discounts on promotional items, the items on promotion are left
  // out of the base.
  if (!ParametroLigado(zyl::TParametroEnum::VdaPermiteDescontoItemPromocao)) base -= itens_->TotalEmPromocao();
  DescontoPercentual = percentual;
  // The value is cut, not rounded: 5 over a base of 333.33 gives 16.6665, which becomes 16.66.
  Desconto = CortarDecimais(2, percentual * base / 100);
  itens_->DistribuirDesconto(base, Desconto);
  for (TItemPedido& item : *itens_) item.TipoDesconto = 'P';
  CalcularTotais();
  AtualizarENotificar();
}

bool TPedido::TemItemComDescontoAcimaDoMaximo() const {
  // This reflects the last CalcularTotais pass, since SomarItem sets the flag.
  return itens_->TemExcessoDesconto;
}

// Nothing happens when the VdaRepetirMesmoItem parameter is on. The first pass resets every item
// that has a wholesale price to the product's regular price, unedited. The second pass applies the
// wholesale price only when the payment condition and the nature allow it.
void TPedido::AplicarPrecoAtacado() {
  if (ParametroLigado(zyl::TParametroEnum::VdaRepetirMesmoItem)) return;
  const auto precificar = [](TItemPedido& item, double preco, bool editado) {
    item.Valor = preco;
    item.PrecoEditado = editado;
    // Only discounts entered as a percentage are re-applied, so they keep their percentage of the
    // new price.
    if (item.TipoDesconto == 'P') item.SetPercentualDesconto(item.DescontoPercentual);
    item.Recalcular();
  };
  for (TItemPedido& item : *itens_)
    if (item.PossuiPrecoAtacado()) precificar(item, item.Produto().GetPreco(), false);
  CalcularTotais();
  const uint8_t forma = GetCondicaoPagto().FormaPrincipal;
  // With the condition's main form between 1 and 4, or a retail nature, the items keep the regular
  // prices set above.
  if ((forma >= 1 && forma <= 4) || GetNaturezaOperacao().PrecoUtilizado == kPrecoDeVarejo) return;
  for (TItemPedido& item : *itens_) {
    if (!item.PossuiPrecoAtacado() || item.EmPromocao) continue;
    const TProduto& produto = item.Produto();
    // An AtacadoQtde of 0 disables the rule. With AtacadoQtde 12, a quantity of 12 takes the
    // wholesale price and a quantity of 11 keeps the regular one. Items on promotion are skipped.
    if (produto.AtacadoQtde > 0 && item.Qtde >= produto.AtacadoQtde) precificar(item, produto.AtacadoPreco, true);
  }
  CalcularTotais();
}

}  // namespace vexa
