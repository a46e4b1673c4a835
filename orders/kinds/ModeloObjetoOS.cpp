/*
 * Brands, types and models of service-order objects. GravarRegistro is the single writer for all
 * three: it inserts a new row under the next id, updates other rows by id, and deletes a row
 * marked for deletion where that is allowed. A model owns a brand and a type created in
 * Initialize, and its Load fills all three from one joined row. Its Save first reuses a stored
 * model with the same description, type and brand. It then inserts a brand or type that still has
 * no id, and only after that writes the model with their ids.
 */
#include "orders/kinds/ModeloObjetoOS.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Format.h"

#include <functional>

namespace vexa {

namespace {

const char* const kSelectMarca = "SELECT * FROM TOrdemMarca WHERE IdMarca = %d";
const char* const kSelectTipo = "SELECT Descricao, IdCategoria FROM TOrdemObjetoTipo WHERE IdTipo=%d";
// The LEFT JOINs still return a model whose type or brand row is missing.
const char* const kSelectModelo =
    "SELECT mo.IdModelo AS Modelo_Id, mo.Descricao AS Modelo_Descricao, ti.IdTipo AS Tipo_Id, ti.Descricao AS "
    "Tipo_Nome, ti.IdCategoria AS Tipo_Categoria, ma.IdMarca AS Marca_Id, ma.Descricao AS Marca_Descricao FROM "
    "TOrdemModelo mo LEFT JOIN TOrdemObjetoTipo ti ON ti.IdTipo=mo.IdTipo LEFT JOIN TOrdemMarca ma ON ma.IdMarca = "
    "mo.IdMarca WHERE mo.IdModelo=%d";
// The parameters are bound in order: description, type id, brand id.
const char* const kSelectModeloIgual =
    "SELECT IdModelo FROM TOrdemModelo WHERE Descricao = ? AND IdTipo = ? AND IdMarca = ?";

using TValores = std::function<void(zyl::TQueryBuilder&)>;

// Writes a register row: new, under a new id MAX + 1 of the table with the current user (then persisted);
// marked for deletion and `excluir`, a DELETE; otherwise an UPDATE keyed by the id.
void GravarRegistro(zyl::TActiveRecord& registro, const std::string& colunaId, int32_t& id, int32_t& idUsuario,
                    const TValores& valores, bool excluir = true) {
  // With excluir false, a record marked for deletion falls through to the UPDATE below; the model
  // uses it this way.
  if (registro.State == zyl::TActiveRecord::StateDeleted && excluir) {
    registro.Delete();
    return;
  }
  zyl::TQueryBuilder& builder = registro.GetQueryBuilder();
  // Every state other than new goes to UPDATE. The UPDATE sets no IdUsuario, so the user who
  // inserted the row stays.
  if (registro.State != zyl::TActiveRecord::StateNew) {
    builder.Init(zyl::TQueryBuilderKind::Update, registro.TableName());
    valores(builder);
    builder.Where(colunaId, id);
    builder.Execute();
    return;
  }
  // Read once before the retries, so every attempt and the record get the same user.
  const int32_t usuario = zyl::IdUsuarioSessao();
  const int64_t novo = zyl::InserirComProximoId([&] { return registro.NextId(registro.TableName(), colunaId); },
                                                [&](int64_t tentativa) {
                                                  // The statement is initialised anew on each attempt,
                                                  // carrying that attempt's id.
                                                  builder.Init(zyl::TQueryBuilderKind::Insert, registro.TableName());
                                                  builder.SetValue(colunaId, static_cast<int32_t>(tentativa));
                                                  builder.SetValue("IdUsuario", usuario);
                                                  valores(builder);
                                                  builder.Execute();
                                                });
  // Taken only once the row is in: a failed insert leaves the record new.
  id = static_cast<int32_t>(novo);
  idUsuario = usuario;
  registro.State = zyl::TActiveRecord::StatePersisted;
}

}  // namespace

// ---- brand ---------------------------------------------------------------------------------------------

const zyl::TRecordFields& TMarcaObjetoOS::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdMarca", &TMarcaObjetoOS::IdMarca),
      zyl::Column("Descricao", &TMarcaObjetoOS::Descricao),
      zyl::Column("IdUsuario", &TMarcaObjetoOS::IdUsuario),
  };
  return fields;
}

