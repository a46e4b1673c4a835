/*
 * Answers with one switch whether a movement kind takes goods out of stock, letting the
 * negative-stock test skip incoming kinds.
 */
#include "catalog/stock/TipoMovimentoProduto.h"

namespace vexa {

bool EhMovimentoDeSaida(TTipoMovimentoProduto tipo) {
  using enum TTipoMovimentoProduto;
  switch (tipo) {
    case tmVenda:
    case tmCondicional:
    case tmInventario:
    case tmTransferencia:
    case tmOrdemServico:
    case tmTransfAlmoxarifado:
    case tmRemessa:
    case tmEntregaFuturaExpedicao:
    case tmFaturamentoCondicional:
      return true;
    default:
      return false;
  }
}

}  // namespace vexa
