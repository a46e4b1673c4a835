#pragma once

// An order's totals per product class of its active items, and a discount set for one class that is spread
// over that class's items only. The entries are rebuilt from the items with the order's totals; setting a
// class discount is for sales orders, any other order refuses it with EOperacaoInvalida and keeps its items.

#include "catalog/products/ClasseProduto.h"
#include "foundation/data/ActiveCollection.h"

#include <cstdint>

namespace vexa {

class TItemPedido;
class TPedido;

class TDescontoPorClasse : public TClasseProduto {
public:
  using TClasseProduto::TClasseProduto;

  double GetTTBruto() const { return ttBruto_; }
  double GetTTDesconto() const { return ttDesconto_; }
  double GetTTLiquido() const { return ttLiquido_; }
  double GetTTDescontoMaximo() const { return ttDescontoMaximo_; }
  // Discount / gross x 100, cut to 4 decimals; 0 without gross.
  double GetTTDescontoPercentual() const { return ttDescontoPercentual_; }
  double GetTTDescontoMaximoPercentual() const { return ttDescontoMaximoPercentual_; }

  // Spreads the discount over the class's active items: by their discount ceilings while it fits in the
  // class's ceiling, else by their gross values.
  void SetTTDesconto(double desconto);
  // The percentage of the class's gross, cut to 2 decimals, spread as SetTTDesconto.
  void SetTTDescontoPercentual(double percentual);
  // Spreads gross less the target net.
  void SetTTLiquido(double liquido);

  void SetPedido(TPedido* pedido) { pedido_ = pedido; }
  // The six numbers back to 0.
  void Zerar();
  // Adds the item's gross, discount, discount ceiling and net, then recomputes both percentages.
  void SomarItem(TItemPedido& item);

private:
  void VerificarPedidoVenda() const;
  void Distribuir(double desconto);
  void CalcularPercentuais();

  TPedido* pedido_ = nullptr;
  double ttBruto_ = 0;
  double ttDesconto_ = 0;
  double ttLiquido_ = 0;
  double ttDescontoMaximo_ = 0;
  double ttDescontoPercentual_ = 0;
  double ttDescontoMaximoPercentual_ = 0;
};

// The order's entries, one per product class met among its active items.
class TDescontosPorClasse : public zyl::TActiveCollectionOf<TDescontoPorClasse> {
public:
  TDescontosPorClasse(zyl::TCreateKey key, TPedido& pedido) : TActiveCollectionOf(key), pedido_(pedido) {}

  // The class's entry; a missing one is read as a product class, bound to the order and appended.
  TDescontoPorClasse& GetClasse(int32_t idClasse);
  // Every entry's numbers back to 0 (the entries stay, so references to them stay good).
  void Zerar();
  void SomarItem(TDescontoPorClasse& classe, TItemPedido& item);
  // The entry of the item's product class, fed with the item.
  void SomarItem(TItemPedido& item);

private:
  TPedido& pedido_;
};

}  // namespace vexa
