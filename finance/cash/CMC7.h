#pragma once

// The magnetic line printed at the foot of a Brazilian cheque (CMC7): three groups of 8, 10 and 12 digits,
// bank (3), branch (4) and a check digit; clearing house (3), cheque number (6) and type; a check digit,
// account (10) and a check digit. Readers give it with or without the separators "<", ">" and ":".

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

struct TCamposCMC7 {
  std::string Banco;
  std::string Agencia;
  std::string Comp;
  std::string Numero;
  std::string Conta;
};

// The fields of the line; nothing when, without its separators and blanks, it is not 30 digits.
std::optional<TCamposCMC7> LerCMC7(std::string_view linha);

}  // namespace vexa
