/*
 * Persists operation types in TEstTipoOperacao, and in TEstNaturezaTipoOperacao the links from a
 * nature to an operation type and an ICMS group. TTipoDeOperacao follows the nature's load and
 * save pattern: id 0 clears the record, the held id skips the query, and the state chooses between
 * update and insert under the next id. TTributacaoOperacao rows are only ever inserted, so a
 * nature deletes its rows before saving its list. Each link owns a type record and a group record,
 * created in Initialize and loaded on demand by its getters.
 */
#include "catalog/taxes/TipoDeOperacao.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr char kSelectTipo[] = "SELECT * FROM TEstTipoOperacao WHERE IdOperacao = :IdOperacao";
constexpr char kInsertTipo[] =
    "INSERT INTO TEstTipoOperacao (IdOperacao, Descricao, Usuario) VALUES (:IdOperacao, :Descricao, :Usuario)";
constexpr char kUpdateTipo[] = "UPDATE TEstTipoOperacao SET Descricao = :Descricao WHERE IdOperacao = :IdOperacao";
constexpr char kInsertTributacao[] =
    "INSERT INTO TEstNaturezaTipoOperacao (IdNatureza, IdOperacao, IdGrupoIcms) VALUES (:IdNatureza, :IdOperacao, "
    ":IdGrupoIcms)";

}  // namespace

// ---- operation type --------------------------------------------------------------------------------------

const zyl::TRecordFields& TTipoDeOperacao::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdOperacao", &TTipoDeOperacao::IdOperacao),
      zyl::Column("Descricao", &TTipoDeOperacao::Descricao),
  };
  return fields;
}

zyl::TPrimaryKey TTipoDeOperacao::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdOperacao", IdOperacao});
}

void TTipoDeOperacao::Limpar() {
  IdOperacao = 0;
  Descricao.clear();
  State = StateNew;
}

void TTipoDeOperacao::Load(int64_t id) {
  if (id == 0) {
    Limpar();
    return;
  }
  // The held id skips the query, so a rename saved elsewhere is not re-read until another id, or
  // 0, is loaded in between.
  if (id == IdOperacao) return;
  // No row has a negative id: such a link is broken, not a reference to the first type.
  const auto naoEncontrado = [id] {
    return zyl::ERecordNotFound(zyl::Format("Tipo de Operação %d não encontrada !!!", id));
  };
  if (id < 0) throw naoEncontrado();
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectTipo);
  query.ParamByName("IdOperacao").SetAsInteger(id);
  query.Open();
  if (query.Eof()) throw naoEncontrado();
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

bool TTipoDeOperacao::Save() {
  CheckValid();
  zyl::IQuery& query = GetQuery();
  // The update writes only Descricao, so Usuario keeps the user who created the type.
  if (State == StatePersisted) {
    query.SetSQL(kUpdateTipo);
    query.ParamByName("IdOperacao").SetAsInteger(IdOperacao);
    query.ParamByName("Descricao").SetAsString(Descricao);
    query.ExecSQL();
    return true;
  }
  zyl::InserirComProximoId([this] { return NextId(TableName(), "IdOperacao"); },
                           [&](int64_t id) {
                             IdOperacao = static_cast<int32_t>(id);
                             query.SetSQL(kInsertTipo);
                             query.ParamByName("IdOperacao").SetAsInteger(IdOperacao);
                             query.ParamByName("Descricao").SetAsString(Descricao);
                             query.ParamByName("Usuario").SetAsString(zyl::NomeUsuarioSessao());
                             query.ExecSQL();
                           });
  // Reached only after the insert callback returns, so a throw leaves the type new.
  State = StatePersisted;
  return true;
}

// ---- operation type of a nature ------------------------------------------------------------------------

void TTributacaoOperacao::Initialize() {
  // AssignTo and both getters dereference these records, so Initialize must run before any of
  // them.
  tipoOperacao_ = zyl::NewRecord<TTipoDeOperacao>();
  grupoICMS_ = zyl::NewRecord<TGrupoICMS>();
}

const zyl::TRecordFields& TTributacaoOperacao::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdNatureza", &TTributacaoOperacao::IdNatureza),
      zyl::Column("IdOperacao", &TTributacaoOperacao::IdOperacao),
      zyl::Column("IdGrupoIcms", &TTributacaoOperacao::IdGrupoIcms),
  };
  return fields;
}

zyl::TPrimaryKey TTributacaoOperacao::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdNatureza", IdNatureza, "IdOperacao", IdOperacao});
}

void TTributacaoOperacao::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  // Rows read from the table count as saved, although Save inserts whatever the state is.
  State = StatePersisted;
}

bool TTributacaoOperacao::Save() {
  CheckValid();
  zyl::IQuery& query = GetQuery();
  // Always an insert, so saving a link whose row already exists repeats its key. This is why the
  // nature deletes its rows first.
  query.SetSQL(kInsertTributacao);
  query.ParamByName("IdNatureza").SetAsInteger(IdNatureza);
  query.ParamByName("IdOperacao").SetAsInteger(IdOperacao);
  query.ParamByName("IdGrupoIcms").SetAsInteger(IdGrupoIcms);
  query.ExecSQL();
  State = StatePersisted;
  return true;
}

void TTributacaoOperacao::AssignTo(zyl::TActiveRecord& target) const {
  TActiveRecord::AssignTo(target);
  auto& outra = static_cast<TTributacaoOperacao&>(target);
  // Precondition: target is a TTributacaoOperacao whose Initialize has run. The children are
  // copied into the target's own records, not shared with it.
  outra.tipoOperacao_->Assign(*tipoOperacao_);
  outra.grupoICMS_->Assign(*grupoICMS_);
}

TTipoDeOperacao& TTributacaoOperacao::GetTipoOperacao() {
  // Loads on every call. Because of Load's same-id shortcut, only a changed IdOperacao queries,
  // and IdOperacao 0 gives a cleared type.
  tipoOperacao_->Load(IdOperacao);
  return *tipoOperacao_;
}

TGrupoICMS& TTributacaoOperacao::GetGrupoICMS() {
  // Loaded from IdGrupoIcms on every call, in the same way as the operation type.
  grupoICMS_->Load(IdGrupoIcms);
  return *grupoICMS_;
}

}  // namespace vexa
