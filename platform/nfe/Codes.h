#pragma once

// The code lists of the NF-e standard that the tax rules use. Each enumeration is stored as the
// standard's text ("00", "102", "55"); its values follow the order of its table below, so a value's
// number is its position there. ToText and FromText convert, EnumName gives the value's identifier
// as it reads in code ("RTRegimeNormal"), for messages and logs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nfe {

// A text that is none of an enumeration's codes.
class ConversionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TCode {
  std::string_view Text;  // as the NF-e layout writes it
  std::string_view Name;  // the enumeration value's identifier
};

// Specialised for every enumeration: TypeName and Codes, in the order of the enumeration's values.
template <typename E>
struct TCodeTable;

// ---- the issuer's tax regime ---------------------------------------------------------------------------

// Whether the ICMS situation is a CST (normal regime) or a CSOSN (simplified regime).
enum class TRegTrib : uint8_t { RTRegimeNormal, RTSimplesNacional };

template <>
struct TCodeTable<TRegTrib> {
  static constexpr std::string_view TypeName = "TRegTrib";
  static constexpr std::array<TCode, 2> Codes{{{"0", "RTRegimeNormal"}, {"1", "RTSimplesNacional"}}};
};

// The company's tax regime (CRT); stored as its code text "1" to "4".
enum class TRegimeTributario : uint8_t {
  crtSimplesNacional,        // "1"
  crtSimplesExcessoReceita,  // "2": over the revenue limit
  crtRegimeNormal,           // "3"
  crtMEI,                    // "4": individual micro-entrepreneur
};

template <>
struct TCodeTable<TRegimeTributario> {
  static constexpr std::string_view TypeName = "TRegimeTributario";
  static constexpr std::array<TCode, 4> Codes{
      {{"1", "crtSimplesNacional"}, {"2", "crtSimplesExcessoReceita"}, {"3", "crtRegimeNormal"}, {"4", "crtMEI"}}};
};

// The CRT code text.
std::string CodigoCRT(TRegimeTributario crt);
// Lenient reading of a stored CRT: an unknown code reads as the simplified regime.
TRegimeTributario CRTDoCodigo(const std::string& codigo);

// ---- document ------------------------------------------------------------------------------------------

enum class TModeloDF : uint8_t { moNFe, moNFCe };

template <>
struct TCodeTable<TModeloDF> {
  static constexpr std::string_view TypeName = "TModeloDF";
  static constexpr std::array<TCode, 2> Codes{{{"55", "moNFe"}, {"65", "moNFCe"}}};
};

// Where the operation goes (idDest).
enum class TDestinoOperacao : uint8_t { doInterna, doInterestadual, doExterior };

template <>
struct TCodeTable<TDestinoOperacao> {
  static constexpr std::string_view TypeName = "TDestinoOperacao";
  static constexpr std::array<TCode, 3> Codes{{{"1", "doInterna"}, {"2", "doInterestadual"}, {"3", "doExterior"}}};
};

// How the buyer took part in the sale (indPres).
enum class TPresencaComprador : uint8_t {
  pcNao,
  pcPresencial,
  pcInternet,
  pcTeleatendimento,
  pcEntregaDomicilio,
  pcPresencialForaEstabelecimento,
  pcOutros,
};

template <>
struct TCodeTable<TPresencaComprador> {
  static constexpr std::string_view TypeName = "TPresencaComprador";
  static constexpr std::array<TCode, 7> Codes{{{"0", "pcNao"},
                                               {"1", "pcPresencial"},
                                               {"2", "pcInternet"},
                                               {"3", "pcTeleatendimento"},
                                               {"4", "pcEntregaDomicilio"},
                                               {"5", "pcPresencialForaEstabelecimento"},
                                               {"9", "pcOutros"}}};
};

// The recipient's state-registration indicator (indIEDest).
enum class TIndIEDest : uint8_t { inContribuinte, inIsento, inNaoContribuinte };

template <>
struct TCodeTable<TIndIEDest> {
  static constexpr std::string_view TypeName = "TIndIEDest";
  static constexpr std::array<TCode, 3> Codes{{{"1", "inContribuinte"}, {"2", "inIsento"}, {"9", "inNaoContribuinte"}}};
};

// ---- ICMS ----------------------------------------------------------------------------------------------

// Origin of the goods (orig).
enum class TOrigemMercadoria : uint8_t {
  origNacional,
  origEstrangeiraImportacaoDireta,
  origEstrangeiraMercadoInterno,
  origNacionalImportadoAcima40,
  origNacionalProcessoBasico,
  origNacionalImportadoAte40,
  origEstrangeiraDiretaSemSimilar,
  origEstrangeiraInternoSemSimilar,
  origNacionalImportadoAcima70,
};

