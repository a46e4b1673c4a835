#pragma once

// The salespeople of one order line (TVdaProdutoComissionado), each with its share of the line's commission
// base. The line owns the list; the commission manager reads it when the order is registered.

#include "catalog/sales/Comissionado.h"
#include "foundation/data/ActiveCollection.h"

#include <cstdint>
#include <memory>

namespace vexa {

class IItemPedido;

class TComissoesDoItem : public zyl::TActiveCollectionOf<TComissionado> {
public:
  // Create with NewCollection<TComissoesDoItem>(item); the line outlives the list (it owns it).
  TComissoesDoItem(zyl::TCreateKey key, IItemPedido* item) : TActiveCollectionOf(key), item_(item) {}

  // Nothing for id 0; else the list becomes the salespeople stored for that movement of the current
  // company, each with its stored share and kind (a salesperson no longer registered is left out).
  void CarregarPorIdentificador(int32_t idMovimento);
  // A salesperson already in the list (by id) is dropped and 0 returned; else appended, its index returned.
  int Add(std::unique_ptr<zyl::TActiveRecord> comissionado) override;
  // Every salesperson in list order: a new one (id 0) is saved first, then its row for the line is written
  // (update or insert by company, movement and salesperson) with the order, the kind (2 for a service line,
  // else 1) and the share.
  void Gravar();
  // The list becomes copies of the other's salespeople.
  void Assign(const zyl::TActiveCollection* outra) override;
  // Whether a salesperson of that id is in the list.
  bool Contem(int32_t idComissionado) const;

  IItemPedido* Item() const { return item_; }
  void SetItem(IItemPedido* item) { item_ = item; }

private:
  IItemPedido* item_;
};

}  // namespace vexa
