/*
 * Builds the unit and weight value records: a unit is cut at its first blank and kept whole when
 * it has none, and a unit can be filled part by part from a default.
 */
#include "catalog/products/UnidadeMedida.h"

namespace vexa {

TUndMedidaRec CriarUndMedidaRec(std::string_view texto, double quantidade) {
  return {std::string(texto.substr(0, texto.find(' '))), quantidade};
}

TUndMedidaRec UndMedidaOuPadrao(const TUndMedidaRec& registro, const TUndMedidaRec& padrao) {
  return {registro.Unidade.empty() ? padrao.Unidade : registro.Unidade,
          registro.Quantidade == 0 ? padrao.Quantidade : registro.Quantidade};
}

TPesoRec CriarPesoRec(double pesoBruto, double pesoLiquido) {
  return {pesoBruto, pesoLiquido};
}

}  // namespace vexa
