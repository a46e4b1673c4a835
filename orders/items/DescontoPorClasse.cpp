/*
 * Keeps one entry per product class of an order, holding the summed gross, discount, discount
 * ceiling and net of the items fed to it, and spreads a discount typed for a class back onto that
 * class's non-cancelled items. The list's Zerar and SomarItem rebuild the numbers item by item,
 * and GetClasse creates entries on demand. The three setters all end in SetTTDesconto, which
 * writes each item's discount inside BeginUpdate/EndUpdate and then has the items collection
 * notify the order once.
 */
#include "orders/items/DescontoPorClasse.h"

#include "catalog/products/Produto.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Currency.h"
#include "foundation/util/Numbers.h"
#include "orders/items/ItemPedido.h"
#include "orders/items/ItensPedido.h"
#include "orders/kinds/Pedido.h"
#include "orders/kinds/PedidoVenda.h"

#include <cmath>

namespace vexa {

namespace {

// Two amounts the user cannot tell apart are the same amount: nothing to spread.
bool Iguais(double a, double b) {
  // The tolerance is far below a cent, so only values that are equal in practice skip the spread.
  return std::fabs(a - b) < 1e-9;
}

double PercentualDe(double parte, double bruto) {
  // Cut, not rounded, to 4 decimals: 1 of 3 gives 33.3333, and a zero gross gives 0 instead of a
  // division by zero.
  return bruto == 0 ? 0 : zyl::TruncateToDecimals(4, parte / bruto * 100);
}

bool DaClasse(const TItemPedido& item, int32_t idClasse) {
  // Cancelled items belong to no class here, so a spread never changes their discount.
  return !item.EstaCancelado() && item.Produto().IdClasse == idClasse;
}

}  // namespace

// ---- one class ------------------------------------------------------------------------------------------

void TDescontoPorClasse::Zerar() {
  // The entry itself stays in the list; only its numbers are cleared before the order feeds its
  // items again.
  ttBruto_ = ttDesconto_ = ttLiquido_ = ttDescontoMaximo_ = 0;
  ttDescontoPercentual_ = ttDescontoMaximoPercentual_ = 0;
}

void TDescontoPorClasse::SomarItem(TItemPedido& item) {
  ttBruto_ += item.GetTotalBruto();
  ttDesconto_ += item.Desconto.ToDouble();
  ttDescontoMaximo_ += item.ValorDescontoMaximo();
  ttLiquido_ += item.GetTotalLiquido();
  // Both percentages are recomputed on every item, so they match the sums after any prefix of the
  // items.
  CalcularPercentuais();
}

void TDescontoPorClasse::CalcularPercentuais() {
  ttDescontoPercentual_ = PercentualDe(ttDesconto_, ttBruto_);
  ttDescontoMaximoPercentual_ = PercentualDe(ttDescontoMaximo_, ttBruto_);
}

void TDescontoPorClasse::VerificarPedidoVenda() const {
  // Runs before the equality test, so even a setter call that would change nothing is refused
  // outside a sales order.
  if (!dynamic_cast<TPedidoVenda*>(pedido_)) throw EOperacaoInvalida("Desconto por classe somente em pedido de venda");
}

void TDescontoPorClasse::SetTTDescontoPercentual(double percentual) {
  VerificarPedidoVenda();
  if (Iguais(percentual, ttDescontoPercentual_)) return;
  ttDescontoPercentual_ = percentual;
  // For example, 10% of a gross of 250 gives a discount of 25.00. The percentage is stored first,
  // so the typed value is kept rather than one recomputed from the cut amount.
  SetTTDesconto(CortarDecimais(2, percentual * ttBruto_ / 100));
}

void TDescontoPorClasse::SetTTLiquido(double liquido) {
  VerificarPedidoVenda();
  if (Iguais(liquido, ttLiquido_)) return;
  ttLiquido_ = liquido;
  // For example, a gross of 250 and a target net of 200 spread a discount of 50.
  SetTTDesconto(ttBruto_ - liquido);
}

void TDescontoPorClasse::SetTTDesconto(double desconto) {
  VerificarPedidoVenda();
  if (Iguais(desconto, ttDesconto_)) return;
  ttDesconto_ = desconto;
  Distribuir(desconto);
}

void TDescontoPorClasse::Distribuir(double desconto) {
  TItensPedido& itens = pedido_->Itens();
  // Read before the first item changes: the entry is rebuilt when the collection resumes.
  const bool peloTeto = desconto <= ttDescontoMaximo_;
  double base = peloTeto ? ttDescontoMaximo_ : ttBruto_;
  double restante = desconto;
  itens.BeginUpdate();
  try {
    for (TItemPedido& item : itens) {
      if (!DaClasse(item, IdClasse)) continue;
      const double peso = peloTeto ? item.ValorDescontoMaximo() : item.GetTotalBruto();
      // Each item takes its weight's share of what is still unspread, cut to cents, and leaves the
      // base. For example, a discount of 20 against ceilings of 10 and 20 gives 6.66 to the first
      // item, and then 20/20 × 13.34 = 13.34 to the last. When the entry's sums match the items,
      // the last item takes the whole remainder, so cutting loses no cent.
      const double parte = base == 0 ? 0 : CortarDecimais(2, peso / base * restante);
      item.SetDesconto(zyl::Currency::FromDouble(parte));
      restante -= parte;
      base -= peso;
    }
  } catch (...) {
    // The collection is resumed even when an item throws, so it is not left suspended.
    itens.EndUpdate();
    throw;
  }
  itens.EndUpdate();
  // The order recalculates its totals (and, for a sale, the class entries) from the items.
  itens.NotificarAlteracao();
}

// ---- the order's list -----------------------------------------------------------------------------------

TDescontoPorClasse& TDescontosPorClasse::GetClasse(int32_t idClasse) {
  for (TDescontoPorClasse& classe : *this)
    if (classe.IdClasse == idClasse) return classe;
  // The entry is created only when no existing one has the id, so there is one entry per class.
  std::unique_ptr<TDescontoPorClasse> classe = zyl::NewRecord<TDescontoPorClasse>();
  try {
    classe->Load(idClasse);
  } catch (const zyl::ERecordNotFound&) {
    // A class removed from the register still groups its items; totals must not fail over it.
    classe->IdClasse = idClasse;
  }
  classe->SetPedido(&pedido_);
  TDescontoPorClasse& nova = *classe;
  Add(std::move(classe));
  // The reference still points at the heap object after the unique_ptr is moved into the
  // collection.
  return nova;
}

void TDescontosPorClasse::Zerar() {
  for (TDescontoPorClasse& classe : *this) classe.Zerar();
}

void TDescontosPorClasse::SomarItem(TDescontoPorClasse& classe, TItemPedido& item) {
  classe.SomarItem(item);
}

void TDescontosPorClasse::SomarItem(TItemPedido& item) {
  SomarItem(GetClasse(item.Produto().IdClasse), item);
}

}  // namespace vexa
