/*
 * Keeps one process-wide audit writer behind a mutex: SetRegistrarAuditoria replaces it, and
 * RegistrarAuditoria copies it under the lock and calls the copy after releasing it, so a writer
 * that sets a new writer does not block on the lock.
 */
#include "orders/Auditoria.h"

#include "foundation/util/Exception.h"

#include <mutex>

namespace vexa {

namespace {

std::mutex& Trava() {
  static std::mutex trava;
  return trava;
}

TRegistrarAuditoria& Registrado() {
  static TRegistrarAuditoria registrar;
  return registrar;
}

}  // namespace

void SetRegistrarAuditoria(TRegistrarAuditoria registrar) {
  std::lock_guard<std::mutex> guarda(Trava());
  Registrado() = std::move(registrar);
}

void RegistrarAuditoria(const std::string& descricao) {
  TRegistrarAuditoria registrar;
  {
    std::lock_guard<std::mutex> guarda(Trava());
    registrar = Registrado();
  }
  // With no writer set this throws before anything is written.
  if (!registrar) throw zyl::ZylException("Serviço financeiro não registrado: auditoria (RegistrarAuditoriaFmt)");
  registrar(descricao);
}

}  // namespace vexa
