#pragma once

// The back-office sale of a restaurant order: a sales order of kind 16 that mirrors the restaurant order in
// TVdaPedido, so the ERP's finance and fiscal code treat the consumption like any sale.

#include "orders/PedidoVenda.h"

namespace mardo {

class TVendaRetaguarda : public vexa::TPedidoVenda {
public:
  using TPedidoVenda::TPedidoVenda;

  // The sales order's defaults with TipoVenda 16.
  void Initialize() override {
    TPedidoVenda::Initialize();
    TipoVenda = vexa::tvVendaMardo;
  }
};

}  // namespace mardo
