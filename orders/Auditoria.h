#pragma once

// The audit trail as orders reach it: finance writes the line (TServicosFinanceiros::RegistrarAuditoria);
// orders only hand over the text.

#include "foundation/util/Format.h"
#include "orders/ServicosFinanceiros.h"

#include <string_view>

namespace vexa {

// The formatted text as one audit line; no writer registered raises the registry's ZylException.
template <typename... Args>
void RegistrarAuditoriaFmt(std::string_view formato, const Args&... args) {
  ServicoFinanceiro(ServicosFinanceiros().RegistrarAuditoria, "RegistrarAuditoria")(zyl::Format(formato, args...));
}

}  // namespace vexa
