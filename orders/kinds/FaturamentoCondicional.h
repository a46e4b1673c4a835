#pragma once

// The invoicing of part of a conditional sale (kind 20): a sale whose lines take goods out of the
// conditional stock, as far as the conditional line still holds them, and out of the available stock for
// the rest. After each save the conditional is brought up to date.

#include "orders/items/ItemPedido.h"
#include "orders/kinds/Condicional.h"
#include "orders/kinds/PedidoVenda.h"

#include <cstdint>
#include <memory>

namespace vexa {

// A line invoicing a conditional line (IdMovimentoOrigem).
class TItemFaturar : public TItemPedido {
public:
  using TItemPedido::TItemPedido;

  // A conditional invoiced, whatever the nature's operation type.
  TTipoMovimentoProduto TipoMovimento(uint8_t tipoOperacao) const override;
  // The share A still open on the conditional line (at most Qtde, never below 0) leaves the conditional
  // stock (EstCondicional -A), the rest the available stock (EstDisponivel -(Qtde - A)).
  void GravarCamposExtras(zyl::IQueryBuilder& builder) override;
  // What the conditional line still holds: consigned less returned less invoiced.
  double SaldoAFaturar() const;
};

class TFaturamentoCondicional : public TPedidoVenda {
public:
  using TPedidoVenda::TPedidoVenda;
  ~TFaturamentoCondicional() override;

  // The sales order's, then kind 20, lines of TItemFaturar and an empty conditional.
  void Initialize() override;
  // The sales order's save, then the conditional IdPedidoOrigem brought up to date, in one transaction.
  bool Save() override;
  // Once the order's earlier lines are gone and before its lines are written again, the conditional's
  // quantities are brought up to date, so that a new save does not count its own earlier lines.
  void ExcluirComplementos() override;

  TCondicional& Condicional() const { return *condicional_; }

private:
  std::unique_ptr<TCondicional> condicional_;
};

}  // namespace vexa
