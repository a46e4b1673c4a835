#pragma once

// A remittance occurrence of a bank slip (TCobRemessaOcorrencia): its registration (Tipo 0) or its
// cancellation (Tipo 1) waiting for the next remittance file; the remittance process, outside this program,
// fills IdRemessa when the occurrence goes out.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

inline constexpr int16_t kOcorrenciaRegistro = 0;
inline constexpr int16_t kOcorrenciaCancelamento = 1;

class TOcorrenciaRemessa : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;
  int32_t IdRemessa = 0;  // 0 (stored empty) until it goes out
  int32_t IdOcorrencia = 0;
  int16_t Tipo = kOcorrenciaRegistro;
  uint8_t Situacao = 0;
  zyl::TDateTime DataHora;
  int32_t IdBoleto = 0;

  // A new occurrence of the slip and kind, DataHora now.
  static std::unique_ptr<TOcorrenciaRemessa> Create(int32_t idBoleto, int16_t tipo);

  // The session's company.
  void Initialize() override;
  // Marked persisted; for a non-zero id the company's row when there is one.
  void Load(int64_t idOcorrencia) override;
  // The columns; DataHora from Data plus Hora.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New: the next id of the company, inserted; otherwise updated. Data and Hora are the table's.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCobRemessaOcorrencia"; }
};

}  // namespace vexa
