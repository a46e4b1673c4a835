#pragma once

// The items of one restaurant order: running sums of their values, the order told when they change, and
// the load of an order's items with their complements and pizza flavours in a fixed number of statements.

#include "api/restaurant/ItemPedidoMardo.h"
#include "foundation/data/ActiveCollection.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace mardo {

class TPedidoMardo;

class TItensPedidoMardo : public zyl::TActiveCollectionOf<TItemPedidoMardo> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  // The read of the complements of an order's items, by order id (:IdMovimentacao), with its fixed plan.
  static const char* const SqlComplementos;

  TPedidoMardo* Pedido = nullptr;
  zyl::Currency SomaTotal;    // Σ Total
  double SomaComServico = 0;  // Σ TotalComServico
  bool Carregando = false;
  // The order's ItensAlterados.
  std::function<void()> OnAlterado;

  // The order's rows: ordinary items in id order, then the pizzas with their flavours. A flavour whose pizza
  // was not read before it loads as an ordinary item.
  void Carregar(int32_t empresa, int32_t idMovimentacao);
  // Binds the item to the list and the order, adds it to the sums, appends it; unless loading, OnAlterado
  // fires and the item is saved.
  void Adicionar(std::unique_ptr<TItemPedidoMardo> item);
  // Adds to the sums and appends, with the order; no callback, no save.
  void Incluir(std::unique_ptr<TItemPedidoMardo> item);
  // Takes the item out of the sums, deletes its rows, frees it, OnAlterado.
  void Remover(TItemPedidoMardo& item);
  // The last item of that id, or null.
  TItemPedidoMardo* PorId(int32_t id) const;
  // The two sums rounded to cents.
  zyl::Currency TotalBruto() const;
  zyl::Currency TotalComServico() const;
  void SalvarTodos();
  // The sums from the items again.
  void RecalcularSomas();
  // Copies of the other's items, pizzas kept as pizzas.
  void Assign(const zyl::TActiveCollection* outra) override;
  void Clear() override;

private:
  void Vincular(TItemPedidoMardo& item);
  // An item changed: saved, or removed when its quantity is 0; then the sums and OnAlterado.
  void ItemAlterado(TItemPedidoMardo& item);
  void Notificar();
};

}  // namespace mardo
