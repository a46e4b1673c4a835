#pragma once

// A health professional who prescribes (TSngpcProfissional), numbered MAX + 1 over the whole table, with the
// abbreviation of its council (TSngpcConselho). The CPF is held formatted and stored as digits.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <string>

namespace vexa {

class TProfissionalSaude : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdProfissional = 0;
  std::string NumeroRegistro;
  std::string UFConselho;
  std::string Nome;
  std::string Cpf;    // formatted as CPF or CNPJ by its digit count
  std::string Sigla;  // of the council, read by SetIdConselho

  int32_t GetIdConselho() const { return idConselho_; }
  // Takes the council's abbreviation (empty for 0 or an unknown council).
  void SetIdConselho(int32_t id);

  // Ids 0 and the texts empty, new.
  void Limpar();
  // Limpar; for an id other than 0 the row, or ERecordNotFound "Profissional id <id> não encontrado".
  void Load(int64_t id) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: the next id and an insert; loaded: an update; marked for deletion: a delete.
  bool Save() override;
  // The ids and the five texts.
  void AssignTo(zyl::TActiveRecord& target) const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TSngpcProfissional"; }

private:
  int32_t idConselho_ = 0;
};

}  // namespace vexa
