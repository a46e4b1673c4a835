#pragma once

// The NCM register (TEstNcm): per code and IPI exception, the description, the default ICMS group, the
// approximate tax-burden rates with their validity, and the IPI classification of the TIPI table.
//
// Copies follow saves: every save publishes TNcmAtualizado, and the NCM held by a document item
// (TNcmItemNota) copies a saved NCM whose digits equal its own code. Records belong to the thread that
// created them, so only items created on the saving thread follow; items of other threads keep their copy.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/EventBus.h"
#include "platform/nfe/Codes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// IPI situation and rate of an NCM (table TIPI, key NCM).
class TIPI : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string NCM;
  nfe::TCSTIpi CST = nfe::TCSTIpi::ipi00;
  double Aliquota = 0;

  // NCM, CST (its trimmed code text; empty or unknown keeps the default) and Aliquota.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New or loaded: update-or-insert of the row of its NCM, the CST as its code text.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TIPI"; }
  const zyl::TRecordFields& FieldTable() const override;
};

class TNCM : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  std::string Codigo;  // 8 digits, possibly typed with dots
  std::string Descricao;
  int32_t Excecao = 0;  // exception number of the IPI table, 0 when none
  zyl::TDateTime VigenciaInicio;
  zyl::TDateTime VigenciaFim;
  float AliqMunicipal = 0;
  float AliqEstadual = 0;
  float AliqNacional = 0;       // federal, national goods
  float AliqInternacional = 0;  // federal, imported goods
  int32_t IdGrupoICMS = 0;
  std::unique_ptr<TIPI> IPI;
  bool CalculaFCPST = false;
  uint8_t BeneficioFiscal = 0;
  bool Customizado = false;

  // Creates the IPI classification.
  void Initialize() override;
  // Not supported: raises ZylException "Utilize o método TNCM.CarregaPorCodigo !".
  void Load(int64_t id) override;
  // The NCM of that code and exception with its IPI row (an empty IPI without one); false, leaving the
  // record as it was, when there is no such NCM.
  bool CarregaPorCodigo(const std::string& codigo, int32_t excecao);
  // A new record of that NCM, or null when there is none.
  static std::unique_ptr<TNCM> BuscarPorCodigo(const std::string& codigo, int32_t excecao);
  // Every column and the IPI row of an NCM read by CarregaPorCodigo.
  void CopiarLeitura(const TNCM& lido);
  // Inside a TLeiturasCadastro scope, reads the NCMs of those codes without exception together and keeps each
  // (a code not found as not found), so that their loads read nothing; outside one, nothing.
  static void Antecipar(const std::vector<std::string>& codigos);
  // Update-or-insert by code and exception, noting the current user's id, then TNcmAtualizado. The IPI
  // row is not written.
  bool Save() override;
  // Reloads its own code and exception, then clears Modified.
  TActiveRecord& Refresh() override;
  void SetCodigo(const std::string& codigo);
  // The code's digits, at most 8.
  std::string CodigoSomenteDigitos() const;
  // Same code text.
  bool Equals(const TActiveRecord& other) const override;
  std::string ToString() const override;
  std::string TableName() const override { return "TEstNcm"; }
  zyl::TPrimaryKey GetPrimaryKey() const override;
  // The columns of the statement CarregaPorCodigo runs.
  const zyl::TRecordFields& FieldTable() const override;
  // From another NCM: code, description, exception, ICMS group, FCP flag, benefit and the four rates (not
  // the validity, Customizado or the IPI).
  void Assign(const TActiveRecord& source) override;
};

// Published after an NCM was saved; carries it.
class TNcmAtualizado : public zyl::TEvent {
  ZYL_EVENT_CLASS(TNcmAtualizado, zyl::TEvent)
public:
  explicit TNcmAtualizado(const TNCM& ncm) : NCM(&ncm) {}
  const TNCM* NCM;
};

// The NCM of a document item, with the item's NCM status; it follows saves of its code (see above).
class TNcmItemNota : public TNCM, public zyl::IEventHandler {
public:
  using TNCM::TNCM;
  ~TNcmItemNota() override;

  uint8_t Status = 0;

  // Subscribes to TNcmAtualizado.
  void Initialize() override;
  // A saved NCM whose digits equal this code is copied in (the status stays); the event is not handled.
  void Handle(zyl::TEvent& event) override;
  void AtribuirNCM(const TNCM& ncm, uint8_t status);
  // Loads that NCM (an empty one when not found) and copies it in with the status.
  void CarregarNCM(const std::string& codigo, int32_t excecao, uint8_t status);
};

// "21069090" -> "2106.90.90"; a 6-digit code stops after the first dot group.
std::string FormatarNCM(const std::string& codigo);
// The code is in the register.
bool ExisteNCM(const std::string& codigo);
// Pharmaceutical headings 3001 to 3006: such items require batch data.
bool NCMEhMedicamento(const std::string& codigo);

}  // namespace vexa
