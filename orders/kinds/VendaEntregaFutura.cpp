/*
 * Keeps the default consumer off a future-delivery sale at two points: setting the customer raises
 * an exception, and validating shows a message and fails.
 */
#include "orders/kinds/VendaEntregaFutura.h"

#include "catalog/parties/Cliente.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/CadastroInativo.h"
#include "foundation/util/Format.h"
#include "foundation/util/Messages.h"

namespace vexa {

void TVendaEntregaFutura::Initialize() {
  TPedidoVenda::Initialize();
  TipoVenda = tvEntregaFutura;
}

bool TVendaEntregaFutura::Validate() {
  // The base checks always run first, but their result is dropped when the consumer refusal
  // follows.
  const bool valido = TPedidoVenda::Validate();
  if (ClienteEhPadrao()) {
    zyl::ExibirMensagem(kConsumidorRecusado, zyl::TMessageKind::Informacao);
    return false;
  }
  return valido;
}

void TVendaEntregaFutura::SetIdCliente(int32_t idCliente) {
  // A non-positive id is never looked up and falls into the not-found error, e.g. 0 gives "Cliente
  // 0 não encontrado!".
  std::unique_ptr<TCliente> cliente = idCliente > 0 ? TCliente::LocalizarPorId(idCliente) : nullptr;
  if (!cliente) throw zyl::ERecordNotFound(zyl::Format("Cliente %d não encontrado!", idCliente));
  if (!cliente->Ativo) throw zyl::CadastroInativo(cliente->Nome);
  // Checked after existence and activity, so an inactive default consumer reports inactivity
  // instead.
  if (idCliente == zyl::Parametro(zyl::TParametroEnum::VdaClienteConsumidor)->AsInteger())
    throw zyl::ZylException(kConsumidorRecusado);
  TPedidoVenda::SetIdCliente(idCliente);
}

}  // namespace vexa
