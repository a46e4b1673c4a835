#pragma once

// The quotations of price indexes (TFinIndiceCotacao, one per index and day) that index-linked
// instalments are corrected by.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <string>

namespace vexa {

struct RCotacaoIndice {
  int32_t IdIndice = 0;
  zyl::TDateTime Data;
  double Valor = 0;
};

class TIndiceCotacao : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdIndice = 0;
  zyl::TDateTime Data;
  double Valor = 0;

  // The index's latest quotation on or before the date (today, by the clock, for a date not above 0); all
  // zeros when there is none.
  static RCotacaoIndice CotacaoEm(int32_t idIndice, zyl::TDateTime data);

  // ZylException "O valor da cotacao deve ser maior que zero." or "Informe a data da cotacao.".
  void Validar() const;
  // Validar, then update or insert of the index and day with the session user.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TFinIndiceCotacao"; }
};

}  // namespace vexa
