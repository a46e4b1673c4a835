#pragma once

// A dispatch order (kind 15): goods of earlier sales sent out, by the company's default form of dispatch
// unless another is chosen.

#include "orders/kinds/PedidoVenda.h"

#include <cstdint>

namespace vexa {

class TPedidoExpedicao : public TPedidoVenda {
public:
  using TPedidoVenda::TPedidoVenda;

  int32_t IdFormaExpedicao = 0;

  // The sales order's, then kind 15 and the form of dispatch of parameter 698.
  void Initialize() override;
};

}  // namespace vexa
