#pragma once

// Turns an order id into the order object of its kind: the order's TipoVenda picks the class, which then
// loads it. Kinds without a class of their own (sales, the restaurant's back-office sale, ...) are sales
// orders.

#include "orders/kinds/Pedido.h"

#include <cstdint>
#include <memory>

namespace vexa {

class TPedidoFactory {
public:
  // The current company's order of that id, of the class of its kind; ERecordNotFound "Pedido <id> não
  // existe!" when there is none.
  static std::unique_ptr<TPedido> CarregarPedido(int32_t idPedido);
  // A new order of the kind's class, loaded by id.
  static std::unique_ptr<TPedido> CarregarPedidoDoTipo(int32_t idPedido, uint8_t tipoVenda);
  // A new order of the kind's class.
  static std::unique_ptr<TPedido> CriarPedido(uint8_t tipoVenda);
};

}  // namespace vexa