template <>
struct TCodeTable<TOrigemMercadoria> {
  static constexpr std::string_view TypeName = "TOrigemMercadoria";
  static constexpr std::array<TCode, 9> Codes{{{"0", "origNacional"},
                                               {"1", "origEstrangeiraImportacaoDireta"},
                                               {"2", "origEstrangeiraMercadoInterno"},
                                               {"3", "origNacionalImportadoAcima40"},
                                               {"4", "origNacionalProcessoBasico"},
                                               {"5", "origNacionalImportadoAte40"},
                                               {"6", "origEstrangeiraDiretaSemSimilar"},
                                               {"7", "origEstrangeiraInternoSemSimilar"},
                                               {"8", "origNacionalImportadoAcima70"}}};
};

// ICMS situation under the normal regime; cstVazio when the item has a CSOSN instead.
enum class TCSTIcms : uint8_t {
  cstVazio,
  cst00,
  cst02,
  cst10,
  cst15,
  cst20,
  cst30,
  cst40,
  cst41,
  cst50,
  cst51,
  cst53,
  cst60,
  cst61,
  cst70,
  cst90,
};

template <>
struct TCodeTable<TCSTIcms> {
  static constexpr std::string_view TypeName = "TCSTIcms";
  static constexpr std::array<TCode, 16> Codes{{{"", "cstVazio"},
                                                {"00", "cst00"},
                                                {"02", "cst02"},
                                                {"10", "cst10"},
                                                {"15", "cst15"},
                                                {"20", "cst20"},
                                                {"30", "cst30"},
                                                {"40", "cst40"},
                                                {"41", "cst41"},
                                                {"50", "cst50"},
                                                {"51", "cst51"},
                                                {"53", "cst53"},
                                                {"60", "cst60"},
                                                {"61", "cst61"},
                                                {"70", "cst70"},
                                                {"90", "cst90"}}};
};

// ICMS situation under the simplified regime; csosnVazio when the item has a CST instead.
enum class TCSOSNIcms : uint8_t {
  csosnVazio,
  csosn101,
  csosn102,
  csosn103,
  csosn201,
  csosn202,
  csosn203,
  csosn300,
  csosn400,
  csosn500,
  csosn900,
};

template <>
struct TCodeTable<TCSOSNIcms> {
  static constexpr std::string_view TypeName = "TCSOSNIcms";
  static constexpr std::array<TCode, 11> Codes{{{"", "csosnVazio"},
                                                {"101", "csosn101"},
                                                {"102", "csosn102"},
                                                {"103", "csosn103"},
                                                {"201", "csosn201"},
                                                {"202", "csosn202"},
                                                {"203", "csosn203"},
                                                {"300", "csosn300"},
                                                {"400", "csosn400"},
                                                {"500", "csosn500"},
                                                {"900", "csosn900"}}};
};

// How the ICMS base is found (modBC).
enum class TModBC : uint8_t { dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao };

template <>
struct TCodeTable<TModBC> {
  static constexpr std::string_view TypeName = "TModBC";
  static constexpr std::array<TCode, 4> Codes{
      {{"0", "dbiMargemValorAgregado"}, {"1", "dbiPauta"}, {"2", "dbiPrecoTabelado"}, {"3", "dbiValorOperacao"}}};
};

// How the substitution base is found (modBCST).
enum class TModBCST : uint8_t {
  dbisPrecoTabelado,
  dbisListaNegativa,
  dbisListaPositiva,
  dbisListaNeutra,
  dbisMargemValorAgregado,
  dbisPauta,
  dbisValorOperacao,
};

template <>
struct TCodeTable<TModBCST> {
  static constexpr std::string_view TypeName = "TModBCST";
  static constexpr std::array<TCode, 7> Codes{{{"0", "dbisPrecoTabelado"},
                                               {"1", "dbisListaNegativa"},
                                               {"2", "dbisListaPositiva"},
                                               {"3", "dbisListaNeutra"},
                                               {"4", "dbisMargemValorAgregado"},
                                               {"5", "dbisPauta"},
                                               {"6", "dbisValorOperacao"}}};
};

// Why the ICMS was relieved (motDesICMS).
enum class TMotivoDesoneracaoICMS : uint8_t {
  mdiTaxi,
  mdiDeficienteFisico,
  mdiProdutorAgropecuario,
  mdiFrotistaLocadora,
  mdiDiplomaticoConsular,
  mdiUtilitariosMotocicletas,
  mdiSuframa,
  mdiVendaOrgaosPublicos,
  mdiOutros,
  mdiDeficienteCondutor,
  mdiDeficienteNaoCondutor,
  mdiOrgaoFomento,
  mdiOlimpiadasRio2016,
  mdiSolicitadoFisco,
};

