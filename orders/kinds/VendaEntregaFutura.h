#pragma once

// A future-delivery sale (kind 4): sold now, delivered later, so it must name who receives the goods; the
// default consumer is refused both when the customer is set and when the sale is validated.

#include "orders/kinds/PedidoVenda.h"

#include <cstdint>

namespace vexa {

class TVendaEntregaFutura : public TPedidoVenda {
public:
  using TPedidoVenda::TPedidoVenda;

  static constexpr const char* kConsumidorRecusado = "Venda não permitida para Consumidor !!!";

  // The sales order's, then kind 4.
  void Initialize() override;
  // The sales order's checks; the default customer is told "Venda não permitida para Consumidor !!!" and the
  // sale is not valid.
  bool Validate() override;
  // The customer of that id: none raises ERecordNotFound "Cliente <id> não encontrado!", an inactive one
  // ECadastroInativo, the default customer ZylException "Venda não permitida para Consumidor !!!".
  void SetIdCliente(int32_t idCliente) override;
};

}  // namespace vexa
