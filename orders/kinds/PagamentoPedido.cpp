/*
 * Creates finance's payment for the origin kind and hooks this object in as its extension until
 * the destructor unhooks it.
 */
#include "orders/kinds/PagamentoPedido.h"

namespace vexa {

TPagamentoPedido::TPagamentoPedido(uint8_t tipoOrigem)
    : base_(ServicoFinanceiro(ServicosFinanceiros().CriarPagamento, "CriarPagamento")(tipoOrigem)) {
  base_->SetExtensao(this);
}

TPagamentoPedido::~TPagamentoPedido() {
  base_->SetExtensao(nullptr);
}

}  // namespace vexa
