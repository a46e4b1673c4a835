#include "api/app/TextoLog.h"

#include "foundation/util/Utf8.h"

namespace mardo {

std::string LimparTextoLog(std::string_view texto, std::size_t limite) {
  // Counted in characters, so a cut never splits one.
  const bool longo = zyl::Utf8Length(texto) > limite;
  std::string limpo(longo ? zyl::Utf8Left(texto, limite) : texto);
  for (char& c : limpo) {
    if (c == '\r' || c == '\n') {
      c = ' ';
    } else if (c == '"') {
      c = '\'';
    }
  }
  if (longo) limpo += "...";
  return limpo;
}

}  // namespace mardo
