/*
 * Drops the separators and blanks from a CMC7 line, rejects any other character, and cuts the 30
 * digits into fields at fixed offsets, skipping the check digits and the type digit.
 */
#include "finance/cash/CMC7.h"

#include <cctype>

namespace vexa {

std::optional<TCamposCMC7> LerCMC7(std::string_view linha) {
  std::string digitos;
  for (char c : linha) {
    if (std::isdigit(static_cast<unsigned char>(c)))
      digitos += c;
    else if (c != '<' && c != '>' && c != ':' && c != ' ')
      return std::nullopt;
  }
  if (digitos.size() != 30) return std::nullopt;
  TCamposCMC7 campos;
  campos.Banco = digitos.substr(0, 3);
  campos.Agencia = digitos.substr(3, 4);
  campos.Comp = digitos.substr(8, 3);
  campos.Numero = digitos.substr(11, 6);
  campos.Conta = digitos.substr(19, 10);
  return campos;
}

}  // namespace vexa
