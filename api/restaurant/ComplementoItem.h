#pragma once

// The priced complements of a restaurant item (TMrdAdicionalItem): bacon, an edge, a crust. Complements of one
// item are told apart by their description ignoring case: adding one already there only adds its quantity.

#include "foundation/data/ActiveCollection.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mardo {

class TComplementoItem : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string Descricao;
  zyl::Currency Valor;  // unit value
  int32_t Quantidade = 1;

  static std::unique_ptr<TComplementoItem> Criar(std::string descricao, zyl::Currency valor, int32_t quantidade = 1);

  // Quantidade x Valor.
  zyl::Currency Total() const { return Valor * Quantidade; }
  // The same description ignoring case, the same value and quantity.
  bool Equals(const zyl::TActiveRecord& other) const override;
  std::string TableName() const override { return "TMrdAdicionalItem"; }
  // Descricao, Valor, Quantidade.
  const zyl::TRecordFields& FieldTable() const override;
};

// The complements of one item, owned by it. OnAdd and OnRemove tell the pizza what joined or left.
class TComplementosItem : public zyl::TActiveCollectionOf<TComplementoItem> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  // Merged into the complement of the same description (its quantity grows; the new one is freed, OnAdd is
  // not called), else appended.
  void Adicionar(std::unique_ptr<TComplementoItem> complemento);
  // The item's rows.
  void Carregar(int32_t idItem);
  // The item's rows replaced by the list; for an item being inserted (novo) there are none to delete.
  void Salvar(int32_t idItem, bool novo = false);
  // Sum of Quantidade x Valor.
  zyl::Currency Total() const;
  // The descriptions joined by ", ".
  std::string Texto() const;
  // The first complement of that description ignoring case, or null.
  TComplementoItem* PorDescricao(std::string_view descricao) const;
  // Removes and frees the complement of that description (OnRemove called); false when there is none.
  bool Retirar(std::string_view descricao);
  // The same count, and every complement of this list has an equal one in the other.
  bool Igual(const TComplementosItem& outra) const;
};

}  // namespace mardo
