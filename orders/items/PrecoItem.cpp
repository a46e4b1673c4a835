// How an order line gets its price, discount, increase, ceilings and cost figures.

#include "catalog/parties/Cliente.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/products/CargaOperacional.h"
#include "catalog/products/ClasseProduto.h"
#include "catalog/products/Custos.h"
#include "catalog/products/Produto.h"
#include "catalog/sales/CondicaoPagto.h"
#include "catalog/taxes/CodigosOperacao.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "catalog/taxes/TributacaoItem.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Numbers.h"
#include "orders/items/ItemPedido.h"
#include "orders/items/PromocaoProduto.h"
#include "orders/kinds/Pedido.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vexa {

namespace {

double Arredondar2(double x) {
  return zyl::RoundToDecimals(2, x);
}

// A condition counts only when the order has one (-1 and 0 mean none).
bool TemCondicao(const TCondicaoPagto* condicao) {
  return condicao && condicao->IdCondicao > 0;
}

}  // namespace

// Rounding to six more places first removes binary noise before truncating. For 14.999999999999998
// with 2 decimals, rounding to 8 places gives 15.0, which truncates to 15.00; plain truncation
// would give 14.99.
double CortarDecimais(int decimais, double x) {
  return zyl::TruncateToDecimals(decimais, zyl::RoundToDecimals(decimais + 6, x));
}

// A zero or negative gross gives 0 instead of dividing by it. For example, 5 over a gross of 200
// gives 2.5.
double TItemPedido::PercentualDoBruto(double valor) const {
  const double bruto = GetTotalBruto();
  return bruto > 0 ? valor / bruto * 100 : 0;
}

double TItemPedido::GetTotalBruto() const {
  // Rounded by the ABNT rule to cents, so every figure derived from the gross starts from a value
  // in cents.
  return zyl::RoundABNT(Qtde * Valor, 2);
}

namespace {

double Liquido(double bruto, zyl::Currency acrescimo, zyl::Currency descontoItem) {
  const double desconto = descontoItem.ToDouble();
  // A discount larger than the gross gives 0 whatever the increase is. For gross 100, increase 10
  // and discount 105 the result is 0, not 5. Otherwise the result is gross plus increase minus
  // discount, floored at 0.
  if (std::fabs(desconto) > bruto) return 0;
  return std::max(0.0, bruto + acrescimo.ToDouble() - desconto);
}

}  // namespace

double TItemPedido::GetTotalLiquido() const {
  return Liquido(GetTotalBruto(), Acrescimo, Desconto);
}

double TItemPedido::TotalLiquidoGravado(double qtde, double valorGravado, zyl::Currency acrescimo,
                                        zyl::Currency desconto) const {
  // Rebuilds a stored line's net with the unit value rounded as it is on load, so the result
  // matches the net the line showed.
  return Liquido(zyl::RoundABNT(qtde * ValorCarregado(valorGravado), 2), acrescimo, desconto);
}

double TItemPedido::ValorCarregado(double valorGravado) const {
  return ValorArredondadoNaCarga() ? zyl::RoundABNT(valorGravado, DecimaisDoValor()) : valorGravado;
}

bool TItemPedido::ValorArredondadoNaCarga() const {
  // Only fractional products are rounded, and none when the current company's Tipo is 3.
  return produto_->Fracionado && DadosEmpresaAtual().Tipo != 3;
}

int TItemPedido::DecimaisDoValor() const {
  TNaturezaOperacao* natureza = Natureza();
  // Natures whose TipoOperacao is 8 use four decimals; every other case uses the product's
  // Decimais.
  return natureza && natureza->TipoOperacao == 8 ? 4 : produto_->Decimais;
}

double TItemPedido::PercentualAjuste(TCondicaoPagto* condicao, TCliente* cliente) {
  if (cliente && cliente->AcrescimoNaVenda && cliente->AcrescimoNaVendaValor != zyl::Currency())
    return cliente->AcrescimoNaVendaValor.ToDouble();
  if (TemCondicao(condicao) && condicao->Ajuste != 0) return condicao->Ajuste;
  if (produto_->IdClasse > 0) {
    const TClasseProduto& classe = produto_->Classe();
    if (classe.Ajuste && classe.AjustePercentual != zyl::Currency()) return classe.AjustePercentual.ToDouble();
  }
  return 0;
}

