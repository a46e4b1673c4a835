#include "foundation/data/SessaoAtiva.h"

#include <mutex>

namespace zyl {

namespace {

std::mutex& SlotLock() {
  static std::mutex lock;
  return lock;
}

ISessaoAtivaPtr& Slot() {
  static ISessaoAtivaPtr slot;
  return slot;
}

}  // namespace

ISessaoAtivaPtr SessaoAtiva() {
  std::lock_guard<std::mutex> guard(SlotLock());
  return Slot();
}

void SetSessaoAtiva(ISessaoAtivaPtr sessao) {
  ISessaoAtivaPtr old;
  {
    std::lock_guard<std::mutex> guard(SlotLock());
    old = std::exchange(Slot(), std::move(sessao));
  }
  // The old session may be freed here, outside the lock.
}

int32_t IdEmpresaSessao() {
  const ISessaoAtivaPtr sessao = SessaoAtiva();
  return sessao ? sessao->IdEmpresa() : 0;
}

int32_t IdUsuarioSessao() {
  const ISessaoAtivaPtr sessao = SessaoAtiva();
  return sessao ? sessao->IdUsuario() : 0;
}

std::string LoginUsuarioSessao() {
  const ISessaoAtivaPtr sessao = SessaoAtiva();
  return sessao ? sessao->LoginUsuario() : std::string();
}

std::string NomeUsuarioSessao() {
  const ISessaoAtivaPtr sessao = SessaoAtiva();
  return sessao ? sessao->NomeUsuario() : std::string();
}

}  // namespace zyl
