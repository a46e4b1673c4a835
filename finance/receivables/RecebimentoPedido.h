#pragma once

// The receipt of a sales order: origin kind 1 ("Registro de pedido"), customer-credit movements of kind 2.
// While the order is open its planned means of payment live in TVdaPedidoForma, one row per means; the
// receipt rewrites those rows and rebuilds itself from them.

#include "finance/receivables/Recebimento.h"

namespace vexa {

class TRecebimentoPedido : public TRecebimentoSobre<IRecebimentoPedido> {
public:
  TRecebimentoPedido();

  int32_t GetIdPedido() const override { return IdPedido; }
  void SetIdPedido(int32_t idPedido) override { IdPedido = idPedido; }
  // The origin's long name and ": %.7d [%s]" with the order id and the customer's name.
  std::string Historico() const override;
  // The order id in 7 digits.
  std::string DocumentoOrigem() const override;
  // Cheques of a sale enter the register with movement kind 3.
  uint8_t TipoMovimentoCheque() const override { return 3; }
  // Clears the receipt, keeps the order id and takes every row of the order in the session company:
  // cash, agreement, cards, PIX postings still active, cheques and store-credit instalments.
  void CarregarFormasPedido(int32_t idPedido) override;
  // Deletes the order's rows of the session company and writes one row per means: agreement, cash, each
  // card, each PIX posting (static or a charge), each cheque, each store-credit instalment.
  void GravarFormasPedido() override;
};

}  // namespace vexa