void TItemPedido::AtualizarPrecoNatureza(TNaturezaOperacao* natureza, TCondicaoPagto* condicao, TCliente* cliente) {
  // A hand-typed price survives a nature change unless AplicarNatureza is set.
  if (PrecoEditado && !AplicarNatureza) return;
  if (!natureza) natureza = Natureza();
  if (!condicao) condicao = Condicao();
  if (!cliente) cliente = Cliente();
  // Without a nature, or with a PrecoUtilizado outside these cases, PrecoNatureza keeps its
  // previous value.
  if (natureza) {
    TCustos& custos = produto_->Custos();
    switch (natureza->PrecoUtilizado) {
      case 1:
        PrecoNatureza = custos.Fabrica.Atual;
        break;
      case 2:
        PrecoNatureza = custos.Nota.Atual;
        break;
      case 3:
        PrecoNatureza = custos.Reposicao.Atual;
        break;
      case 4:
        PrecoNatureza = produto_->CustoComCargaTributaria();
        break;
      case 5:
        PrecoNatureza = produto_->CustoComCargas();
        break;
      case 6:
      case 9:
        PrecoNatureza = produto_->GetPreco();
        break;
      case 7:
        PrecoNatureza = produto_->AtacadoPreco;
        break;
      case 8:
        PrecoNatureza = PrecoSugeridoCatalogo(IdProduto, natureza->IdListaProduto).ToDouble();
        break;
      default:
        break;
    }
  }
  // For PrecoNatureza 50 and an adjustment of 10, the adjusted price is 55. Valor and
  // UnitarioLiquido start from it, and a promotion may then replace Valor.
  PrecoAjustado = PrecoNatureza + PrecoNatureza * PercentualAjuste(condicao, cliente) / 100;
  Valor = PrecoAjustado;
  UnitarioLiquido = PrecoAjustado;
  if (!PrecoEditado) AplicarPromocao(condicao, cliente);
  const double padrao = DescontoPadrao();
  // The default cash discount is set only outside promotions. It sets the discount as a
  // percentage, and Recalcular below then brings UnitarioLiquido and the cost figures in line.
  if (!EmPromocao && padrao > 0) {
    TipoDesconto = 'P';
    SetPercentualDesconto(padrao);
  }
  Recalcular();
}

void TItemPedido::AplicarPromocao(TCondicaoPagto* condicao, TCliente* cliente) {
  // A null condition leaves EmPromocao as it was. Otherwise the flag is reset before the search,
  // so a promotion that is no longer running clears it.
  if (!condicao) return;
  EmPromocao = false;
  std::unique_ptr<TPromocaoProduto> promocao = LocalizarPromocao(IdProduto);
  if (!promocao || !promocao->EstaVigente()) return;
  if (promocao->ClubeDesconto && !(cliente && cliente->ClubeDesconto)) return;
  EmPromocao = true;
  // An order without a condition counts as cash and takes PrecoVista.
  const bool aPrazo = TemCondicao(condicao) && condicao->Tipo != kCondicaoAVista;
  Valor = aPrazo ? promocao->PrecoPrazo : promocao->PrecoVista;
}

void TItemPedido::AtualizarPreco() {
  AtualizarPrecoNatureza();
  // Reapplying a value discount recomputes its percentage against the new gross.
  if (Desconto > zyl::Currency()) SetDesconto(Desconto);
  // When the parameter is on, the discount is overwritten by the default cash percentage of the
  // gross. A gross of 200 at 5% gives 10.00. Without a cash condition DescontoPadrao is 0, so the
  // discount becomes 0.
  if (zyl::Parametro(zyl::TParametroEnum::VdaLimpaDescontoCondicao)->AsBoolean())
    SetDesconto(zyl::Currency::FromDouble(Arredondar2(GetTotalBruto() * DescontoPadrao() / 100)));
}

