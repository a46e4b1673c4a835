#pragma once

// A cash register of the company (TRegRegistradora), optionally bound to one exclusive user. Registers
// numbered 100 and above are numbered by hand and stay out of the automatic numbering.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <string>

namespace vexa {

class TRegistradora : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  // Registers from this id on are numbered by hand.
  static constexpr int32_t kPrimeiraRegistradoraManual = 100;

  int32_t Empresa = 0;
  int32_t IdRegistradora = 0;
  std::string Descricao = "REGISTRADORA";
  bool UsuarioExclusivo = false;
  int32_t IdUsuarioPadrao = 0;
  int32_t Situacao = 1;  // 1 active, 0 inactive
  bool PDV = false;
  int32_t AlmoxPadrao = 0;
  int32_t IdListaProdutos = 0;
  bool IntegradoCtaFinanceira = false;
  bool IntegradoCtaPagar = false;
  bool IntegradoCtaReceber = false;

  // The session's company.
  void Initialize() override;
  // Id and default user 0, description empty, not a point-of-sale terminal.
  void Limpar();
  // Limpar, then (unless the id is 0) the company's register of that id; none raises ERecordNotFound
  // "Registradora <id> não encontrada !!! ". Runs on the calling thread's connection, so the session's
  // register can be switched from any request thread.
  void Load(int64_t idRegistradora) override;
  bool Validate() override;
  // New: insert (id 0 takes the next free id below 100); loaded: update; marked for deletion: delete.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRegRegistradora"; }
  const zyl::TRecordFields& FieldTable() const override;
  // "<id>-<description>"
  std::string ToString() const override;
  // Copies every field of another register (or active register) except Empresa.
  void Assign(const zyl::TActiveRecord& source) override;
  void CopiarDe(const TRegistradora& source);
};

}  // namespace vexa
