#pragma once

// The back-office sale of a restaurant order: a sales order of kind 16 that mirrors the restaurant order in
// TVdaPedido, so the ERP's finance and fiscal code treat the consumption like any sale. The restaurant order
// rebuilds it (TPedidoMardo::AtualizarVenda) and announces its invoicing with TEventoVendaMardoFaturada.

#include "foundation/util/EventBus.h"
#include "orders/kinds/PedidoVenda.h"

namespace mardo {

class TPedidoMardo;

// Published on the process's bus when a restaurant order is invoiced with nothing left to pay; the order is
// not owned. No handler in this program.
class TEventoVendaMardoFaturada : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoVendaMardoFaturada, zyl::TEvent)
public:
  explicit TEventoVendaMardoFaturada(TPedidoMardo& pedido) : Pedido(pedido) {}
  TPedidoMardo& Pedido;
};

class TVendaRetaguarda : public vexa::TPedidoVenda {
public:
  using TPedidoVenda::TPedidoVenda;

  // The sales order's defaults with TipoVenda 16.
  void Initialize() override {
    TPedidoVenda::Initialize();
    TipoVenda = vexa::tvVendaMardo;
  }

  // The net total becomes the active lines' net totals (discounts and increases in) rounded to cents.
  void ArredondarTotalLiquido();
};

}  // namespace mardo