void TItemPedido::SetValorUnitario(double preco) {
  // PrecoEditado makes later nature refreshes and discount clearing leave this price alone.
  // Nothing here recalculates the totals.
  Valor = zyl::RoundABNT(preco, DecimaisDoValor());
  PrecoEditado = true;
}

void TItemPedido::SetQtde(double qtde) {
  Qtde = qtde;
  // Keeps whichever side of the discount was typed. With 'V' the value stays and the percentage
  // follows the new gross. With 'P' the percentage stays: 10% with quantity going from 2 to 3 at
  // 20 gives a gross of 60 and a discount of 6.00.
  if (TipoDesconto == 'V')
    DescontoPercentual = PercentualDoBruto(Desconto.ToDouble());
  else if (TipoDesconto == 'P')
    Desconto = zyl::Currency::FromDouble(Arredondar2(GetTotalBruto() * DescontoPercentual / 100));
  if (TipoComposicao() == 5) Composicao().Carregar();
  Recalcular();
  Notificar();
}

void TItemPedido::SetDesconto(zyl::Currency valor) {
  Desconto = valor;
  // The percentage is truncated, not rounded. A discount of 10 on a gross of 30 gives 33.33.
  // TipoDesconto is left as it was.
  DescontoPercentual = CortarDecimais(2, PercentualDoBruto(valor.ToDouble()));
  Recalcular();
}

void TItemPedido::SetPercentualDesconto(double percentual) {
  // Services are refused silently unless the parameter allows them. This setter does not call
  // Recalcular, so callers must.
  if (EhServico() && !zyl::Parametro(zyl::TParametroEnum::VdaPermiteDescontoServico)->AsBoolean()) return;
  TipoDesconto = 'P';
  DescontoPercentual = percentual;
  Desconto = zyl::Currency::FromDouble(zyl::RoundABNT(GetTotalBruto() * percentual / 100, 2));
}

void TItemPedido::SetAcrescimo(zyl::Currency valor) {
  Acrescimo = valor;
  PercAcrescimo = CortarDecimais(2, PercentualDoBruto(valor.ToDouble()));
  AcrescimoEmValor = true;
  Recalcular();
}

void TItemPedido::LimparDesconto(bool forcar) {
  // Hand-edited prices and free-price products keep their discount unless forcar is set. The
  // discount is reset before the price is rebuilt, so a default cash discount can be set again.
  if ((PrecoEditado || produto_->PrecoLivre) && !forcar) return;
  TipoDesconto = ' ';
  Desconto = zyl::Currency();
  DescontoPercentual = 0;
  AtualizarPrecoNatureza();
  PrecoEditado = false;
}

void TItemPedido::RecalcularPrecoNatureza() {
  if (PrecoEditado || produto_->PrecoLivre) return;
  AtualizarPrecoNatureza();
  PrecoEditado = false;
}

double TItemPedido::DescontoPadrao() {
  TCondicaoPagto* condicao = Condicao();
  // Only an order with a cash condition gets the product's DescontoVendaVista.
  if (!TemCondicao(condicao) || condicao->Tipo != kCondicaoAVista) return 0;
  return produto_->DescontoVendaVista;
}

double TItemPedido::GetDescontoMaximo() {
  if (EhServico() && !zyl::Parametro(zyl::TParametroEnum::VdaPermiteDescontoServico)->AsBoolean()) return 0;
  if (EmPromocao && !zyl::Parametro(zyl::TParametroEnum::VdaPermiteDescontoItemPromocao)->AsBoolean()) return 0;
  std::optional<double> menor;
  // The ceiling is the smallest percentage among the sources that apply, or 0 when none applies. A
  // condition at 10 and a customer at 5 give 5.
  const auto considerar = [&menor](double percentual) { menor = menor ? std::min(*menor, percentual) : percentual; };
  TCondicaoPagto* condicao = Condicao();
  if (TemCondicao(condicao)) considerar(condicao->DescontoMaximo);
  TCliente* cliente = Cliente();
  if (cliente && cliente->DescontoNaVenda) considerar(cliente->DescontoAplicar);
  if (produto_->DescontoMaximo) considerar(produto_->Desconto);
  if (produto_->IdClasse > 0) {
    const TClasseProduto& classe = produto_->Classe();
    if (classe.Desconto) considerar(classe.DescontoPercentual.ToDouble());
  }
  return menor.value_or(0);
}

