#pragma once

// The nutrition-facts table of a product (TEstProdutoInfoNutri, one row per principal product): the portion
// and the nutrients per portion. Amounts are held with four decimals.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <string>

namespace vexa {

class TInfoNutricionais : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdProduto = 0;
  zyl::Currency QtdPorcao;
  int32_t UnidadePorcao = 0;  // the column holds it as text
  zyl::Currency QtdPorcaoCaseira;
  int32_t ParteDecimalCaseira = 0;
  int32_t MedidaCaseiraUtilizada = 0;
  zyl::Currency ValorEnergetico;
  zyl::Currency Carboidratos;
  zyl::Currency Proteinas;
  zyl::Currency GordurasTotais;
  zyl::Currency GordurasSaturadas;
  zyl::Currency GorduraTrans;
  zyl::Currency Fibras;
  zyl::Currency Sodio;

  // Every amount 0, no product.
  virtual void Limpar();
  // The product's table; without a row the amounts are all 0 (the record counts as persisted either way).
  // A unit that is not a number reads as 0.
  void Load(int64_t idProduto) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // UPDATE OR INSERT by the table's key: saving twice leaves one row.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoInfoNutri"; }
  const zyl::TRecordFields& FieldTable() const override;
};

}  // namespace vexa
