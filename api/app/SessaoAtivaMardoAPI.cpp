/*
 * Keeps one shared session object in a static slot, created by EnsureSession and torn down by
 * ReleaseSession. It installs that session's parameters, company and register as the process-wide
 * ones the domain code reads. A recursive lock serialises building and freeing, while a plain lock
 * guards only the slot pointer, so SessaoAtivaMardoAPI never waits for a rebuild. The request's
 * terminal name lives in a thread-local that TTerminalDaRequisicao swaps in and restores.
 */
#include "api/app/SessaoAtivaMardoAPI.h"

#include "api/app/MardoConfig.h"
#include "api/web/Request.h"
#include "catalog/taxes/ModuloTributario.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/data/ModuloSistema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/RecordLocker.h"
#include "foundation/data/Usuario.h"
#include "foundation/util/EventBus.h"
#include "foundation/util/Strings.h"
#include "orders/commissions/ModuloComissao.h"

namespace mardo {

namespace {

// Counted in bytes, which are single characters here, since only codes 32 to 126 survive the
// cleaning.
constexpr size_t kTamanhoNomeTerminal = 120;

// Empty when no TTerminalDaRequisicao is alive on this thread; nested guards chain their names
// through anterior_.
thread_local std::optional<std::string> terminalDaThread;

// Ensure session runs under this lock; Garantir takes it again when called through the interface.
std::recursive_mutex& SessaoLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Held only to read or swap the pointer, never across a build.
std::mutex& SlotLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<TSessaoAtivaMardoAPI>& Slot() {
  // A session still held at exit leaves the event bus when it is destroyed: the bus is made first, so that
  // it is destroyed after the session.
  zyl::GetEventBus();
  static std::shared_ptr<TSessaoAtivaMardoAPI> slot;
  return slot;
}

// A missing or blank header becomes "-" before cleaning.
std::string CabecalhoDispositivo(const TRequest& request, std::string_view nome) {
  return LimparNomeTerminal(zyl::IfBlank(zyl::Trim(request.Header(nome)), "-"));
}

}  // namespace

std::string LimparNomeTerminal(std::string_view text) {
  std::string limpo(text);
  // Every byte of a multi-byte UTF-8 character is also replaced, so "Café" becomes "Caf" plus two
  // blanks, then "Caf" after the trim.
  for (char& c : limpo)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
  limpo = zyl::Trim(limpo);
  if (limpo.empty()) return "-";
  return limpo.substr(0, kTamanhoNomeTerminal);
}

std::string NomeTerminalDaRequisicao(const TRequest& request) {
  const std::string terminal = CabecalhoDispositivo(request, "Device-Terminal-Name");
  // Falls back only when the cleaned terminal name is "-"; model "A1" with no serial header gives
  // "A1--".
  if (terminal != "-") return terminal;
  return CabecalhoDispositivo(request, "Device-Model") + "-" + CabecalhoDispositivo(request, "Device-Serial");
}

TTerminalDaRequisicao::TTerminalDaRequisicao(std::string nome)
    : nome_(std::move(nome)), anterior_(std::exchange(terminalDaThread, nome_)) {}

TTerminalDaRequisicao::TTerminalDaRequisicao(const TRequest& request)
    : TTerminalDaRequisicao(NomeTerminalDaRequisicao(request)) {}

TTerminalDaRequisicao::~TTerminalDaRequisicao() {
  // Restores the outer guard's name, so guards on one thread must end in reverse order.
  terminalDaThread = std::move(anterior_);
}

TSessaoAtivaMardoAPI::TSessaoAtivaMardoAPI(std::string nomeTerminal) : nomeTerminal_(std::move(nomeTerminal)) {
  // Nothing should read a previous session's company or parameters before Garantir installs new
  // ones.
  vexa::SetEmpresaAtual(nullptr);
  zyl::SetParametrosSessao(nullptr);
}

TSessaoAtivaMardoAPI::~TSessaoAtivaMardoAPI() {
  Liberar();
}

int32_t TSessaoAtivaMardoAPI::IdEmpresa() const {
  std::lock_guard<std::mutex> guard(dadosLock_);
  return idEmpresa_;
}

int32_t TSessaoAtivaMardoAPI::IdUsuario() const {
  std::lock_guard<std::mutex> guard(dadosLock_);
  return idUsuario_;
}

std::string TSessaoAtivaMardoAPI::LoginUsuario() const {
  std::lock_guard<std::mutex> guard(dadosLock_);
  return loginUsuario_;
}

std::string TSessaoAtivaMardoAPI::NomeUsuario() const {
  std::lock_guard<std::mutex> guard(dadosLock_);
  return nomeUsuario_;
}

std::string TSessaoAtivaMardoAPI::NomeTerminal() const {
  // The thread-local is the calling thread's own, so it needs no lock.
  if (terminalDaThread) return *terminalDaThread;
  std::lock_guard<std::mutex> guard(dadosLock_);
  return nomeTerminal_;
}

void TSessaoAtivaMardoAPI::SetNomeTerminal(std::string nome) {
  std::lock_guard<std::mutex> guard(dadosLock_);
  nomeTerminal_ = std::move(nome);
}

bool TSessaoAtivaMardoAPI::Construida() const {
  std::lock_guard<std::mutex> guard(dadosLock_);
  return construida_;
}

zyl::TListaAuditoria TSessaoAtivaMardoAPI::ListaAuditoria() const {
  return {{"IdUsuario", std::to_string(IdUsuario())}, {"Terminal", NomeTerminal()}};
}

void TSessaoAtivaMardoAPI::Garantir(int32_t idEmpresa, int32_t idUsuario) {
  std::lock_guard<std::recursive_mutex> sessao(SessaoLock());
  // modulos_ is not among the members checked here.
  if (Construida() && IdEmpresa() == idEmpresa && usuario_ && parametros_ && empresa_ && registradora_ && locker_)
    return;

  Liberar();

  std::unique_ptr<zyl::TUsuario> usuario = zyl::TUsuario::Localizar(idUsuario);
  // An unknown user id still yields a usable session, under a user created by that name.
  if (!usuario) usuario = zyl::TUsuario::CreateComNome("MARDOAPI");
  {
    std::lock_guard<std::mutex> guard(dadosLock_);
    idUsuario_ = usuario->IdUsuario;
    loginUsuario_ = usuario->Usuario;
    nomeUsuario_ = usuario->Nome;
    idEmpresa_ = idEmpresa;  // records created from here on belong to the company being built
  }
  usuario_ = std::move(usuario);

  parametros_ = std::make_shared<zyl::TParametros>(idEmpresa, usuario_->IdUsuario);
  // Each member becomes the process-wide one as soon as it exists.
  zyl::SetParametrosSessao(parametros_);

  empresa_ = vexa::TEmpresa::ObterPorCodigo(idEmpresa);
  vexa::SetEmpresaAtual(empresa_);

  parametros_->GetParametro(zyl::TParametroEnum::GerIdCidadePadrao)->SetValor(empresa_->GetIdCidade());
  // The interest rules of receivables follow the session's company (and no other company loaded later).
  parametros_->GetParametro(zyl::TParametroEnum::GerJurosTipo)->SetValor(empresa_->JurosTipo);
  parametros_->GetParametro(zyl::TParametroEnum::GerJurosCarencia)->SetValor(empresa_->JurosAPartir);
  parametros_->GetParametro(zyl::TParametroEnum::GerJuros)->SetValor(empresa_->JurosJuros);
  parametros_->GetParametro(zyl::TParametroEnum::GerMulta)->SetValor(empresa_->JurosMulta);

  registradora_ = zyl::NewRecord<vexa::TRegistradoraAtiva>();
  vexa::SetRegistradoraAtivaSessao(registradora_.get());

  locker_ = std::make_unique<zyl::TDummyRecordLocker>();

  modulos_ = std::make_unique<zyl::TModulosSistema>();
  modulos_->Add(zyl::CriarModulo<vexa::TModuloComissao>());
  // A normal-regime company's notes need the ICMS rates of its groups from the first request on; the
  // simplified regime's notes do without the tax tables.
  if (empresa_->GetCRT() == nfe::TRegimeTributario::crtRegimeNormal)
    modulos_->Add(zyl::CriarModulo<vexa::TModuloTributario>());
  modulos_->Iniciar();

  std::lock_guard<std::mutex> guard(dadosLock_);
  // Set only after every step returns; an exception leaves it false, and the next Garantir starts
  // over with Liberar.
  construida_ = true;
}

vexa::TRegistradoraAtiva& TSessaoAtivaMardoAPI::GarantirRegistradora() {
  std::lock_guard<std::recursive_mutex> sessao(SessaoLock());
  // Recreated after a Liberar, and reinstalled on each call, so the returned register is the
  // process-wide one.
  if (!registradora_) registradora_ = zyl::NewRecord<vexa::TRegistradoraAtiva>();
  vexa::SetRegistradoraAtivaSessao(registradora_.get());
  return *registradora_;
}

void TSessaoAtivaMardoAPI::Liberar() {
  {
    std::lock_guard<std::mutex> guard(dadosLock_);
    // Cleared first, so Construida reports false while the members are being torn down.
    construida_ = false;
  }
  // Freed roughly in the reverse of the order Garantir builds them.
  modulos_.reset();
  locker_.reset();
  // Clears the global only while it still points at this session's object, leaving any other one
  // installed meanwhile.
  if (registradora_ && vexa::RegistradoraAtivaSessao() == registradora_.get())
    vexa::SetRegistradoraAtivaSessao(nullptr);
  registradora_.reset();
  if (empresa_ && vexa::EmpresaAtual() == empresa_) vexa::SetEmpresaAtual(nullptr);
  empresa_.reset();
  if (parametros_ && zyl::ParametrosSessao() == parametros_) zyl::SetParametrosSessao(nullptr);
  parametros_.reset();
  usuario_.reset();
  std::lock_guard<std::mutex> guard(dadosLock_);
  idEmpresa_ = 0;
  idUsuario_ = 0;
  loginUsuario_.clear();
  nomeUsuario_.clear();
}

void EnsureSession(int32_t idUsuario, const std::string& nomeTerminal) {
  std::lock_guard<std::recursive_mutex> sessao(SessaoLock());
  std::shared_ptr<TSessaoAtivaMardoAPI> atual = SessaoAtivaMardoAPI();
  if (!atual) {
    atual = std::make_shared<TSessaoAtivaMardoAPI>(nomeTerminal);
    {
      std::lock_guard<std::mutex> guard(SlotLock());
      // Published before Garantir runs, so a failed build leaves the session in the slot for the
      // next call to retry.
      Slot() = atual;
    }
    zyl::SetSessaoAtiva(atual);
  } else {
    atual->SetNomeTerminal(nomeTerminal);
  }
  // Company 1 when no configuration has been set.
  atual->Garantir(Config() ? Config()->idEmpresa() : 1, idUsuario);
}

std::shared_ptr<TSessaoAtivaMardoAPI> SessaoAtivaMardoAPI() {
  std::lock_guard<std::mutex> guard(SlotLock());
  return Slot();
}

void ReleaseSession() {
  std::lock_guard<std::recursive_mutex> sessao(SessaoLock());
  std::shared_ptr<TSessaoAtivaMardoAPI> atual;
  {
    std::lock_guard<std::mutex> guard(SlotLock());
    // Taken out under the slot lock, so concurrent readers see either the session or null.
    atual = std::move(Slot());
  }
  zyl::SetSessaoAtiva(nullptr);
  if (!atual) return;
  // Freed here even when someone still holds the object: its records must go before the pool.
  atual->Liberar();
}

}  // namespace mardo