zyl::TPrimaryKey TMarcaObjetoOS::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdMarca", IdMarca});
}

void TMarcaObjetoOS::Limpar() {
  IdMarca = 0;
  Descricao.clear();
  IdUsuario = 0;
  State = StateNew;
}

void TMarcaObjetoOS::Load(int64_t idMarca) {
  // Id 0 leaves the record exactly as it was.
  if (idMarca == 0) return;
  IdMarca = static_cast<int32_t>(idMarca);
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectMarca, idMarca);
  if (query.Eof()) return;
  Descricao = query.FieldByName("Descricao").AsString();
  TActiveRecord::Load(idMarca);
}

bool TMarcaObjetoOS::Save() {
  CheckValid();
  // A brand can be deleted through this path, unlike a model.
  GravarRegistro(*this, "IdMarca", IdMarca, IdUsuario,
                 [this](zyl::TQueryBuilder& builder) { builder.SetValue("DESCRICAO", Descricao); });
  return true;
}

void TMarcaObjetoOS::AssignTo(zyl::TActiveRecord& target) const {
  auto* marca = dynamic_cast<TMarcaObjetoOS*>(&target);
  if (!marca) return TActiveRecord::AssignTo(target);  // raises EConvertError
  // IdUsuario and the target's State are not copied.
  marca->IdMarca = IdMarca;
  marca->Descricao = Descricao;
}

// ---- type ----------------------------------------------------------------------------------------------

const zyl::TRecordFields& TTipoObjetoOS::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdTipo", &TTipoObjetoOS::IdTipo),
      zyl::Column("Descricao", &TTipoObjetoOS::Descricao),
      zyl::Column("IdCategoria", &TTipoObjetoOS::IdCategoria),
      zyl::Column("IdUsuario", &TTipoObjetoOS::IdUsuario),
  };
  return fields;
}

zyl::TPrimaryKey TTipoObjetoOS::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdTipo", IdTipo});
}

void TTipoObjetoOS::Limpar() {
  IdTipo = 0;
  Descricao.clear();
  IdCategoria = 0;
  IdUsuario = 0;
  State = StateNew;
}

void TTipoObjetoOS::Load(int64_t idTipo) {
  if (idTipo == 0) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectTipo, idTipo);
  // Raises before any field changes, so a failed load leaves the type as it was.
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Tipo de Objeto não encontrado. (Id: %d)", idTipo));
  IdTipo = static_cast<int32_t>(idTipo);
  Descricao = query.FieldByName("Descricao").AsString();
  IdCategoria = static_cast<int16_t>(query.FieldByName("IdCategoria").AsInteger());
  TActiveRecord::Load(idTipo);
}

bool TTipoObjetoOS::Save() {
  CheckValid();
  GravarRegistro(*this, "IdTipo", IdTipo, IdUsuario, [this](zyl::TQueryBuilder& builder) {
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("IdCategoria", IdCategoria);
  });
  return true;
}

void TTipoObjetoOS::AssignTo(zyl::TActiveRecord& target) const {
  auto* tipo = dynamic_cast<TTipoObjetoOS*>(&target);
  if (!tipo) return TActiveRecord::AssignTo(target);  // raises EConvertError
  tipo->IdTipo = IdTipo;
  tipo->Descricao = Descricao;
  tipo->IdCategoria = IdCategoria;
}

// ---- model ---------------------------------------------------------------------------------------------

const zyl::TRecordFields& TModeloObjetoOS::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdModelo", &TModeloObjetoOS::IdModelo),
      zyl::Column("Descricao", &TModeloObjetoOS::Descricao),
      zyl::Column("IdUsuario", &TModeloObjetoOS::IdUsuario),
  };
  return fields;
}

zyl::TPrimaryKey TModeloObjetoOS::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdModelo", IdModelo});
}

