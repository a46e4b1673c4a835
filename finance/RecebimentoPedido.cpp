/*
 * A receipt tied to one sales order, with its history and document texts built from the order id.
 */
#include "finance/RecebimentoPedido.h"

#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr uint8_t kCreditoPedido = 2;

}  // namespace

TRecebimentoPedido::TRecebimentoPedido() : TRecebimentoSobre<IRecebimentoPedido>(kOrigemRegistroPedido) {
  TipoCredito = kCreditoPedido;
}

std::string TRecebimentoPedido::Historico() const {
  // Order 1234 prints as 0001234 after the origin's name.
  return zyl::Format("%s: %.7d [%s]", DescricaoOrigem(), IdPedido, GetCliente().Nome);
}

std::string TRecebimentoPedido::DocumentoOrigem() const {
  return zyl::Format("%.7d", IdPedido);
}

void TRecebimentoPedido::CarregarFormasPedido(int32_t idPedido) {
  Clear();
  IdPedido = idPedido;
}

}  // namespace vexa
