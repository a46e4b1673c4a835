/*
 * Sets up a dispatch order as a sales order, then sets kind tvExpedicao and the configured default
 * dispatch form.
 */
#include "orders/kinds/PedidoExpedicao.h"

#include "foundation/data/Parametros.h"

namespace vexa {

void TPedidoExpedicao::Initialize() {
  TPedidoVenda::Initialize();
  TipoVenda = tvExpedicao;
  IdFormaExpedicao = zyl::Parametro(zyl::TParametroEnum::ExpIdFormaExpedicaoPadrao)->AsInteger();
}

}  // namespace vexa
