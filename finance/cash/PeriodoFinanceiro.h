#pragma once

// A cash period (TRegPeriodo): one working session of a cash register, opened for a day by a user and
// later closed by the desktop programs with its counted amounts.

#include "finance/cash/Registradora.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/EventBus.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

ZYL_DECLARE_EXCEPTION(EPeriodoNaoEncontrado, zyl::ZylException);

// Opening or closing of a period: the moment, the user and that user's name.
struct TInfoPeriodo {
  zyl::TDateTime Data;
  int32_t IdUsuario = 0;
  std::string NomeUsuario;
};

class TPeriodoFinanceiro;

// A period was closed (published by the desktop programs' closing).
class TEventoFechamentoPeriodo : public zyl::TEvent {
  ZYL_EVENT_CLASS(TEventoFechamentoPeriodo, zyl::TEvent)
public:
  explicit TEventoFechamentoPeriodo(const TPeriodoFinanceiro& periodo) : Periodo(&periodo) {}
  const TPeriodoFinanceiro* Periodo;
};

class TPeriodoFinanceiro : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  static constexpr uint8_t StatusNovo = 0;
  static constexpr uint8_t StatusAberto = 1;
  static constexpr uint8_t StatusFechado = 2;
  static constexpr uint8_t StatusReaberto = 4;

  int32_t Empresa = 0;
  int32_t IdPeriodo = 0;
  std::string IdPeriodoPDV;
  int32_t IdRegistradora = 0;
  int32_t IdAtendente = 0;
  uint8_t Status = StatusNovo;
  TInfoPeriodo Abertura;
  TInfoPeriodo Fechamento;
  int32_t IdUsuarioPeriodo = 0;
  zyl::Currency DinheiroInicial;
  zyl::Currency DinheiroApurado;
  zyl::Currency DinheiroExistente;
  zyl::Currency DinheiroProximoDia;
  zyl::Currency ChequeApurado;
  zyl::Currency ChequeInformado;

  // The session's company, status 0, opening moment now.
  void Initialize() override;
  // Id 0 clears IdPeriodo and IdPeriodoPDV only; otherwise the company's period of that id, or
  // EPeriodoNaoEncontrado "Período <id> não encontrado!". Runs on the calling thread's connection.
  void Load(int64_t idPeriodo) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Load by its own id.
  void Recarregar();
  // The register's period opened today, whatever its status; loaded when found.
  bool LocalizarPeriodoDoDia(int32_t idRegistradora);
  // The company's register's latest period of status 1 or 4, read and loaded in one statement; false
  // when it has none.
  bool LocalizarUltimoAberto(int32_t empresa, int32_t idRegistradora);

  // The period belongs to that register; an owned register already created takes the company and id
  // (without reloading).
  void SetIdRegistradora(int32_t idRegistradora);
  // The register of the period, created on first use and loaded again when its id differs.
  TRegistradora& GetRegistradora();

  // Status 1 or 4.
  bool EstaAberto() const { return Status == StatusAberto || Status == StatusReaberto; }

  // Opens a new period at `data` (0: now) by `idUsuario` (0: the session's user). False, with the reasons in
  // the error list and nothing written, when the opening is refused.
  bool Abrir(int32_t idUsuario = 0, zyl::TDateTime data = zyl::TDateTime());

  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRegPeriodo"; }
  // Copies every field, both opening and closing, the counted amounts, the register and the change handler.
  void Assign(const zyl::TActiveRecord& source) override;
  void CopiarDe(const TPeriodoFinanceiro& source);

private:
  bool ValidarAbertura();
  void Inserir();

  std::unique_ptr<TRegistradora> registradora_;
};

}  // namespace vexa
