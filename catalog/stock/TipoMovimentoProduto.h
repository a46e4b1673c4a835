#pragma once

// The kinds of stock movement: what moved a product's balance. Operation natures map their operation type
// to one of these, and the stock rules ask whether a kind takes goods out.

#include <cstdint>

namespace vexa {

enum class TTipoMovimentoProduto : uint8_t {
  tmNaoIdentificado,
  tmVenda,
  tmOrcamento,
  tmCondicional,
  tmEntregaFutura,
  tmDevolucaoVenda,
  tmInventario,
  tmTransferencia,
  tmOrdemServico,
  tmCompra,
  tmTransfAlmoxarifado,
  tmDevolucaoCompra,
  tmRemessa,
  tmCompraCancelamento,
  tmCompra2,
  tmCompraEstorno,
  tmEntregaFuturaExpedicao,
  tmComposicao,
  tmFaturamentoCondicional,
  tmRetornoDeProdutoLocado,
  tmDevolucaoCondicional,
};

// True for the movements that take goods out of stock (those tested against a negative balance): sale,
// conditional sale, inventory, transfer, service order, warehouse transfer, shipment, future-delivery
// dispatch and conditional invoicing. Any other value, also one outside the kinds, gives false.
bool EhMovimentoDeSaida(TTipoMovimentoProduto tipo);

}  // namespace vexa
