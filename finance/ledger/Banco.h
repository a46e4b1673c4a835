#pragma once

// A bank of the bank register (TCTABANCO): its compensation number, check digit, name and CNPJ. The number
// is the key and is held as text of 3 digits ("001").

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <string>

namespace vexa {

class TBanco : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string Digito;
  std::string Nome;
  std::string CNPJ;  // written with digits only

  const std::string& Codigo() const { return codigo_; }
  // Zero-padded to 3 characters; an empty code stays empty.
  void SetCodigo(const std::string& codigo);

  // Nothing for 0 or the number loaded; else the bank of that number, or ERecordNotFound "Banco não
  // localizado! (Id: <number>)".
  void Load(int64_t numero) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // "Número do banco não informado!" for a code that is not a number above 0.
  bool Validate() override;
  // EValidationError when invalid; a loaded bank is updated, a new one inserted; one marked for deletion
  // writes nothing.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCTABANCO"; }
  // The code, digit, name and CNPJ, and whether the bank was loaded.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  // The code as a number; 0 when it is not one.
  int32_t Numero() const;

  std::string codigo_;
};

}  // namespace vexa
