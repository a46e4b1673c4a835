#pragma once

// The process-wide session of the server: built once, at start-up, for ERP user 1 and the configured
// company, with the system parameters, the company, the active cash register, the record locker and the
// system modules. Later logins and JSON requests only bring the terminal name of their device.
//
// The terminal name is per request: a request handler holds a TTerminalDaRequisicao for the request, and
// every record created on its thread reads that device's name through the session. Work outside a request
// sees the last name a request brought (a copy taken under the session's lock).

#include "foundation/data/SessaoAtiva.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zyl {
class TUsuario;
class TParametros;
class TModulosSistema;
class TAbstractRecordLocker;
}  // namespace zyl

namespace vexa {
class TEmpresa;
class TRegistradoraAtiva;
}  // namespace vexa

namespace mardo {

class TRequest;

// Every character outside the codes 32 to 126 a blank, trimmed, "-" when nothing is left, at most 120
// characters.
std::string LimparNomeTerminal(std::string_view text);
// The cleaned "Device-Terminal-Name"; when that is "-", the cleaned "Device-Model", "-" and the cleaned
// "Device-Serial" (three missing headers give "---").
std::string NomeTerminalDaRequisicao(const TRequest& request);

// The terminal name the calling thread's work reports while this object lives (the previous one is put
// back afterwards).
class TTerminalDaRequisicao {
public:
  explicit TTerminalDaRequisicao(std::string nome);
  explicit TTerminalDaRequisicao(const TRequest& request);
  ~TTerminalDaRequisicao();
  TTerminalDaRequisicao(const TTerminalDaRequisicao&) = delete;
  TTerminalDaRequisicao& operator=(const TTerminalDaRequisicao&) = delete;

  const std::string& Nome() const { return nome_; }

private:
  std::string nome_;
  std::optional<std::string> anterior_;
};

class TSessaoAtivaMardoAPI : public zyl::ISessaoAtiva {
public:
  // The session of that terminal; the current company, user and parameters are cleared.
  explicit TSessaoAtivaMardoAPI(std::string nomeTerminal);
  // Releases the members.
  ~TSessaoAtivaMardoAPI() override;
  TSessaoAtivaMardoAPI(const TSessaoAtivaMardoAPI&) = delete;
  TSessaoAtivaMardoAPI& operator=(const TSessaoAtivaMardoAPI&) = delete;

  int32_t IdEmpresa() const override;
  int32_t IdUsuario() const override;
  std::string LoginUsuario() const override;
  std::string NomeUsuario() const override;
  // The calling thread's request terminal, else the last one a request brought.
  std::string NomeTerminal() const override;
  std::string NomeEstacao() const override { return NomeTerminal(); }
  std::string TextoAdicional() const override { return {}; }
  zyl::TListaAuditoria ListaAuditoria() const override;
  // Builds the members when the session was never built, was built for another company, or misses one of
  // them. The user id is not compared: the session keeps its first user. Runs under the session's lock.
  void Garantir(int32_t idEmpresa, int32_t idUsuario) override;

  void SetNomeTerminal(std::string nome);
  bool Construida() const;

  // Frees the members; the session is built again by the next Garantir.
  void Liberar();

  // The members (null before the session is built). The objects stay until the session is rebuilt or freed.
  zyl::TUsuario* Usuario() const { return usuario_.get(); }
  zyl::TParametros* Parametros() const { return parametros_.get(); }
  vexa::TEmpresa* Empresa() const { return empresa_.get(); }
  vexa::TRegistradoraAtiva* Registradora() const { return registradora_.get(); }
  // The active register, created and installed as the process-wide one when missing. Under the session's
  // lock.
  vexa::TRegistradoraAtiva& GarantirRegistradora();
  zyl::TAbstractRecordLocker* RecordLocker() const override { return locker_.get(); }
  zyl::TModulosSistema* Modulos() const { return modulos_.get(); }

private:
  mutable std::mutex dadosLock_;  // the terminal name and the user's texts
  std::string nomeTerminal_;
  std::string loginUsuario_;
  std::string nomeUsuario_;
  bool construida_ = false;
  int32_t idEmpresa_ = 0;
  int32_t idUsuario_ = 0;

  std::unique_ptr<zyl::TUsuario> usuario_;
  std::shared_ptr<zyl::TParametros> parametros_;
  std::shared_ptr<vexa::TEmpresa> empresa_;
  std::unique_ptr<vexa::TRegistradoraAtiva> registradora_;
  std::unique_ptr<zyl::TAbstractRecordLocker> locker_;
  std::unique_ptr<zyl::TModulosSistema> modulos_;
};

// Under the session's lock: creates the session with the terminal name when there is none (and installs it
// as the process-wide session), else replaces its terminal name; then Garantir with the configured company
// and the user id.
void EnsureSession(int32_t idUsuario, const std::string& nomeTerminal);
// The process-wide session, null before the first EnsureSession and after ReleaseSession.
std::shared_ptr<TSessaoAtivaMardoAPI> SessaoAtivaMardoAPI();
// Frees the session's members and drops the process-wide session. Main thread, before the pool goes.
void ReleaseSession();

}  // namespace mardo
