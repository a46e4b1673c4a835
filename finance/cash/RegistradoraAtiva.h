#pragma once

// The cash register a session works on, with its current cash period. It keeps the period in step with the
// other programs on the same database ("EVT_PERIODO_ATUALIZADO") and with the closing of its period.
//
// Threads: the server's session keeps one for the whole process. Request threads switch its register and
// period (under the payment lock) while the main thread may reload the period on a cross-process event, so
// the period is guarded by a lock of its own and read through copies.

#include "finance/cash/Gaveta.h"
#include "finance/cash/PeriodoFinanceiro.h"
#include "finance/cash/Registradora.h"
#include "foundation/util/EventBus.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zyl {
class TFirebirdEventBus;
}

namespace vexa {

class TPedido;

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

  // How the drawer is reached after a sale (tests give their own port); the defaults when unset.
  std::function<TOpcoesGaveta()> OpcoesGaveta;

  // Told, with the active register, when its period was reloaded or reports a change.
  std::function<void(zyl::TActiveRecord&)> OnPeriodoAtualizado;

  // The register part, an empty period of the session's company opened now (status 0), and the
  // subscriptions: "EVT_PERIODO_ATUALIZADO" when the cross-process bus exists, then the in-process events
  // TInterfacePrincipalInicializada, TEventoFechamentoPeriodo and TEventoRegistroCancelado.
  void Initialize() override;

  int32_t GetIdRegistradora() const { return IdRegistradora; }
  // The current period's id (0 when none) and opening moment.
  int32_t GetIdPeriodo() const;
  zyl::TDateTime GetDataAbertura() const;
  // Copies the current period into the caller's object.
  void CopiarPeriodo(TPeriodoFinanceiro& destino) const;
  // The current period becomes a copy of the given one (the caller keeps its object).
  void SetPeriodo(const TPeriodoFinanceiro& periodo);

  // Registers the order in the current period, all under one copy of it: its financial record is written
  // under a new register entry (or added to the order's entry of an earlier partial payment), and the order
  // becomes registered once the entry covers its net total to within a cent. Then the cash drawer (parameter
  // 322) and TEventoPedidoRegistrado, handled before this returns. An order already registered is ignored;
  // one without finance (parameter 110 off) only takes status 3; an order whose PIX charge awaits payment
  // goes to status 1 with its payments written to it. ErroRegistradora for a conditional sale, a status
  // other than 2, or the order's own refusal.
  void RegistrarPedido(TPedido& pedido);

  // The workstation's default register (parameter 330) unless registers are centralised (319); with 321 its
  // period of the day is selected. ErroRegistradora when the parameter or the register is missing.
  void CarregarRegistradoraPadrao();
  // The register's period opened today, unless it is closed; when there is none (or it is closed) and
  // parameter 320 allows it, a new one opened now by the session's user (or the register's exclusive user),
  // else the current period stays. A refused opening raises ZylException with the period's reasons.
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
  // False: nothing more to write (see RegistrarPedido).
  bool VerificarRegistroPedido(TPedido& pedido);
  void GravarRegistroPedido(TPedido& pedido, const TPeriodoFinanceiro& periodo);
  // A withdrawal or supply whose entry was cancelled is reversed; other entries are left alone.
  void RegistroCancelado(int32_t empresa, int32_t idRegistro);

  mutable std::mutex periodoLock_;
  std::unique_ptr<TPeriodoFinanceiro> periodo_;
  zyl::TFirebirdEventBus* barramento_ = nullptr;  // the bus subscribed to, if any
  bool inscrito_ = false;
};

// The session's active register (null when there is none). The session sets it; finance code reads it.
TRegistradoraAtiva* RegistradoraAtivaSessao();
void SetRegistradoraAtivaSessao(TRegistradoraAtiva* registradora);

}  // namespace vexa
