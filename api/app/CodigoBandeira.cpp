#include "api/app/CodigoBandeira.h"

#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <string>

namespace mardo {

namespace {

struct TBandeira {
  std::string_view Nome;  // normalised
  int Codigo;
};

constexpr TBandeira kBandeiras[] = {
    {"VISA", 0},        {"MASTERCARD", 1},   {"AMERICANEXPRESS", 2}, {"SOROCRED", 3},
    {"DINERSCLUB", 4},  {"ELO", 5},          {"HIPERCARD", 6},       {"AURA", 7},
    {"CABAL", 8},       {"ALELO", 9},        {"BANESCARD", 10},      {"CALCARD", 11},
    {"CREDZ", 12},      {"DISCOVER", 13},    {"GOODCARD", 14},       {"GREENCARD", 15},
    {"HIPER", 16},      {"JCB", 17},         {"MAIS", 18},           {"MAXVAN", 19},
    {"POLICARD", 20},   {"REDECOMPRAS", 21}, {"SODEXO", 22},         {"VALECARD", 23},
    {"VEROCHEQUE", 24}, {"VR", 25},          {"TICKET", 26},         {"OUTROS", 27},
};

// The codes are the positions: a row out of place would silently move a brand.
constexpr bool CodigosEmOrdem() {
  int esperado = 0;
  for (const TBandeira& bandeira : kBandeiras)
    if (bandeira.Codigo != esperado++) return false;
  return esperado == 28;
}
static_assert(CodigosEmOrdem());

// Upper case, A-Z and 0-9 only; the bytes of an accented letter fall out with the rest.
std::string Normalizar(std::string_view texto) {
  std::string normalizado;
  for (const char c : zyl::AsciiUpperCase(std::string(texto)))
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) normalizado += c;
  return normalizado;
}

}  // namespace

int CodigoBandeira(std::string_view bandeira) {
  const std::string texto = zyl::Trim(bandeira);
  if (texto.empty()) return 0;
  int numero = 0;
  if (zyl::TryStrToInt(texto, numero)) return numero;
  const std::string nome = Normalizar(texto);
  for (const TBandeira& candidata : kBandeiras)
    if (candidata.Nome == nome) return candidata.Codigo;
  return -1;
}

}  // namespace mardo
