#pragma once

// The cash register a session works on, with its current cash period. It keeps the period in step with the
// other programs on the same database ("EVT_PERIODO_ATUALIZADO") and with the closing of its period.
//
// Threads: the server's session keeps one for the whole process. Request threads switch its register and
// period (under the payment lock) while the main thread may reload the period on a cross-process event, so
// the period is guarded by a lock of its own and read through copies.

#include "finance/PeriodoFinanceiro.h"
#include "finance/Registradora.h"
#include "foundation/util/EventBus.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zyl {
class TFirebirdEventBus;
}

namespace vexa {

ZYL_DECLARE_EXCEPTION(ErroRegistradora, zyl::ZylException);

// The desktop program's main window is ready (never published by the server).
class TInterfacePrincipalInicializada : public zyl::TEvent {
  ZYL_EVENT_CLASS(TInterfacePrincipalInicializada, zyl::TEvent)
};

class TRegistradoraAtiva : public TRegistradora, public zyl::IEventHandler {
public:
  using TRegistradora::TRegistradora;
  // Unsubscribes from both buses.
  ~TRegistradoraAtiva() override;

  static constexpr const char* kEventoPeriodoAtualizado = "EVT_PERIODO_ATUALIZADO";

  // Told, with the active register, when its period was reloaded or reports a change.
  std::function<void(zyl::TActiveRecord&)> OnPeriodoAtualizado;

  // The register part, an empty period of the session's company opened now (status 0), and the
  // subscriptions: "EVT_PERIODO_ATUALIZADO" when the cross-process bus exists, then the in-process events
  // TInterfacePrincipalInicializada and TEventoFechamentoPeriodo.
  void Initialize() override;

  int32_t GetIdRegistradora() const { return IdRegistradora; }
  // The current period's id (0 when none) and opening moment.
  int32_t GetIdPeriodo() const;
  zyl::TDateTime GetDataAbertura() const;
  // Copies the current period into the caller's object.
  void CopiarPeriodo(TPeriodoFinanceiro& destino) const;
  // The current period becomes a copy of the given one (the caller keeps its object).
  void SetPeriodo(const TPeriodoFinanceiro& periodo);

  // The workstation's default register (parameter 330) unless registers are centralised (319); with 321 its
  // period of the day is selected. ErroRegistradora when the parameter or the register is missing.
  void CarregarRegistradoraPadrao();
  // The register's period opened today; when there is none and parameter 320 allows it, a new one opened now
  // by the session's user (or the register's exclusive user). A refused opening raises ZylException with
  // the period's reasons.
  void SelecionarPeriodoDoDia();

  // The in-process events; never marks one handled.
  void Handle(zyl::TEvent& event) override;
  // The cross-process bus's callback.
  void EventoPeriodoAtualizado(const std::string& nome);
  void PeriodoNotificado(zyl::TActiveRecord& periodo);
  void PeriodoFechado(int32_t idPeriodo);
  // Loads the current period again and tells OnPeriodoAtualizado.
  void RecarregarPeriodo();

private:
  void Notificar();

  mutable std::mutex periodoLock_;
  std::unique_ptr<TPeriodoFinanceiro> periodo_;
  zyl::TFirebirdEventBus* barramento_ = nullptr;  // the bus subscribed to, if any
  bool inscrito_ = false;
};

// The session's active register (null when there is none). The session sets it; finance code reads it.
TRegistradoraAtiva* RegistradoraAtivaSessao();
void SetRegistradoraAtivaSessao(TRegistradoraAtiva* registradora);

}  // namespace vexa
