/*
 * Reads one IBS/CBS classification row by its code, and maps a CST and a document model to the
 * item's IBS/CBS group. Localizar opens its own query, copies the text and currency columns, and
 * turns each flag column into a bool through a table of names and members. GrupoIBSCBSDoCST
 * searches a fixed table of CSTs, each with a group and a flag that limits it to model 55. The two
 * description arrays hold the CST texts and the presumed-credit texts, each with "Nenhum" at index
 * 0, and LimparIBSCBS resets an item's group.
 */
#include "fiscal/items/CClassTrib.h"

#include "catalog/Campos.h"
#include "foundation/data/ValoresSql.h"

#include <algorithm>

namespace vexa {

// An index here is only a position: the CST code is the text before " - ", so index 1 holds "000".
const std::array<std::string_view, 19> DescricoesCSTIBSCBS{"Nenhum",
                                                           "000 - Tributação integral",
                                                           "010 - Tributação com alíquotas uniformes",
                                                           "011 - Tributação com alíquotas uniformes reduzidas",
                                                           "200 - Alíquota reduzida",
                                                           "220 - Alíquota fixa",
                                                           "221 - Alíquota fixa proporcional",
                                                           "222 - Redução de Base de Cálculo",
                                                           "400 - Isenção",
                                                           "410 - Imunidade e não incidência",
                                                           "510 - Diferimento",
                                                           "515 - Diferimento com redução de alíquota",
                                                           "550 - Suspensão",
                                                           "620 - Tributação monofásica",
                                                           "800 - Transferência de crédito",
                                                           "810 - Ajuste de IBS na ZFM",
                                                           "811 - Ajustes",
                                                           "820 - Tributação em declaração de regime específico",
                                                           "830 - Exclusão de base de cálculo"};

// Here the index matches the leading code: index 1 opens with "1 - ", and so on up to 13.
const std::array<std::string_view, 14> DescricoesCreditoPresumido{
    "Nenhum",
    "1 - Aquisição de bens e serviços de produtor rural e produtor integrado não contribuinte",
    "2 - Tomada de serviço de transporte de carga de transportador autônomo pessoa física não contribuinte",
    "3 - Aquisição de resíduos sólidos e demais materiais destinados à reciclagem",
    "4 - Aquisição de bens móveis usados de pessoa física não contribuinte para revenda",
    "5 - Regime automotivo: projetos incentivados de produção de veículos",
    "6 - Regime automotivo: projetos incentivados de produção de veículos, tributação pelo regime regular",
    "7 - Zona Franca de Manaus: aquisição de bens intermediários",
    "8 - Zona Franca de Manaus: aquisição de bens de consumo final",
    "9 - Zona Franca de Manaus: aquisição de bens de capital",
    "10 - Zona Franca de Manaus: aquisição de bens de informática e tecnologia",
    "11 - Áreas de Livre Comércio: aquisição de bens intermediários",
    "12 - Áreas de Livre Comércio: aquisição de bens de consumo final",
    "13 - Áreas de Livre Comércio: aquisição de bens de capital"};

namespace {

// The code is bound as a parameter; only the first row returned is read.
constexpr char kSelectClassificacao[] = "SELECT * FROM Tibs_cbs_cClasstrib WHERE cclasstrib = :cclasstrib";

constexpr size_t kTamanhoCodigo = 6;

// One entry of the CST-to-group table.
struct TGrupoCST {
  std::string_view CST;
  // A value from 1 to 4, returned as it is by GrupoIBSCBSDoCST.
  int32_t Grupo;
  bool SoNFe;  // the group only on model 55; none on the others
};

// The IBS/CBS group that each CST calls for.
constexpr std::array<TGrupoCST, 10> kGruposCST{{{"000", 1, false},
                                                {"200", 1, false},
                                                {"220", 1, false},
                                                {"510", 1, false},
                                                {"515", 1, true},
                                                {"550", 1, true},
                                                {"830", 1, true},
                                                {"620", 2, false},
                                                {"800", 3, true},
                                                {"811", 4, true}}};

}  // namespace

// Returns nullopt for a code longer than six characters or when no row matches; otherwise returns
// a record with every listed column copied.
std::optional<TCClassTrib> TCClassTrib::Localizar(const std::string& codigo) {
  // The layout's code has six digits; a longer text matches no row (and the engine refuses it bound).
  if (codigo.size() > kTamanhoCodigo) return std::nullopt;
  // A fresh query is opened for each call, separate from any record's query.
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectClassificacao, {{"cclasstrib", zyl::Variant(codigo)}});
  if (query->Eof()) return std::nullopt;
  zyl::IDataSet& q = *query;
  TCClassTrib c;
  c.CCLASSTRIB = TextoCampo(q, "CCLASSTRIB");
  c.CCLASSTRIB_DESCRICAO = TextoCampo(q, "CCLASSTRIB_DESCRICAO");
  c.CST = TextoCampo(q, "CST");
  c.CST_DESCRICAO = TextoCampo(q, "CST_DESCRICAO");
  c.NUMERO_ANEXO = TextoCampo(q, "NUMERO_ANEXO");
  c.URL_LEGISLACAO = TextoCampo(q, "URL_LEGISLACAO");
  c.TIPO_ALIQUOTA = TextoCampo(q, "TIPO_ALIQUOTA");
  // The reduction percentages are read as currency values.
  c.PERCENTUAL_REDUCAO_IBS = MoedaCampo(q, "PERCENTUAL_REDUCAO_IBS");
  c.PERCENTUAL_REDUCAO_CBS = MoedaCampo(q, "PERCENTUAL_REDUCAO_CBS");
  // Each pair binds a column name to the member it fills, so a new flag takes one line here and
  // one member in the struct.
  const std::pair<const char*, bool*> flags[] = {{"TRIBUTACAO_REGULAR", &c.TRIBUTACAO_REGULAR},
                                                 {"REDUCAO_BC_CST", &c.REDUCAO_BC_CST},
                                                 {"MONOFASICA", &c.MONOFASICA},
                                                 {"CREDITO_PRESUMIDO_IBS_ZFM", &c.CREDITO_PRESUMIDO_IBS_ZFM},
                                                 {"REDUCAO_ALIQUOTA", &c.REDUCAO_ALIQUOTA},
                                                 {"DIFERIMENTO", &c.DIFERIMENTO},
                                                 {"REDUCAO_BC", &c.REDUCAO_BC},
                                                 {"CREDITO_PRESUMIDO", &c.CREDITO_PRESUMIDO},
                                                 {"AJUSTE_COMPETENCIA", &c.AJUSTE_COMPETENCIA},
                                                 {"ESTORNO_CREDITO", &c.ESTORNO_CREDITO},
                                                 {"TRANSFERENCIA_CREDITO", &c.TRANSFERENCIA_CREDITO},
                                                 {"NFE", &c.NFE},
                                                 {"NFCE", &c.NFCE},
                                                 {"CTE", &c.CTE},
                                                 {"CTE_OS", &c.CTE_OS},
                                                 {"BPE", &c.BPE},
                                                 {"NF3E", &c.NF3E},
                                                 {"NFCOM", &c.NFCOM},
                                                 {"NFSE", &c.NFSE},
                                                 {"BPE_TM", &c.BPE_TM},
                                                 {"BPE_TA", &c.BPE_TA},
                                                 {"NFAG", &c.NFAG},
                                                 {"NFSVIA", &c.NFSVIA},
                                                 {"NFABI", &c.NFABI},
                                                 {"NFGAS", &c.NFGAS},
                                                 {"DERE", &c.DERE}};
  // Only 'S' is true (FlagCampo would also take '1').
  for (auto [nome, flag] : flags) *flag = TextoCampo(q, nome) == "S";
  return c;
}

int32_t GrupoIBSCBSDoCST(std::string_view cst, int32_t modelo) {
  // A linear search over the ten entries; each CST appears only once, so the first match is the
  // only one.
  auto grupo = std::find_if(kGruposCST.begin(), kGruposCST.end(), [&](const TGrupoCST& g) { return g.CST == cst; });
  // Examples: "515" gives 1 on model 55 and 0 on any other model; "620" gives 2 on every model; a
  // CST missing from the table, such as "010", gives 0.
  if (grupo == kGruposCST.end() || (grupo->SoNFe && modelo != 55)) return 0;
  return grupo->Grupo;
}

void LimparIBSCBS(nfe::TIBSCBS& ibscbs) {
  // Assigning a value-initialized TIBSCBS leaves every member as a default-constructed one holds
  // it.
  ibscbs = nfe::TIBSCBS{};
}

}  // namespace vexa
