/*
 * Converts the incoming-invoice situation and purpose enums to and from their stored names. Each
 * enum's numeric value is the index into a fixed name table, so the table order must match the
 * declaration order.
 */
#include "fiscal/incoming/InterfacesNotaEntrada.h"

#include "foundation/util/Strings.h"

#include <array>
#include <string_view>

namespace vexa {

namespace {

// Indexed by the TSituacaoNotaEntrada value: Aberta is 0 and Aguardando is 5. Reordering either
// the enum or this array changes what gets stored.
constexpr std::array<std::string_view, 6> kSituacoes{"ABERTA",    "CONCLUIDA", "CANCELADA",
                                                     "ESTORNADA", "ESTORNO",   "AGUARDANDO"};
constexpr std::array<std::string_view, 4> kFinalidades{"fnNormal", "fnComplementar", "fnAjuste", "fnDevolucao"};

}  // namespace

std::string TextoSituacaoNotaEntrada(TSituacaoNotaEntrada situacao) {
  // at() throws std::out_of_range for a value outside the table instead of reading past it.
  return std::string(kSituacoes.at(static_cast<size_t>(situacao)));
}

TSituacaoNotaEntrada SituacaoNotaEntradaDoTexto(const std::string& texto) {
  // Surrounding spaces are dropped before the case-insensitive comparison, so " concluida " reads
  // as Concluida.
  const std::string limpo = zyl::AsciiTrim(texto);
  for (size_t i = 0; i < kSituacoes.size(); ++i)
    if (zyl::AsciiSameText(kSituacoes[i], limpo)) return static_cast<TSituacaoNotaEntrada>(i);
  return TSituacaoNotaEntrada::Aberta;
}

std::string TextoFinalidadeNotaEntrada(TFinalidadeNotaEntrada finalidade) {
  return std::string(kFinalidades.at(static_cast<size_t>(finalidade)));
}

TFinalidadeNotaEntrada FinalidadeNotaEntradaDoTexto(const std::string& texto) {
  const std::string limpo = zyl::AsciiTrim(texto);
  for (size_t i = 0; i < kFinalidades.size(); ++i)
    if (zyl::AsciiSameText(kFinalidades[i], limpo)) return static_cast<TFinalidadeNotaEntrada>(i);
  return TFinalidadeNotaEntrada::fnNormal;
}

}  // namespace vexa
