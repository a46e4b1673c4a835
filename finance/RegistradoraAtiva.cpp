/*
 * Keeps the session's active register and its current cash period up to date. Initialize creates
 * the period record and subscribes to the cross-process bus and to the in-process events; the
 * destructor undoes only what Initialize did. Every read or replacement of the period goes through
 * periodoLock_. Replacements are first built on a separate record, then copied in by SetPeriodo.
 * Period changes reach OnPeriodoAtualizado through PeriodoNotificado or RecarregarPeriodo.
 */
#include "finance/RegistradoraAtiva.h"

#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Notifier.h"

#include <atomic>

namespace vexa {

namespace {

// Only a pointer is stored; ownership stays with whoever sets it.
std::atomic<TRegistradoraAtiva*> registradoraSessao{nullptr};

bool ParametroLigado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

}  // namespace

TRegistradoraAtiva* RegistradoraAtivaSessao() {
  return registradoraSessao.load();
}

void SetRegistradoraAtivaSessao(TRegistradoraAtiva* registradora) {
  registradoraSessao.store(registradora);
}

void TRegistradoraAtiva::Initialize() {
  TRegistradora::Initialize();
  periodo_ = zyl::NewRecord<TPeriodoFinanceiro>();
  // The handler captures this, so it belongs to this register; SetPeriodo keeps it across copies.
  periodo_->OnChange = [this](zyl::TActiveRecord& periodo) { PeriodoNotificado(periodo); };
  barramento_ = zyl::FirebirdEventBus();
  if (barramento_) barramento_->Subscribe(kEventoPeriodoAtualizado, this, &TRegistradoraAtiva::EventoPeriodoAtualizado);
  zyl::GetEventBus().Subscribe<TInterfacePrincipalInicializada, TEventoFechamentoPeriodo>(*this);
  inscrito_ = true;
}

TRegistradoraAtiva::~TRegistradoraAtiva() {
  // A register that was never initialised subscribed to nothing, so there is nothing to undo.
  if (!inscrito_) return;
  zyl::GetEventBus().Unsubscribe(*this);
  // The bus may have gone with the database manager already.
  if (barramento_ && barramento_ == zyl::FirebirdEventBus())
    barramento_->Unsubscribe(kEventoPeriodoAtualizado, this, &TRegistradoraAtiva::EventoPeriodoAtualizado);
}

int32_t TRegistradoraAtiva::GetIdPeriodo() const {
  std::lock_guard<std::mutex> guard(periodoLock_);
  return periodo_ ? periodo_->IdPeriodo : 0;
}

zyl::TDateTime TRegistradoraAtiva::GetDataAbertura() const {
  std::lock_guard<std::mutex> guard(periodoLock_);
  return periodo_ ? periodo_->Abertura.Data : zyl::TDateTime();
}

void TRegistradoraAtiva::CopiarPeriodo(TPeriodoFinanceiro& destino) const {
  std::lock_guard<std::mutex> guard(periodoLock_);
  // Dereferences periodo_ without a check, so Initialize must have run first; SetPeriodo has the
  // same precondition.
  destino.CopiarDe(*periodo_);
}

void TRegistradoraAtiva::SetPeriodo(const TPeriodoFinanceiro& periodo) {
  std::lock_guard<std::mutex> guard(periodoLock_);
  // The copy brings the source's change handler; this register keeps listening to its own period.
  auto handler = periodo_->OnChange;
  periodo_->CopiarDe(periodo);
  periodo_->OnChange = std::move(handler);
}

void TRegistradoraAtiva::CarregarRegistradoraPadrao() {
  if (ParametroLigado(zyl::TParametroEnum::RegCentralizada)) return;
  const int32_t padrao = zyl::Parametro(zyl::TParametroEnum::RegRegistradoraPadrao)->AsInteger();
  // Zero or a negative value means no default register is configured.
  if (padrao <= 0) throw ErroRegistradora("Registradora padrão não definida nos parâmetros");
  try {
    Load(padrao);
  } catch (const std::exception&) {
    // Any load failure becomes ErroRegistradora, the kind Handle catches and turns into a notice.
    throw ErroRegistradora("Registradora não localizada ou sem usuário exclusivo no cadastro");
  }
  if (ParametroLigado(zyl::TParametroEnum::RegPeriodoSeleciona)) SelecionarPeriodoDoDia();
}

void TRegistradoraAtiva::SelecionarPeriodoDoDia() {
  // The period is looked up and opened apart, then taken in one step under the lock.
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  if (periodo->LocalizarPeriodoDoDia(IdRegistradora)) {
    SetPeriodo(*periodo);
    return;
  }
  if (!ParametroLigado(zyl::TParametroEnum::RegPeriodoAbre)) return;
  periodo->SetIdRegistradora(IdRegistradora);
  // A register with an exclusive user opens the period under its default user; otherwise the
  // session's user opens it.
  periodo->IdUsuarioPeriodo = UsuarioExclusivo ? IdUsuarioPadrao : zyl::IdUsuarioSessao();
  if (!periodo->Abrir(0, zyl::TDateTime())) throw zyl::ZylException(periodo->GetErrors().GetText());
  SetPeriodo(*periodo);
  // Called after SetPeriodo, so GetIdPeriodo already returns the new id, the comparison in
  // PeriodoNotificado holds, and OnPeriodoAtualizado is told.
  PeriodoNotificado(*periodo);
}

void TRegistradoraAtiva::Handle(zyl::TEvent& event) {
  if (event.EventClass().InheritsFrom(zyl::EventClassOf<TInterfacePrincipalInicializada>())) {
    // The ADMINISTRADOR login gets no default register.
    if (zyl::LoginUsuarioSessao() == "ADMINISTRADOR") return;
    try {
      CarregarRegistradoraPadrao();
    } catch (const ErroRegistradora& e) {
      zyl::Notificar("Registradora", e.what());
    }
  } else if (event.EventClass().InheritsFrom(zyl::EventClassOf<TEventoFechamentoPeriodo>())) {
    const auto& fechamento = static_cast<const TEventoFechamentoPeriodo&>(event);
    if (fechamento.Periodo) PeriodoFechado(fechamento.Periodo->IdPeriodo);
  }
}

void TRegistradoraAtiva::EventoPeriodoAtualizado(const std::string& nome) {
  if (nome != kEventoPeriodoAtualizado) return;
  const int32_t id = GetIdPeriodo();
  // With no current period there is nothing to reload.
  if (id == 0) return;
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  periodo->Load(id);
  SetPeriodo(*periodo);
}

void TRegistradoraAtiva::PeriodoNotificado(zyl::TActiveRecord& periodo) {
  const auto* financeiro = dynamic_cast<const TPeriodoFinanceiro*>(&periodo);
  if (financeiro && financeiro->IdPeriodo == GetIdPeriodo()) Notificar();
}

void TRegistradoraAtiva::PeriodoFechado(int32_t idPeriodo) {
  if (idPeriodo == GetIdPeriodo()) RecarregarPeriodo();
}

void TRegistradoraAtiva::RecarregarPeriodo() {
  std::unique_ptr<TPeriodoFinanceiro> periodo = zyl::NewRecord<TPeriodoFinanceiro>();
  periodo->Load(GetIdPeriodo());
  SetPeriodo(*periodo);
  // Here the listener receives the reloaded period record, whereas Notificar passes the register
  // itself.
  if (OnPeriodoAtualizado) OnPeriodoAtualizado(*periodo);
}

void TRegistradoraAtiva::Notificar() {
  if (OnPeriodoAtualizado) OnPeriodoAtualizado(*this);
}

}  // namespace vexa
