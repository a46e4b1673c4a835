/*
 * A purchase order line that carries its purchase request, stores the request's id in its row, and
 * always moves stock as a purchase.
 */
#include "orders/kinds/ItemPedidoCompra.h"

#include "foundation/data/DatabaseErrors.h"

namespace vexa {

void TItemPedidoCompra::Initialize() {
  TItemPedido::Initialize();
  // Created here so that AssignTo and GravarCamposExtras always have a request to dereference.
  solicitacao_ = zyl::NewRecord<TSolicitacaoCompra>();
}

void TItemPedidoCompra::AssignTo(zyl::TActiveRecord& target) const {
  TItemPedido::AssignTo(target);
  // A target of another line type gets only the base copy.
  if (auto* outro = dynamic_cast<TItemPedidoCompra*>(&target)) solicitacao_->AssignTo(*outro->solicitacao_);
}

TTipoMovimentoProduto TItemPedidoCompra::TipoMovimento(uint8_t) const {
  // The same movement kind for every operation type of the nature.
  return TTipoMovimentoProduto::tmCompra2;
}

void TItemPedidoCompra::GravarCamposExtras(zyl::IQueryBuilder& builder) {
  TItemPedido::GravarCamposExtras(builder);
  builder.SetValue("IdSolicitacao", solicitacao_->IdSolicitacao);
}

void TItemPedidoCompra::CarregarCamposExtras(zyl::IDataSet& dataSet) {
  TItemPedido::CarregarCamposExtras(dataSet);
  const int32_t id = dataSet.FieldByName("IdSolicitacao").AsInteger();
  // A new record for each load, so nothing of an earlier request carries over.
  solicitacao_ = zyl::NewRecord<TSolicitacaoCompra>();
  try {
    solicitacao_->Load(id);
  } catch (const zyl::ERecordNotFound&) {
    // Deleted since: the line keeps pointing at it, as it was stored.
    solicitacao_->IdSolicitacao = id;
  }
}

}  // namespace vexa
