/*
 * Reads and writes price-index quotations, one row per index and calendar day. CotacaoEm finds the
 * quotation in force on a date, and Save validates a quotation and then updates or inserts its
 * row.
 */
#include "finance/receivables/IndiceCotacao.h"

#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// The inner MAX finds the latest date on or before :Data for the index, and the outer query
// returns that day's row. For example, with quotations on day 1 and day 10, asking for day 5
// returns day 1's.
constexpr const char* kCotacaoEm =
    "SELECT VALOR, DATA FROM TFinIndiceCotacao WHERE IDINDICE = :IdIndice AND DATA = (SELECT MAX(DATA) FROM "
    "TFinIndiceCotacao WHERE IDINDICE = :IdIndice AND DATA <= :Data)";

}  // namespace

RCotacaoIndice TIndiceCotacao::CotacaoEm(int32_t idIndice, zyl::TDateTime data) {
  // A date whose value is not above 0 is replaced with the clock's day.
  if (data.Value() <= 0) data = zyl::Today();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kCotacaoEm,
                       {{"IdIndice", zyl::Variant(idIndice)}, {"Data", zyl::Variant(zyl::DateOf(data))}});
  RCotacaoIndice cotacao;
  // With no row, every field keeps its zero default, IdIndice included, so callers test Valor
  // above 0.
  if (query->Eof()) return cotacao;
  cotacao.IdIndice = idIndice;
  cotacao.Data = query->FieldByName("DATA").AsDateTime();
  cotacao.Valor = query->FieldByName("VALOR").AsFloat();
  return cotacao;
}

void TIndiceCotacao::Validar() const {
  if (Valor <= 0) throw zyl::ZylException("O valor da cotacao deve ser maior que zero.");
  if (Data.Value() <= 0) throw zyl::ZylException("Informe a data da cotacao.");
}

bool TIndiceCotacao::Save() {
  TActiveRecord::Save();
  // Validar runs before the builder is touched, so an invalid quotation throws before any SQL
  // runs.
  Validar();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // IDINDICE and DATA are the match columns, and DATA is cut to the day, so a second save on the
  // same day replaces VALOR instead of adding a row.
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "IDINDICE, DATA");
  builder.SetValue("IDINDICE", IdIndice);
  builder.SetValue("DATA", zyl::DateOf(Data));
  builder.SetValue("VALOR", Valor);
  builder.SetValue("USUARIO", zyl::NomeUsuarioSessao());
  builder.Execute();
  State = StatePersisted;
  return true;
}

zyl::TPrimaryKey TIndiceCotacao::GetPrimaryKey() const {
  // The day is part of the key: an index holds one quotation a day.
  return zyl::MakePrimaryKey({"IDINDICE", IdIndice, "DATA", zyl::FormatDateTime("yyyy-mm-dd", zyl::DateOf(Data))});
}

}  // namespace vexa
