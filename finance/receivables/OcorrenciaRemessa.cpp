/*
 * Persists remittance occurrences of bank slips, keyed by company and an id numbered within that
 * company. Create sets the slip and kind, and Initialize sets the session company and the current
 * moment. Load reads one row through LoadFromDataSet. Save inserts under the next id when the
 * record is new and otherwise updates by key.
 */
#include "finance/receivables/OcorrenciaRemessa.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Clock.h"

namespace vexa {

namespace {

// The ids are formatted into the SQL text with %d, not bound as parameters.
constexpr const char* kSelectOcorrencia = "SELECT * FROM TCobRemessaOcorrencia WHERE Empresa=%d AND IdOcorrencia=%d";

}  // namespace

std::unique_ptr<TOcorrenciaRemessa> TOcorrenciaRemessa::Create(int32_t idBoleto, int16_t tipo) {
  auto ocorrencia = zyl::NewRecord<TOcorrenciaRemessa>();
  ocorrencia->IdBoleto = idBoleto;
  ocorrencia->Tipo = tipo;
  return ocorrencia;
}

void TOcorrenciaRemessa::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  DataHora = zyl::Now();
}

void TOcorrenciaRemessa::Load(int64_t idOcorrencia) {
  TActiveRecord::Load(idOcorrencia);
  // An id of 0 sends no query, so the record keeps the values it already has.
  if (idOcorrencia == 0) return;
  zyl::IQuery& query = GetQuery();
  // The search uses the Empresa already held. When no row is found, the fields are left unchanged.
  query.OpenFmt(kSelectOcorrencia, Empresa, idOcorrencia);
  if (!query.Eof()) LoadFromDataSet(query);
}

void TOcorrenciaRemessa::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Empresa = dataSet.FieldByName("Empresa").AsInteger();
  IdRemessa = dataSet.FieldByName("IdRemessa").AsInteger();
  IdOcorrencia = dataSet.FieldByName("IdOcorrencia").AsInteger();
  Tipo = static_cast<int16_t>(dataSet.FieldByName("Tipo").AsInteger());
  Situacao = static_cast<uint8_t>(dataSet.FieldByName("Situacao").AsInteger());
  // DataHora is Data's day plus Hora's value. For example, Data 45000.75 becomes 45000, and adding
  // Hora 0.5 gives 45000.5.
  DataHora = zyl::TDateTime(zyl::DateOf(dataSet.FieldByName("Data").AsDateTime()).Value() +
                            dataSet.FieldByName("Hora").AsDateTime().Value());
  IdBoleto = dataSet.FieldByName("IdBoleto").AsInteger();
  MarkLoaded();
}

bool TOcorrenciaRemessa::Save() {
  TActiveRecord::Save();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // One writer serves both kinds: an update puts the key in WHERE and an insert writes it as
  // values. DataHora is never written.
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("Empresa", Empresa);
      builder.Where("IdOcorrencia", IdOcorrencia);
    } else {
      builder.SetValue("Empresa", Empresa);
      builder.SetValue("IdOcorrencia", IdOcorrencia);
    }
    builder.SetValue("IdBoleto", IdBoleto);
    // An IdRemessa of 0 or below is stored as NULL.
    builder.SetValue("IdRemessa", IdRemessa > 0 ? zyl::Variant(IdRemessa) : zyl::Variant::Null());
    builder.SetValue("Tipo", static_cast<int>(Tipo));
    builder.SetValue("Situacao", static_cast<int>(Situacao));
    builder.Execute();
  };
  if (State == StateNew) {
    // The id comes from NextId over IdOcorrencia within Empresa, and the insert runs with that id
    // inside InserirComProximoId.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdOcorrencia", Empresa); },
                             [&](int64_t id) {
                               IdOcorrencia = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    // State changes only after the insert returns, so an exception leaves the record new.
    State = StatePersisted;
  } else {
    gravar(zyl::TQueryBuilderKind::Update);
  }
  return true;
}

zyl::TPrimaryKey TOcorrenciaRemessa::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdOcorrencia", IdOcorrencia});
}

}  // namespace vexa
