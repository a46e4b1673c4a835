#pragma once

// The audit trail's writer: one line of TGerAuditoria per accountable operation, stamped with the session's
// user, terminal and company and the program's version. Values travel bound, so no name or text can change
// the statement; a double quote in the text is stored as a single quote, as the desktop programs store it.

#include <string>

namespace vexa {

class TGerAuditoria {
public:
  // Writes the line on the calling thread's connection, inside the caller's transaction.
  static void RegistrarAuditoria(const std::string& descricao);
};

}  // namespace vexa
