/*
 * Active records for vehicle makers and models over TGerVeiculoMontadora and TGerVeiculoModelo.
 * Each class maps its columns through a static field table and loads one row by id with a
 * formatted SELECT. It saves as an UPDATE when already stored, or as an INSERT under an id drawn
 * by NextId inside InserirComProximoId. State goes from StateNew to StatePersisted on insert. A
 * model lazily owns one maker record, which GetMontadora keeps in step with the model's
 * IdMontadora.
 */
#include "catalog/assets/VeiculoModelo.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// Filled by OpenFmt with the id. It selects every column so that LoadFromDataSet can read the
// whole row.
const char* const kSelectMontadora = "SELECT * FROM TGerVeiculoMontadora WHERE IdMontadora = %d";
const char* const kSelectModelo = "SELECT * FROM TGerVeiculoModelo WHERE IdModelo = %d";

}  // namespace

// ---- maker ---------------------------------------------------------------------------------------------

const zyl::TRecordFields& TVeiculoMontadora::FieldTable() const {
  // Built once, on the first call, as a function-local static and shared by all instances. Each
  // Column pairs a column name with a member pointer.
  static const zyl::TRecordFields fields{
      zyl::Column("IdMontadora", &TVeiculoMontadora::IdMontadora),
      zyl::Column("Descricao", &TVeiculoMontadora::Descricao),
      zyl::Column("IdUsuario", &TVeiculoMontadora::IdUsuario),
  };
  return fields;
}

zyl::TPrimaryKey TVeiculoMontadora::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdMontadora", IdMontadora});
}

void TVeiculoMontadora::Limpar() {
  IdMontadora = 0;
  Descricao.clear();
  IdUsuario = 0;
  State = StateNew;
}

void TVeiculoMontadora::Load(int64_t idMontadora) {
  // Asking for the held id skips the query, so a record with unsaved edits keeps them. A fresh
  // record (IdMontadora 0) asked for 0 also returns at once.
  if (idMontadora == IdMontadora) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectMontadora, idMontadora);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Montadora %d não foi encontrada !!!", idMontadora));
  LoadFromDataSet(query);
  // Runs only after a row was found and read. A missing row throws above, so this call is not
  // reached.
  TActiveRecord::Load(idMontadora);
}

bool TVeiculoMontadora::Save() {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Any state other than new, persisted included, updates only Descricao. IdUsuario keeps the
  // value it got at insertion.
  if (State != StateNew) {
    builder.Init(zyl::TQueryBuilderKind::Update, TableName());
    builder.SetValue("Descricao", Descricao);
    builder.Where("IdMontadora", IdMontadora);
    builder.Execute();
    return true;
  }
  // Stamped before the insert callback, so every attempt at the insert writes the same user.
  IdUsuario = zyl::IdUsuarioSessao();
  zyl::InserirComProximoId([this] { return NextId(TableName(), "IdMontadora"); },
                           [&](int64_t id) {
                             // The id is stored on the record before the INSERT is built, so the
                             // key column and the member agree. It is narrowed from int64_t to the
                             // int32_t member.
                             IdMontadora = static_cast<int32_t>(id);
                             builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
                             builder.SetValue("IdMontadora", IdMontadora);
                             builder.SetValue("IdUsuario", IdUsuario);
                             builder.SetValue("Descricao", Descricao);
                             builder.Execute();
                           });
  // Reached only when InserirComProximoId returns. If it throws, State stays StateNew and a later
  // Save inserts again.
  State = StatePersisted;
  return true;
}

// ---- model ---------------------------------------------------------------------------------------------

const zyl::TRecordFields& TVeiculoModelo::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdModelo", &TVeiculoModelo::IdModelo),
      zyl::Column("IdMontadora", &TVeiculoModelo::IdMontadora),
      zyl::Column("IdCombustivel", &TVeiculoModelo::IdCombustivel),
      zyl::Column("Descricao", &TVeiculoModelo::Descricao),
      zyl::Column("Cilidradas", &TVeiculoModelo::Cilidradas),
      zyl::Column("Cilindros", &TVeiculoModelo::Cilindros),
      zyl::Column("Potencia", &TVeiculoModelo::Potencia),
      zyl::Column("Fotos", &TVeiculoModelo::Fotos),
      zyl::Column("IdUsuario", &TVeiculoModelo::IdUsuario),
  };
  return fields;
}

zyl::TPrimaryKey TVeiculoModelo::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdModelo", IdModelo});
}

void TVeiculoModelo::Limpar() {
  // Cleared through the field table: each mapped member gets an empty Variant. A column added to
  // FieldTable is reset here with no further code.
  for (const zyl::TRecordField& field : FieldTable()) field.Set(*this, zyl::Variant());
  State = StateNew;
}

void TVeiculoModelo::Load(int64_t idModelo) {
  if (idModelo == IdModelo) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectModelo, idModelo);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Modelo %d não foi encontrada !!!", idModelo));
  LoadFromDataSet(query);
  TActiveRecord::Load(idModelo);
}

bool TVeiculoModelo::Save() {
  // Unlike the maker, the model stamps the session user on update as well as on insert.
  IdUsuario = zyl::IdUsuarioSessao();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  if (State != StateNew) {
    builder.Init(zyl::TQueryBuilderKind::Update, TableName());
    // Writes every mapped column except the key, which goes to the WHERE clause instead.
    ApplyFieldValues(builder, {"IdModelo"});
    builder.Where("IdModelo", IdModelo);
    builder.Execute();
    return true;
  }
  zyl::InserirComProximoId([this] { return NextId(TableName(), "IdModelo"); },
                           [&](int64_t id) {
                             IdModelo = static_cast<int32_t>(id);
                             builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
                             // No column is excluded here, so IdModelo, just set from the
                             // callback's id, is written with the rest.
                             ApplyFieldValues(builder);
                             builder.Execute();
                           });
  State = StatePersisted;
  return true;
}

TVeiculoMontadora& TVeiculoModelo::GetMontadora() {
  // Created on the first call and kept for the model's lifetime.
  if (!montadora_) montadora_ = zyl::NewRecord<TVeiculoMontadora>();
  // Reloaded from IdMontadora on every call; the maker's Load returns early when the id is
  // unchanged, so repeated calls cost no query. When IdMontadora is 0, a maker still holding an id
  // is cleared. For example, a model switched from maker 5 to 0 yields a blank maker, while a
  // maker already at 0 is left as is.
  if (IdMontadora != 0)
    montadora_->Load(IdMontadora);
  else if (montadora_->IdMontadora != 0)
    montadora_->Limpar();
  return *montadora_;
}

}  // namespace vexa
