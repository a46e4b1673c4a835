#pragma once

// Where a receivable comes from (TRecDocumentoOrigem, shared by the companies), with the cost split its
// documents start from.

#include "finance/ledger/CustoPreDefinido.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TOrigemDocumento : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdOrigem = 0;  // MAX + 1 of the table at insert
  std::string Descricao;
  bool PermiteAlterarConta = false;
  bool PermiteAlterarCusto = false;
  bool PContaPredefinido = false;

  // Created on first use for this origin's id.
  TCustosPreDefinidos& GetCustosPreDefinidos();

  // IdOrigem back to 0.
  virtual void Limpar();
  // Reads the row of IdOrigem, or ERecordNotFound "Origem do documento não encontrada. (IdOrigem: <id>)".
  virtual void Carregar();
  // Marked persisted, cleared, then for a non-zero id set and read.
  void Load(int64_t idOrigem) override;
  // Update of a stored origin or insert under the next id, then its cost split.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRecDocumentoOrigem"; }
  // The fields and a copy of the cost split; any other target raises EConvertError.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::unique_ptr<TCustosPreDefinidos> custos_;
};

}  // namespace vexa
