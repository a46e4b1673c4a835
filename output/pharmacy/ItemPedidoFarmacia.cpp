/*
 * A pharmacy order item. It extends TItemPedido with its product's medicine record, a
 * FarmaciaPopular line created on first use, and a link to a PBM authoriser line. AtualizarPreco
 * picks, in order, the programme's price, the PBM line's price and discount, or the base rule. Lot
 * saving, discount limits, wholesale prices, deletion and recalculation are overridden to respect
 * these links.
 */
#include "output/pharmacy/ItemPedidoFarmacia.h"

#include "catalog/products/Produto.h"
#include "catalog/taxes/NaturezaOperacao.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Numbers.h"
#include "orders/kinds/Pedido.h"
#include "output/pharmacy/Medicamento.h"
#include "output/pharmacy/VendaFarmacia.h"

#include <cmath>

namespace vexa {

namespace {

constexpr char kExcluirItemFarmaciaPopular[] =
    "DELETE FROM TVdaFarmaciaPopularItem WHERE Empresa = :Empresa AND Identificador = :Identificador";

// The natures whose pharmacy items take their lots out of stock.
bool NaturezaComLotes(uint8_t tipoOperacao) {
  // Any other operation type saves no lots.
  switch (tipoOperacao) {
    case 1:
    case 4:
    case 5:
    case 7:
    case 16:
      return true;
    default:
      return false;
  }
}

}  // namespace

TItemPedidoFarmacia::~TItemPedidoFarmacia() = default;

// The base fields are copied first. The link and the programme line are copied only to another
// pharmacy item, and the target's programme line is created only when this item has one.
void TItemPedidoFarmacia::AssignTo(zyl::TActiveRecord& target) const {
  TItemPedido::AssignTo(target);
  auto* outro = dynamic_cast<TItemPedidoFarmacia*>(&target);
  if (!outro || outro == this) return;
  outro->vinculo_ = vinculo_;
  if (itemFarmaciaPopular_) itemFarmaciaPopular_->AssignTo(outro->ItemFarmaciaPopular());
}

// ---- the sale ------------------------------------------------------------------------------------------

IVendaFarmacia* TItemPedidoFarmacia::VendaFarmacia() const {
  // Null when the order is not a pharmacy sale.
  return dynamic_cast<IVendaFarmacia*>(Pedido());
}

TItemPBM* TItemPedidoFarmacia::ItemPBM() const {
  IVendaFarmacia* venda = VendaFarmacia();
  // There is no line unless the sale uses PBM and already has an authoriser. The const_cast is
  // needed because LinhaDoItem takes a non-const item.
  if (!venda || !venda->GetUsaPBM()) return nullptr;
  TAutorizadorPBM* autorizador = venda->AutorizadorExistente();
  if (!autorizador) return nullptr;
  return autorizador->LinhaDoItem(const_cast<TItemPedidoFarmacia&>(*this));
}

void TItemPedidoFarmacia::Vincular(int posicao) {
  // Zero or a negative position clears the link; otherwise the product and the 1-based position
  // are recorded.
  vinculo_ = posicao > 0 ? TVinculoPBM{IdProduto, posicao} : TVinculoPBM{};
}

// ---- medication ----------------------------------------------------------------------------------------

TMedicamento* TItemPedidoFarmacia::Medicamento() const {
  return MedicamentoDoProduto(&Produto());
}

double TItemPedidoFarmacia::ValorUnitarioFarmaciaPopular() const {
  const TMedicamento* medicamento = Medicamento();
  return medicamento ? medicamento->ValorFarmaciaPopular : 0;
}

std::string TItemPedidoFarmacia::CodigoBarrasFarmaciaPopular() const {
  const TMedicamento* medicamento = Medicamento();
  return medicamento ? medicamento->FPopular_EAN13 : std::string();
}

bool TItemPedidoFarmacia::Controlado() const {
  const TMedicamento* medicamento = Medicamento();
  return medicamento && medicamento->Monitorado;
}

std::string TItemPedidoFarmacia::CodigoMinisterioSaude() const {
  const TMedicamento* medicamento = Medicamento();
  return medicamento ? medicamento->CodMSaude : std::string();
}

TFPopularItem& TItemPedidoFarmacia::ItemFarmaciaPopular() {
  // Created on first use, so later reads of ValorTotalFarmaciaPopular can see it.
  if (!itemFarmaciaPopular_) itemFarmaciaPopular_ = zyl::NewRecord<TFPopularItem>();
  return *itemFarmaciaPopular_;
}

double TItemPedidoFarmacia::ValorTotalFarmaciaPopular() const {
  return itemFarmaciaPopular_ ? itemFarmaciaPopular_->ValorTotal : 0;
}

void TItemPedidoFarmacia::CarregarFarmaciaPopular() {
  // The catch makes sure EndUpdate still runs when the load throws.
  BeginUpdate();
  try {
    ItemFarmaciaPopular().Carregar(GetIdPedido(), IdMovimento);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- IItemPBM ------------------------------------------------------------------------------------------

void TItemPedidoFarmacia::SetValorUnitario(double preco) {
  // The flag is restored after the base setter, so a price set through this override leaves
  // PrecoEditado as it was.
  const bool editado = PrecoEditado;
  TItemPedido::SetValorUnitario(preco);
  PrecoEditado = editado;
}

double TItemPedidoFarmacia::GetPrecoVarejo() const {
  return Produto().GetPreco();
}

zyl::Currency TItemPedidoFarmacia::GetValorDesconto() const {
  // The per-unit discount is rounded to 2 places, so 10.00 over a quantity of 3 gives 3.33. Zero
  // or negative quantity gives zero.
  if (Qtde <= 0) return {};
  return zyl::Currency::FromDouble(zyl::RoundABNT(Desconto.ToDouble() / Qtde, 2));
}

std::string TItemPedidoFarmacia::GetUnidade() const {
  return GetUnidadeMedida().Unidade;
}

// ---- overrides -----------------------------------------------------------------------------------------

void TItemPedidoFarmacia::GravarLotes() {
  IPedido* pedido = Pedido();
  // Nothing is saved without an order or for a nature outside NaturezaComLotes.
  if (!pedido || !NaturezaComLotes(pedido->GetNaturezaOperacao().TipoOperacao)) return;
  const int32_t idPedido = GetIdPedido();
  // The lot movement has no column for the medicine's health-ministry code, so it is not kept.
  for (TMovimentoLote& lote : LotesUtilizados()) {
    // Always outgoing: a loaded list saved again must not turn its quantities back into entries.
    lote.Qtde = -std::fabs(lote.Qtde);
    lote.TipoMovimento = TTipoMovimentoProduto::tmVenda;
    lote.Origem = TOrigemMovimentoLote::MVT;
    lote.Status = TStatusMovimentoLote::R;
    lote.IdProduto = IdProduto;
    lote.IdMovimento = IdMovimento;
    lote.IdPedido = idPedido;
    // Each lot is saved on its own.
    lote.Save();
  }
}

double TItemPedidoFarmacia::ValorDescontoMaximo() {
  // A PBM-linked item may be discounted up to its whole gross total.
  if (VinculadoPBM()) return GetTotalBruto();
  return TItemPedido::ValorDescontoMaximo();
}

bool TItemPedidoFarmacia::PossuiPrecoAtacado() {
  // Neither a PBM-linked item nor one with a programme value takes a wholesale price.
  if (VinculadoPBM() || ValorTotalFarmaciaPopular() > 0) return false;
  return TItemPedido::PossuiPrecoAtacado();
}

void TItemPedidoFarmacia::ExcluirRegistro() {
  // The programme line is deleted by IdMovimento before the base deletion.
  zyl::ExecutarComValores(
      GetQuery(), kExcluirItemFarmaciaPopular,
      {{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())}, {"Identificador", zyl::Variant(IdMovimento)}});
  TItemPedido::ExcluirRegistro();
}

void TItemPedidoFarmacia::AtualizarPreco() {
  IVendaFarmacia* venda = VendaFarmacia();
  if (!venda) {
    TItemPedido::AtualizarPreco();
    return;
  }
  // Only a medicine the programme lists has its price: any other item would be sold for nothing.
  if (venda->GetUsaFarmaciaPopular() && ValorUnitarioFarmaciaPopular() > 0) {
    SetValorUnitario(ValorUnitarioFarmaciaPopular());
    // The Ministry's share pays the list price; a discount stays only once a share was granted.
    SetDesconto(venda->GetTotalParcelaMS() > zyl::Currency() ? Desconto : zyl::Currency());
    return;
  }
  if (TItemPBM* linha = ItemPBM()) {
    SetValorUnitario(linha->PrecoBruto);
    // The line's discount is per unit.
    SetDesconto(zyl::Currency::FromDouble(zyl::RoundABNT(linha->ValorDesconto.ToDouble() * Qtde, 2)));
    return;
  }
  TItemPedido::AtualizarPreco();
}

void TItemPedidoFarmacia::Recalcular() {
  const TMedicamento* medicamento = Medicamento();
  // Example: Apresentacao 2, Qtde 3 and FPopular_ValorUF 1.5 give 9.0.
  const double valor = medicamento ? medicamento->Apresentacao * Qtde * medicamento->FPopular_ValorUF : 0;
  // No line is made for an item that has no Farmácia Popular value.
  if (valor != 0 || itemFarmaciaPopular_) ItemFarmaciaPopular().ValorTotal = valor;
  TItemPedido::Recalcular();
}

}  // namespace vexa
