#pragma once

// Flavours (TEstSabor): named varieties a product is sold in (orange juice, lemon juice). The flavours
// offered for a product are the rows of TEstProdutoSabor; the product saves its list with itself.

#include "foundation/data/ActiveCollection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TSabor : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdSabor = 0;  // 0 while new
  std::string Descricao;

  // A flavour read from the dataset's current row (IdSabor, Descricao).
  static std::unique_ptr<TSabor> CreateDoRegistro(zyl::IDataSet& registro);

  // Id 0 and an empty description.
  virtual void Limpar();
  // Reads the description of the flavour's id; a missing row leaves it as it is.
  virtual void CarregarDescricao();
  // Id 0 clears; any other id becomes the flavour's, and its description is read (no error when the row is
  // missing).
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: insert under MAX + 1 (retried when taken) with Usuario; loaded: update; marked for deletion: delete.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstSabor"; }
  void AssignTo(zyl::TActiveRecord& target) const override;
};

// The flavours offered for one product.
class TSaboresDoProduto : public zyl::TActiveCollectionOf<TSabor> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  int32_t IdProduto = 0;

  // The product's flavours ordered by description; one whose TEstSabor row is gone has an empty description.
  void Carregar(int32_t idProduto);
  // Replaces the product's rows by the list (a flavour listed twice is written once).
  void Salvar();
};

}  // namespace vexa
