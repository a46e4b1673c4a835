#include "platform/nfe/Codes.h"

#include <charconv>

namespace nfe {

void ThrowInvalidText(std::string_view typeName, std::string_view text) {
  throw ConversionError("Valor string inválido para " + std::string(typeName) + ": " + std::string(text));
}

std::string CodigoCRT(TRegimeTributario crt) {
  return ToText(crt);
}

TRegimeTributario CRTDoCodigo(const std::string& codigo) {
  size_t first = codigo.find_first_not_of(" \t\r\n");
  size_t last = codigo.find_last_not_of(" \t\r\n");
  int code = 0;
  if (first != std::string::npos) {
    auto [end, error] = std::from_chars(codigo.data() + first, codigo.data() + last + 1, code);
    if (error != std::errc() || end != codigo.data() + last + 1) code = 0;
  }
  if (code < 1 || code > 4) return TRegimeTributario::crtSimplesNacional;
  return static_cast<TRegimeTributario>(code - 1);
}

}  // namespace nfe
