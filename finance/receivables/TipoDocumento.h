#pragma once

// A document type of receivables (TRecDocumentoTipo) with its bank-collection settings; a type whose
// settings name a collecting account issues bank slips.

#include "finance/receivables/CobrancaBancaria.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TTipoDocumento : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdTipo = 0;  // MAX + 1 within the company at insert
  std::string Descricao;
  std::string Abreviatura;
  bool Ativo = true;
  std::string Usuario;  // written on insert

  // A new type assigned from the other.
  static std::unique_ptr<TTipoDocumento> CreateCopia(const TTipoDocumento& origem);

  // The session's company and empty settings.
  void Initialize() override;
  TCobrancaBancaria& CobrancaBancaria() { return *cobranca_; }
  const TCobrancaBancaria& CobrancaBancaria() const { return *cobranca_; }
  // The settings name an account.
  bool EmiteBoleto() const { return cobranca_->Conta().IdConta > 0; }

  // Nothing for 0 or the loaded id; else the type of the company with its settings, or ERecordNotFound
  // "Tipo de Documento não encontrado !!!".
  void Load(int64_t idTipo) override;
  // The type's columns, then the settings from the same row.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Insert (next id, user) or update, then the settings of a type that issues slips. Marked for deletion:
  // the row of the company and id.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRecDocumentoTipo"; }
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  std::unique_ptr<TCobrancaBancaria> cobranca_;
};

}  // namespace vexa
