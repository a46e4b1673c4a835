/*
 * Checks and converts ICMS codes against fixed tables and company parameters. ValidarCSTPorCFOP
 * scans kRegrasCFOP for the first rule of the regime that lists the situation code, then requires
 * the CFOP to be in that rule's list. The other functions are single lookups or mappings, each
 * with an empty or default result for input it does not know.
 */
#include "catalog/taxes/RegrasICMS.h"

#include "foundation/data/Parametros.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace vexa {

namespace {

using TCodigos = std::span<const std::string_view>;

// The sale CFOPs a situation code admits.
struct TRegraCFOP {
  nfe::TRegTrib Regime;
  // Codes are compared as exact text, so "0" does not match "00".
  TCodigos Situacoes;
  TCodigos CFOPs;
};

constexpr std::string_view kCSOSNVendaTributada[] = {"102", "103", "300", "400", "900"};
constexpr std::string_view kCSOSNVendaST[] = {"500"};
constexpr std::string_view kCSTVendaTributada[] = {"00", "20", "40", "41", "90"};
constexpr std::string_view kCSTVendaST[] = {"60"};
constexpr std::string_view kCFOPVendaTributada[] = {"5101", "5102", "5103", "5104", "5115"};
constexpr std::string_view kCFOPVendaSTSimples[] = {"5401", "5405", "5656", "5667", "6404"};
constexpr std::string_view kCFOPVendaSTNormal[] = {"5405", "5656", "5667", "6404"};

// No situation code appears in two rules of the same regime, so each code meets at most one rule
// and their order does not change the result.
constexpr std::array<TRegraCFOP, 4> kRegrasCFOP{{
    {nfe::TRegTrib::RTSimplesNacional, kCSOSNVendaTributada, kCFOPVendaTributada},
    {nfe::TRegTrib::RTSimplesNacional, kCSOSNVendaST, kCFOPVendaSTSimples},
    {nfe::TRegTrib::RTRegimeNormal, kCSTVendaTributada, kCFOPVendaTributada},
    {nfe::TRegTrib::RTRegimeNormal, kCSTVendaST, kCFOPVendaSTNormal},
}};

bool Contem(TCodigos codigos, std::string_view codigo) {
  return std::find(codigos.begin(), codigos.end(), codigo) != codigos.end();
}

constexpr std::array<std::string_view, 14> kMotivosDesoneracao{
    "1 - Táxi",
    "2 - Deficiente Físico",
    "3 - Produtor Agropecuário",
    "4 - Frotista/Locadora",
    "5 - Diplomático/Consular",
    "6 - Utilitários e Motocicletas",
    "7 - SUFRAMA",
    "8 - Venda a Orgãos Publicos",
    "9 - Outros",
    "10 - Deficiente Condutor",
    "11 - Deficiente não Condutor",
    "12 - Orgão Fomento",
    "16 - Olimpiadas Rio 2016",
    "90 - Solicitado pelo Fisco",
};

}  // namespace

bool ValidarCSTPorCFOP(nfe::TRegTrib regime, const std::string& cfop, const nfe::TICMS& icms, std::string& mensagem) {
  mensagem.clear();
  const bool simples = regime == nfe::TRegTrib::RTSimplesNacional;
  // Under the simplified regime only the CSOSN is checked; under any other regime only the CST is.
  const std::string situacao = simples ? nfe::ToText(icms.CSOSN) : nfe::ToText(icms.CST);
  for (const TRegraCFOP& regra : kRegrasCFOP) {
    if (regra.Regime != regime || !Contem(regra.Situacoes, situacao)) continue;
    if (!Contem(regra.CFOPs, cfop))
      mensagem = (simples ? "CSOSN " : "CST ") + situacao + " é inválido para CFOP " + cfop;
    // Example: simplified regime, CSOSN 500, CFOP "5102". The second rule matches, 5102 is not in
    // its list, so mensagem becomes "CSOSN 500 é inválido para CFOP 5102". CST "10" under the
    // normal regime matches no rule and passes.
    break;
  }
  return mensagem.empty();
}

float PercentualCargaTributariaPorTipo(uint8_t tipo) {
  zyl::TParametroEnum parametro = zyl::TParametroEnum::TriImpostosPrecoVendaTributado;
  // Kind 0 and any kind above 3 fall back to the taxed-sale parameter.
  if (tipo == 1)
    parametro = zyl::TParametroEnum::TriImpostosPrecoVendaIsento;
  else if (tipo == 2 || tipo == 3)
    parametro = zyl::TParametroEnum::TriImpostosPrecoVendaSubstituicao;
  return static_cast<float>(zyl::Parametro(parametro)->AsFloat());
}

nfe::TIndIEDest CalcularIndIEDest(bool naoEhEmpresa, const std::string& inscricaoEstadual) {
  if (naoEhEmpresa || inscricaoEstadual.empty()) return nfe::TIndIEDest::inNaoContribuinte;
  return nfe::TIndIEDest::inContribuinte;
}

std::string NomeMotivoDesoneracao(nfe::TMotivoDesoneracaoICMS motivo) {
  const auto indice = static_cast<size_t>(motivo);
  // Indexed by the enum's ordinal, not by the number in the text. Ordinal 12 gives "16 -
  // Olimpiadas Rio 2016", and ordinals of 14 or more give an empty string.
  return indice < kMotivosDesoneracao.size() ? std::string(kMotivosDesoneracao[indice]) : std::string();
}

nfe::TCSTIcms IcmsRecToCSTIcms(const TIcmsRec& icms) {
  nfe::TCSTIcms cst = nfe::TCSTIcms::cstVazio;
  // Any text that TryFromText rejects gives cstVazio, whatever TryFromText left in cst.
  if (!nfe::TryFromText(icms.CST, cst)) return nfe::TCSTIcms::cstVazio;
  return cst;
}

nfe::TCSOSNIcms IcmsRecToCSOSN(const TIcmsRec& icms) {
  nfe::TCSOSNIcms csosn = nfe::TCSOSNIcms::csosnVazio;
  // The same CST field holds either kind of code, so the CSOSN is parsed from it as well.
  if (!nfe::TryFromText(icms.CST, csosn)) return nfe::TCSOSNIcms::csosnVazio;
  return csosn;
}

}  // namespace vexa
