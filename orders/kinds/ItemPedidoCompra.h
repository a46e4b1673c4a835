#pragma once

// A line of a purchase order. It attends a purchase request, whose id its row keeps, and while the order is
// open it holds the ordered quantity as goods on order: the row is a movement of kind 14 (EstPedido), never
// an entry into the available stock, which only the incoming invoice makes.

#include "orders/items/ItemPedido.h"
#include "orders/kinds/SolicitacaoCompra.h"

#include <memory>

namespace vexa {

class TItemPedidoCompra : public TItemPedido {
public:
  using TItemPedido::TItemPedido;

  // The base's, then an empty request.
  void Initialize() override;
  // Every field of the base and a copy of the request.
  void AssignTo(zyl::TActiveRecord& target) const override;
  // Goods on order, whatever the nature's operation type.
  TTipoMovimentoProduto TipoMovimento(uint8_t tipoOperacao) const override;
  // The request's id.
  void GravarCamposExtras(zyl::IQueryBuilder& builder) override;
  // The request of the stored id, so that a loaded order saved again keeps it.
  void CarregarCamposExtras(zyl::IDataSet& dataSet) override;

  TSolicitacaoCompra& Solicitacao() const { return *solicitacao_; }

private:
  std::unique_ptr<TSolicitacaoCompra> solicitacao_;
};

}  // namespace vexa
