#pragma once

// An economic activity (TGerCNAE): the MVA, reduction and rate of the ICMS substitution of items sold to
// a recipient with that activity.

#include "foundation/data/ActiveRecord.h"

#include <string>

namespace vexa {

class TCNAE : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string CNAE;
  std::string Descricao;
  double MVA = 0;
  double Reducao = 0;
  double Aliquota = 0;

  // Reads the activity unless it already holds that code. A code without a row raises ERecordNotFound
  // "CNAE <code> não cadastrado !!!" when deveExistir is set, and leaves the record as it was otherwise.
  void CarregarPorCodigo(const std::string& codigo, bool deveExistir);

  // New: insert; loaded: update of the row it was loaded from; marked for deletion: delete.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TGerCNAE"; }
  const zyl::TRecordFields& FieldTable() const override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;

  // The code the record was loaded with: the key of its update and delete.
  const std::string& CodigoCarregado() const { return codigoCarregado_; }

private:
  std::string codigoCarregado_;
};

}  // namespace vexa
