/*
 * Reads and writes rows of the CEST register, where one code may have several rows, one per NCM.
 * Loading goes by code alone and takes the first row returned. Saving and the primary key use the
 * pair of code and NCM, so a loaded record writes back to the row it came from only while its NCM
 * is kept. CompativelComNCM checks a code against an item's NCM without needing a record, and
 * FormatarCEST dots a code for display.
 */
#include "catalog/taxes/CEST.h"

#include "foundation/data/Query.h"
#include "foundation/data/TableList.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

namespace vexa {

namespace {

constexpr char kSelectPorCEST[] = "SELECT * FROM TEstCest WHERE CEST = :cest";
// After the CEST, the six NCM placeholders receive the NCM cut to 2, 4, 5, 6, 7 and 8 characters,
// so a row keyed by any of those prefixes matches, as does a row with no NCM.
constexpr char kCompativel[] =
    "SELECT 1 FROM TEstCEST WHERE CEST = ? AND (NCM = ? OR NCM = ? OR NCM = ? OR NCM = ? OR NCM = ? OR NCM = ? OR "
    "NCM = '')";

}  // namespace

const zyl::TRecordFields& TCEST::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("CEST", &TCEST::CEST),           zyl::Column("NCM", &TCEST::NCM),
      zyl::Column("Descricao", &TCEST::Descricao), zyl::Column("Tabela", &TCEST::Tabela),
      zyl::Column("AliqMVA", &TCEST::AliqMVA),     zyl::Column("AliqMVA1", &TCEST::AliqMVA1),
  };
  return fields;
}

void TCEST::CarregarPorCEST(const std::string& codigo) {
  // A held code that already has a description counts as loaded, so repeated calls for the same
  // code run no query.
  if (codigo.empty() || (codigo == CEST && !Descricao.empty())) return;
  // A code longer than the column cannot be in the register, so it returns before the query and
  // leaves the record unchanged.
  if (!zyl::FitsColumn(Connection(), TableName(), "CEST", codigo)) return;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectPorCEST);
  query.ParamByName("cest").SetAsString(codigo);
  query.Open();
  if (query.Eof()) return;
  // Only the current row is read, so of several NCM rows of the code the first one returned wins.
  LoadFromDataSet(query);
  // An empty NCM is kept as a blank by the NOT NULL column.
  NCM = zyl::Trim(NCM);
}

std::unique_ptr<TCEST> TCEST::CriarPorCEST(const std::string& codigo) {
  // When the code is empty or not found, the caller gets a fresh record that holds only its
  // defaults.
  std::unique_ptr<TCEST> cest = zyl::NewRecord<TCEST>();
  cest->CarregarPorCEST(codigo);
  return cest;
}

bool TCEST::Save() {
  CheckValid();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // The key "CEST, NCM" matches GetPrimaryKey: a row with the same pair is updated, otherwise one
  // is inserted.
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "CEST, NCM");
  builder.SetValue("CEST", CEST);
  builder.SetValue("NCM", NCM);
  builder.SetValue("Descricao", Descricao);
  builder.SetValue("AliqMVA", AliqMVA);
  builder.SetValue("AliqMVA1", AliqMVA1);
  builder.SetValue("Tabela", Tabela);
  builder.Execute();
  return true;
}

zyl::TActiveRecord& TCEST::Refresh() {
  CarregarPorCEST(CEST);
  ClearModified();
  return *this;
}

void TCEST::SetCEST(const std::string& codigo) {
  CEST.clear();
  NCM.clear();
  Descricao.clear();
  AliqMVA = 0;
  CEST = codigo;
  MarkModified();
}

void TCEST::AtribuirPesquisa(const TPesquisaCEST& pesquisa) {
  // Tabela is not taken from the search, and the search's Segmento and Quantidade have no field
  // here.
  CEST = pesquisa.CEST;
  NCM = pesquisa.NCM;
  Descricao = pesquisa.Descricao;
  AliqMVA = pesquisa.AliqMVA;
  AliqMVA1 = pesquisa.AliqMVA1;
}

void TCEST::Copiar(const TCEST& outro) {
  // Tabela is not copied, so the target keeps its own table.
  if (&outro == this) return;
  CEST = outro.CEST;
  Descricao = outro.Descricao;
  NCM = outro.NCM;
  AliqMVA = outro.AliqMVA;
  AliqMVA1 = outro.AliqMVA1;
  Status = outro.Status;
  Origem = outro.Origem;
  Mensagem = outro.Mensagem;
}

std::string TCEST::GetSegmento() const {
  // For "0100100" this gives "01"; a one-character code gives that character, and an empty code
  // gives an empty string.
  return CEST.substr(0, 2);
}

std::string TCEST::ToString() const {
  return FormatarCEST(CEST);
}

zyl::TPrimaryKey TCEST::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"CEST", CEST, "NCM", NCM});
}

bool TCEST::CompativelComNCM(const std::string& cest, const std::string& ncm) {
  if (cest.empty() || ncm.empty()) return true;
  zyl::TPooledConnection conexao;
  if (!zyl::FitsColumn(*conexao, "TEstCEST", "CEST", cest)) return false;
  std::vector<zyl::Variant> valores{zyl::Variant(cest)};
  // Characters, not bytes: a cut sequence would be malformed text for the engine.
  for (size_t tamanho : {2, 4, 5, 6, 7, 8}) valores.emplace_back(zyl::Utf8Left(ncm, tamanho));
  // Any matching row yields a non-null scalar; no row yields an empty result, which means
  // incompatible.
  return !zyl::QueryScalarParams(kCompativel, valores).IsEmptyOrNull();
}

std::string FormatarCEST(const std::string& codigo) {
  const std::string texto = zyl::Trim(codigo);
  if (texto.empty()) return texto;
  // Once the text is non-empty, both dots are always written: "0100" gives "01." + "00" + "." =
  // "01.00.", and "01" gives "01..".
  std::string formatado = texto.substr(0, 2) + ".";
  if (texto.size() > 2) formatado += texto.substr(2, 3);
  formatado += ".";
  if (texto.size() > 5) formatado += texto.substr(5, 2);
  return formatado;
}

}  // namespace vexa