// The brand and type exist only from here on. Limpar, Load, Save and AssignTo dereference them, so
// none of these may run before Initialize.
void TModeloObjetoOS::Initialize() {
  marca_ = zyl::NewRecord<TMarcaObjetoOS>();
  tipo_ = zyl::NewRecord<TTipoObjetoOS>();
}

void TModeloObjetoOS::Limpar() {
  IdModelo = 0;
  Descricao.clear();
  IdUsuario = 0;
  marca_->Limpar();
  tipo_->Limpar();
  State = StateNew;
}

void TModeloObjetoOS::Load(int64_t idModelo) {
  if (idModelo == 0) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectModelo, idModelo);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Modelo %d não cadastrado!", idModelo));
  IdModelo = query.FieldByName("Modelo_Id").AsInteger();
  Descricao = query.FieldByName("Modelo_Descricao").AsString();
  marca_->IdMarca = query.FieldByName("Marca_Id").AsInteger();
  marca_->Descricao = query.FieldByName("Marca_Descricao").AsString();
  // An id of 0 marks the brand new. Save inserts only a brand whose id is 0, so a stored brand is
  // never written by the model's save.
  marca_->State = marca_->IdMarca != 0 ? StatePersisted : StateNew;
  tipo_->IdTipo = query.FieldByName("Tipo_Id").AsInteger();
  tipo_->Descricao = query.FieldByName("Tipo_Nome").AsString();
  tipo_->IdCategoria = static_cast<int16_t>(query.FieldByName("Tipo_Categoria").AsInteger());
  tipo_->State = tipo_->IdTipo != 0 ? StatePersisted : StateNew;
  TActiveRecord::Load(idModelo);
}

bool TModeloObjetoOS::Save() {
  CheckValid();
  // Only a new model is matched. The lookup uses the description as CortadoParaColuna returns it
  // for the Descricao column, with the brand and type ids held now. Example: a new model of type 4
  // and brand 2 that matches stored id 9 becomes id 9, persisted, and is updated rather than
  // inserted.
  if (State == StateNew) {
    // The same model typed again is the stored one, not a second row.
    const std::string descricao = zyl::CortadoParaColuna(Connection(), TableName(), "Descricao", Descricao);
    const zyl::Variant existente = zyl::QueryScalarParams(
        kSelectModeloIgual, {zyl::Variant(descricao), zyl::Variant(tipo_->IdTipo), zyl::Variant(marca_->IdMarca)});
    if (!existente.IsEmptyOrNull()) {
      IdModelo = existente.AsInteger();
      State = StatePersisted;
    }
  }
  if (marca_->IdMarca == 0) {
    // The state is forced to new so GravarRegistro inserts the brand rather than updating or
    // deleting a row keyed by 0.
    marca_->State = StateNew;
    marca_->Save();
  }
  if (tipo_->IdTipo == 0) {
    tipo_->State = StateNew;
    tipo_->Save();
  }
  // A model is not deleted here: any state but new updates its row.
  GravarRegistro(
      *this, "IdModelo", IdModelo, IdUsuario,
      [this](zyl::TQueryBuilder& builder) {
        // The ids are read when the statement is built, after the saves above, so a brand or type
        // inserted in this call is the one the model row points to.
        builder.SetValue("IdTipo", tipo_->IdTipo);
        builder.SetValue("IdMarca", marca_->IdMarca);
        builder.SetValue("Descricao", Descricao);
      },
      false);
  return true;
}

void TModeloObjetoOS::AssignTo(zyl::TActiveRecord& target) const {
  auto* modelo = dynamic_cast<TModeloObjetoOS*>(&target);
  if (!modelo) return TActiveRecord::AssignTo(target);  // raises EConvertError
  modelo->IdModelo = IdModelo;
  modelo->Descricao = Descricao;
  // Copies into the target's own brand and type objects, so the target must have been initialised;
  // the two models keep separate objects.
  marca_->AssignTo(*modelo->marca_);
  tipo_->AssignTo(*modelo->tipo_);
}

}  // namespace vexa