double TItemPedido::ValorDescontoMaximo() {
  TNaturezaOperacao* natureza = Natureza();
  if (!natureza) return 0;
  const double bruto = GetTotalBruto();
  // Natures whose TipoOperacao is 8 allow a discount of the whole gross.
  if (natureza->TipoOperacao == 8) return bruto;
  return std::max(0.0, Arredondar2(GetDescontoMaximo() * bruto / 100));
}

double TItemPedido::ExcessoDesconto() {
  const double bruto = GetTotalBruto();
  // For a gross of 100 and a ceiling of 12.5%, the minimum net is 87.50. A net of 85 then gives an
  // excess of 2.50.
  const double minimo = Arredondar2(bruto - Arredondar2(bruto * GetDescontoMaximo() / 100));
  const double excesso = Arredondar2(minimo - GetTotalLiquido());
  return excesso > 0 ? excesso : 0;
}

bool TItemPedido::PossuiPrecoAtacado() {
  // A wholesale price counts only when it and its quantity are set, the price is not free, and it
  // is below the retail price once both are rounded to the product's decimals.
  if (produto_->PrecoLivre || produto_->AtacadoPreco == 0 || produto_->AtacadoQtde == 0) return false;
  const int decimais = produto_->Decimais;
  return zyl::RoundABNT(produto_->AtacadoPreco, decimais) < zyl::RoundABNT(produto_->GetPreco(), decimais);
}

void TItemPedido::Recalcular() {
  // UnitarioLiquido is 0 for a zero quantity, to avoid dividing by zero.
  UnitarioLiquido = Qtde > 0 ? GetTotalLiquido() / Qtde : 0;
  const TCustos& custos = produto_->Custos();
  // A missing cost falls back to the unit net, which makes the margin over that cost 0.
  const auto ouLiquido = [this](double custo) { return custo != 0 ? custo : UnitarioLiquido; };
  Custos.ReposicaoAtual = ouLiquido(custos.Reposicao.Atual);
  Custos.ReposicaoMedio = ouLiquido(custos.Reposicao.MedioAtual);
  Custos.NotaAtual = ouLiquido(custos.Nota.Atual);
  Custos.NotaMedio = ouLiquido(custos.Nota.MedioAtual);
  Custos.FabricaAtual = ouLiquido(custos.Fabrica.Atual);
  Custos.FabricaMedio = ouLiquido(custos.Fabrica.MedioAtual);
  const double carga = produto_->IdCarga == 0 ? 0 : produto_->GetCargaOperacional().Percentual;
  CargaOperacional = Arredondar2(UnitarioLiquido * carga / 100);
  // The break-even base falls back from replacement cost to invoice cost to factory cost.
  double base = custos.Reposicao.Atual;
  if (base == 0) base = custos.Nota.Atual;
  if (base == 0) base = custos.Fabrica.Atual;
  const double cargaTributaria = produto_->IdProduto == 0 ? 0 : produto_->PercentualCargaTributaria();
  PontoEquilibrio = CortarDecimais(4, CalcularCustoComCargas(cargaTributaria, carga, UnitarioLiquido, base));
  MargemUnitaria = zyl::RoundToDecimals(4, UnitarioLiquido - PontoEquilibrio);
}

double TItemPedido::GetTributosAdicionados() {
  TTributacaoItem& tributacao = GetTributacao();
  return tributacao.Imposto.ICMS.vICMSST + tributacao.Imposto.IPI.vIPI + tributacao.Imposto.ICMS.vICMSSTRet +
         tributacao.vIPIDevol + tributacao.Outras.ToDouble();
}

double TItemPedido::GetIssRetido() {
  IPedido* pedido = Pedido();
  // Only service lines of an order that retains ISS give a value. A net of 1000 at a rate of 5
  // gives 50.00.
  if (!pedido || !EhServico() || !pedido->RetemISS()) return 0;
  return Arredondar2(GetTotalLiquido() * pedido->GetTaxaIssRetido() / 100);
}

}  // namespace vexa
