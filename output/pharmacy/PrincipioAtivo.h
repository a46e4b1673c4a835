#pragma once

// The active principles of medicines (TEstPrincipioAtivo), numbered MAX + 1 over the whole table, and the
// list a medicine holds.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TPrincipioAtivo : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdPrincipioAtivo = 0;
  std::string Descricao;
  std::string CodigoDCB;
  std::string Portaria;
  std::string CAS;

  // Nothing for 0 or the held id; else the row, or ERecordNotFound "Princípio ativo não encontrado !!!".
  void Load(int64_t id) override;
  // New: the next id and an insert; loaded: an update; marked for deletion: a delete.
  bool Save() override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstPrincipioAtivo"; }
};

// An owning list.
class TPrincipiosAtivos {
public:
  // Takes the principle; answers it.
  TPrincipioAtivo& Add(std::unique_ptr<TPrincipioAtivo> principio);
  TPrincipioAtivo& Items(int indice) const { return *itens_.at(indice); }
  int Count() const { return static_cast<int>(itens_.size()); }
  void Clear() { itens_.clear(); }

private:
  std::vector<std::unique_ptr<TPrincipioAtivo>> itens_;
};

}  // namespace vexa
