/*
 * Builds the small tax values and turns the regime codes into display names. Each name comes from
 * a fixed array indexed by the enum's underlying value, so any value past the array's end makes
 * at() throw std::out_of_range.
 */
#include "catalog/taxes/Tributacao.h"

#include <array>

namespace vexa {

TTributo CriarTributo(const std::string& cst, zyl::Currency aliquota) {
  return TTributo{cst, aliquota};
}

void TTributacao::Assign(const TTributacao& outra) {
  CST = outra.CST;
  Aliquota = outra.Aliquota;
  BaseCalculo = outra.BaseCalculo;
  Valor = outra.Valor;
}

std::string NomeRegTrib(nfe::TRegTrib regime) {
  static constexpr std::array<const char*, 2> kNomes = {"Regime Normal", "Simples Nacional"};
  // A negative enum value cast to size_t becomes huge, so it also throws.
  return kNomes.at(static_cast<size_t>(regime));
}

std::string NomeCRT(nfe::TRegimeTributario crt) {
  static constexpr std::array<const char*, 4> kNomes = {"Simples Nacional", "Excesso de Receita", "Regime Normal",
                                                        "MEI"};
  return kNomes.at(static_cast<size_t>(crt));
}

}  // namespace vexa