template <>
struct TCodeTable<TMotivoDesoneracaoICMS> {
  static constexpr std::string_view TypeName = "TMotivoDesoneracaoICMS";
  static constexpr std::array<TCode, 14> Codes{{{"1", "mdiTaxi"},
                                                {"2", "mdiDeficienteFisico"},
                                                {"3", "mdiProdutorAgropecuario"},
                                                {"4", "mdiFrotistaLocadora"},
                                                {"5", "mdiDiplomaticoConsular"},
                                                {"6", "mdiUtilitariosMotocicletas"},
                                                {"7", "mdiSuframa"},
                                                {"8", "mdiVendaOrgaosPublicos"},
                                                {"9", "mdiOutros"},
                                                {"10", "mdiDeficienteCondutor"},
                                                {"11", "mdiDeficienteNaoCondutor"},
                                                {"12", "mdiOrgaoFomento"},
                                                {"16", "mdiOlimpiadasRio2016"},
                                                {"90", "mdiSolicitadoFisco"}}};
};

// ---- IPI, PIS, COFINS ----------------------------------------------------------------------------------

// IPI situation: the entry codes and their exit pairs, in the order the registers number them
// (position 11 is "53", the exit without IPI).
enum class TCSTIpi : uint8_t {
  ipi00,
  ipi49,
  ipi50,
  ipi99,
  ipi01,
  ipi02,
  ipi03,
  ipi04,
  ipi05,
  ipi51,
  ipi52,
  ipi53,
  ipi54,
  ipi55,
};

template <>
struct TCodeTable<TCSTIpi> {
  static constexpr std::string_view TypeName = "TCSTIpi";
  static constexpr std::array<TCode, 14> Codes{{{"00", "ipi00"},
                                                {"49", "ipi49"},
                                                {"50", "ipi50"},
                                                {"99", "ipi99"},
                                                {"01", "ipi01"},
                                                {"02", "ipi02"},
                                                {"03", "ipi03"},
                                                {"04", "ipi04"},
                                                {"05", "ipi05"},
                                                {"51", "ipi51"},
                                                {"52", "ipi52"},
                                                {"53", "ipi53"},
                                                {"54", "ipi54"},
                                                {"55", "ipi55"}}};
};

// PIS and COFINS situation, one federal table for both: exits 01 to 09 and 49, entries 50 to 98, 99 either.
enum class TCSTPisCofins : uint8_t {
  pc01,
  pc02,
  pc03,
  pc04,
  pc05,
  pc06,
  pc07,
  pc08,
  pc09,
  pc49,
  pc50,
  pc51,
  pc52,
  pc53,
  pc54,
  pc55,
  pc56,
  pc60,
  pc61,
  pc62,
  pc63,
  pc64,
  pc65,
  pc66,
  pc67,
  pc70,
  pc71,
  pc72,
  pc73,
  pc74,
  pc75,
  pc98,
  pc99,
};

template <>
struct TCodeTable<TCSTPisCofins> {
  static constexpr std::string_view TypeName = "TCSTPisCofins";
  static constexpr std::array<TCode, 33> Codes{
      {{"01", "pc01"}, {"02", "pc02"}, {"03", "pc03"}, {"04", "pc04"}, {"05", "pc05"}, {"06", "pc06"}, {"07", "pc07"},
       {"08", "pc08"}, {"09", "pc09"}, {"49", "pc49"}, {"50", "pc50"}, {"51", "pc51"}, {"52", "pc52"}, {"53", "pc53"},
       {"54", "pc54"}, {"55", "pc55"}, {"56", "pc56"}, {"60", "pc60"}, {"61", "pc61"}, {"62", "pc62"}, {"63", "pc63"},
       {"64", "pc64"}, {"65", "pc65"}, {"66", "pc66"}, {"67", "pc67"}, {"70", "pc70"}, {"71", "pc71"}, {"72", "pc72"},
       {"73", "pc73"}, {"74", "pc74"}, {"75", "pc75"}, {"98", "pc98"}, {"99", "pc99"}}};
};

// ---- conversions ---------------------------------------------------------------------------------------

[[noreturn]] void ThrowInvalidText(std::string_view typeName, std::string_view text);

// The value's code text.
template <typename E>
std::string ToText(E value) {
  return std::string(TCodeTable<E>::Codes.at(static_cast<size_t>(value)).Text);
}

// The value's identifier ("RTRegimeNormal").
template <typename E>
std::string EnumName(E value) {
  return std::string(TCodeTable<E>::Codes.at(static_cast<size_t>(value)).Name);
}

// The value of a code text; false when the text is none of them.
template <typename E>
bool TryFromText(std::string_view text, E& value) {
  const auto& codes = TCodeTable<E>::Codes;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i].Text == text) {
      value = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// The value of a code text; any other text raises ConversionError
// "Valor string inválido para <type>: <text>".
template <typename E>
E FromText(std::string_view text) {
  E value{};
  if (!TryFromText(text, value)) ThrowInvalidText(TCodeTable<E>::TypeName, text);
  return value;
}

}  // namespace nfe
