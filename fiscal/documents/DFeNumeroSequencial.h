#pragma once

// The document numbers (nNF): one database generator per issuer, environment, model and series, whose value
// is the last number handed out. Numbers are drawn outside the document's transaction, as generators are,
// so a document that is never committed leaves its number unused.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <string>

namespace vexa {

class TDFeNumeroSequencial : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  uint8_t Ambiente = 0;  // 0 production, 1 homologation
  int32_t Modelo = 55;
  int32_t Serie = 1;
  int32_t Numero = 0;

  // "TNFENota_001" + environment code + "_65_" + "001" + "_GEN".
  static std::string NomeGerador(int32_t empresa, uint8_t ambiente, int32_t modelo, int32_t serie);
  // The next number of the combination. A combination's first number continues after the highest stored
  // nNF (1 when none); that first use is serialised, so two first documents never share a number.
  static int32_t Proximo(int32_t empresa, uint8_t ambiente, int32_t serie, int32_t modelo);
  // MAX(nNF) + 1 of the stored documents of the combination; 1 when none.
  static int32_t MaiorNumero(int32_t empresa, uint8_t ambiente, int32_t modelo, int32_t serie);

  // Sets the generator to Numero (creating it), so the next number is Numero + 1.
  bool Save() override;
  // Drops the generator; the next number continues after the stored documents again.
  void Delete() override;
  std::string TableName() const override { return "TNFeNota"; }
};

}  // namespace vexa
