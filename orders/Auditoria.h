#pragma once

// The audit trail (TGerAuditoria) as orders reach it: finance writes the line and registers the writer at
// start-up; orders only hand over the text.

#include "foundation/util/Format.h"

#include <functional>
#include <string>

namespace vexa {

// Writes one audit line with the current user, terminal, version and company.
using TRegistrarAuditoria = std::function<void(const std::string& descricao)>;

// Installs the writer; an empty one removes it. Safe from any thread.
void SetRegistrarAuditoria(TRegistrarAuditoria registrar);
// The installed writer's line; none installed raises ZylException naming the service.
void RegistrarAuditoria(const std::string& descricao);

template <typename... Args>
void RegistrarAuditoriaFmt(std::string_view formato, const Args&... args) {
  RegistrarAuditoria(zyl::Format(formato, args...));
}

}  // namespace vexa
