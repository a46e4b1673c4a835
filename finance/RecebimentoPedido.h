#pragma once

// The receipt of a sales order: origin kind 1 ("Registro de pedido"), customer-credit movements of kind 2.
// The order's planned means of payment (TVdaPedidoForma) are read and rewritten by the classes that
// complete it; this build leaves the stored rows as they are.

#include "finance/Recebimento.h"

namespace vexa {

class TRecebimentoPedido : public TRecebimentoSobre<IRecebimentoPedido> {
public:
  TRecebimentoPedido();

  int32_t GetIdPedido() const override { return IdPedido; }
  void SetIdPedido(int32_t idPedido) override { IdPedido = idPedido; }
  // The origin's long name and ": %.7d [%s]" with the order id and the customer's name.
  std::string Historico() const override;
  // The order id in 7 digits.
  std::string DocumentoOrigem() const;
  // The movement kind given to the cheques received.
  static constexpr uint8_t TipoMovimentoCheque() { return 3; }
  // Clears the receipt and keeps the order id; the stored rows are read by the classes that complete it.
  void CarregarFormasPedido(int32_t idPedido) override;
  // Leaves the stored rows as they are (see above).
  void GravarFormasPedido() override {}
};

}  // namespace vexa
