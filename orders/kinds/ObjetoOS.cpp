/*
 * Maps a service object to its TOrdemObjeto row and keeps its model beside it. Loading reads the
 * row and then the model named by the row's IdModelo. Saving writes the model first, so the
 * object's IdModelo column can take the model's id. Validate checks a non-empty plate against the
 * other rows, and Save runs that check through CheckValid before writing. GetCliente creates the
 * customer on first use and reloads it on each call. Initialize must run before the loading,
 * saving or copying paths, since each of them dereferences modelo_.
 */
#include "orders/kinds/ObjetoOS.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// OpenFmt fills the %d with the id. SELECT * is used so that LoadFromDataSet can also read
// IdModelo, which is not in FieldTable.
const char* const kSelectObjeto = "SELECT * FROM TOrdemObjeto WHERE IdObjeto = %d";
// The object's own row is excluded, so saving an object again with its unchanged plate finds
// nothing. For an object still at IdObjeto 0, every row with that plate counts.
const char* const kSelectPlacaEmUso = "SELECT 1 FROM TOrdemObjeto WHERE Placa = ? AND IdObjeto <> ?";

}  // namespace

// Built on the first call and shared by every instance; it binds column names to members for the
// base's loading and for ApplyFieldValues. IdModelo is not listed: Load reads it and Save writes
// it by hand, together with the model.
const zyl::TRecordFields& TObjetoOS::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdObjeto", &TObjetoOS::IdObjeto),
      zyl::Column("IdCliente", &TObjetoOS::IdCliente),
      zyl::Column("Descricao", &TObjetoOS::Descricao),
      zyl::Column("Generico", &TObjetoOS::Generico),
      zyl::Column("AnoFabr", &TObjetoOS::AnoFabr),
      zyl::Column("AnoMode", &TObjetoOS::AnoMode),
      zyl::Column("NumSerie", &TObjetoOS::NumSerie),
      zyl::Column("Cor", &TObjetoOS::Cor),
      zyl::Column("CapPotCil", &TObjetoOS::CapPotCil),
      zyl::Column("Obs", &TObjetoOS::Obs),
      zyl::Column("Tipo", &TObjetoOS::Tipo),
      zyl::Column("Placa", &TObjetoOS::Placa),
      zyl::Column("Combustivel", &TObjetoOS::Combustivel),
      zyl::Column("Chassi", &TObjetoOS::Chassi),
      zyl::Column("NumInMetro", &TObjetoOS::NumInMetro),
      zyl::Column("ED", &TObjetoOS::ED),
      zyl::Column("Capacidade", &TObjetoOS::Capacidade),
      zyl::Column("NumPatrimonio", &TObjetoOS::NumPatrimonio),
      zyl::Column("IdUsuario", &TObjetoOS::IdUsuario),
  };
  return fields;
}

zyl::TPrimaryKey TObjetoOS::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdObjeto", IdObjeto});
}

void TObjetoOS::Initialize() {
  // Replaces any model held before, so calling Initialize on a used record drops its old model.
  modelo_ = zyl::NewRecord<TModeloObjetoOS>();
}

void TObjetoOS::Load(int64_t idObjeto) {
  // An id of 0 is not an error: the record keeps what it already holds.
  if (idObjeto == 0) return;
  // Set before the read, so when the row is missing the record keeps the requested id while the
  // exception propagates.
  IdObjeto = static_cast<int32_t>(idObjeto);
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectObjeto, idObjeto);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Objeto %d não encontrado", idObjeto));
  LoadFromDataSet(query);
  TActiveRecord::Load(idObjeto);
}

void TObjetoOS::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  const int32_t idModelo = dataSet.FieldByName("IdModelo").AsInteger();
  // The model of the object held before must not be written under this one.
  if (idModelo == 0)
    modelo_->Limpar();
  else
    modelo_->Load(idModelo);
}

bool TObjetoOS::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // Without a plate there is nothing to check, and the error list has already been emptied, so the
  // record passes.
  if (Placa.empty()) return true;
  // Compared as it will be stored (the engine refuses a bound text longer than the column), and for stored
  // objects too: an update must not give an object the plate of another.
  const std::string placa = zyl::CortadoParaColuna(Connection(), TableName(), "Placa", Placa);
  // Any row returned means another object holds the plate. An empty or null scalar means no other
  // object does.
  if (!zyl::QueryScalarParams(kSelectPlacaEmUso, {zyl::Variant(placa), zyl::Variant(IdObjeto)}).IsEmptyOrNull())
    erros.Add("Já existe um veículo cadastrado com a placa \"" + Placa + "\"");
  return erros.Count() == 0;
}

bool TObjetoOS::Save() {
  // Raises before anything is written, so a failed validation touches neither the model nor the
  // object row.
  CheckValid();
  // Any state other than new or persisted returns true without writing.
  if (State != StateNew && State != StatePersisted) return true;
  // A model with an id is marked persisted so that its Save updates its row. A model with id 0
  // keeps its state.
  if (modelo_->IdModelo != 0) modelo_->State = StatePersisted;
  // The model is saved first, so modelo_->IdModelo holds its final id when the IdModelo column is
  // set below.
  modelo_->Save();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  if (State == StatePersisted) {
    builder.Init(zyl::TQueryBuilderKind::Update, TableName());
    // The key goes into the WHERE clause, and IdUsuario keeps the value written at insert.
    ApplyFieldValues(builder, {"IdObjeto", "IdUsuario"});
    builder.SetValue("IdModelo", modelo_->IdModelo);
    builder.Where("IdObjeto", IdObjeto);
    builder.Execute();
    return true;
  }
  // Read once, so the inserted row and the member below get the same user.
  const int32_t idUsuario = zyl::IdUsuarioSessao();
  const int64_t id = zyl::InserirComProximoId([this] { return NextId(TableName(), "IdObjeto"); },
                                              [&](int64_t novo) {
                                                builder.Init(zyl::TQueryBuilderKind::Insert, TableName());
                                                ApplyFieldValues(builder, {"IdObjeto", "IdUsuario"});
                                                builder.SetValue("IdObjeto", static_cast<int32_t>(novo));
                                                builder.SetValue("IdUsuario", idUsuario);
                                                builder.SetValue("IdModelo", modelo_->IdModelo);
                                                builder.Execute();
                                              });
  // Taken only once the row is in: a failed insert leaves the object new.
  IdObjeto = static_cast<int32_t>(id);
  IdUsuario = idUsuario;
  State = StatePersisted;
  return true;
}

bool TObjetoOS::Equals(const zyl::TActiveRecord& other) const {
  const auto* objeto = dynamic_cast<const TObjetoOS*>(&other);
  // A record of another class fails the dynamic_cast and is never equal, whatever its key.
  return objeto && objeto->IdObjeto == IdObjeto;
}

void TObjetoOS::AssignTo(zyl::TActiveRecord& target) const {
  TActiveRecord::AssignTo(target);  // the columns; EConvertError for another class
  // Reached only when the base's copy did not throw, so target is a TObjetoOS here.
  modelo_->AssignTo(*static_cast<TObjetoOS&>(target).modelo_);
}

TCliente& TObjetoOS::GetCliente() {
  // A fresh customer is created on first use, and also when IdCliente went back to 0 while the
  // held customer still has an id, so an object without a customer does not return the old one.
  if (!cliente_ || (IdCliente == 0 && cliente_->IdCliente != 0)) cliente_ = zyl::NewRecord<TCliente>();
  cliente_->Load(IdCliente);
  return *cliente_;
}

}  // namespace vexa
