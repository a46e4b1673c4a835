/*
 * Loads, saves and deletes an expense type row of TPagDespesaTipo, keeping its predefined cost
 * split in custos_. Only Initialize creates custos_, and Limpar, Load, Save, Delete and AssignTo
 * all dereference it without a check. The row is read, written and deleted by IdDespesaTipo alone,
 * and the split is read, saved and removed under the type's id.
 */
#include "finance/ledger/TipoDeDespesa.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// The id is formatted into the text rather than bound, and the row is chosen by id only, without a
// company filter.
constexpr const char* kSelectTipo = "SELECT * FROM TPagDespesaTipo WHERE IdDespesaTipo=%d";

}  // namespace

void TTipoDeDespesa::Initialize() {
  // The split is keyed by kChaveTipoDespesa, with this type as owner.
  custos_ = zyl::NewRecord<TCustosPreDefinidos>(this, kChaveTipoDespesa);
}

void TTipoDeDespesa::Limpar() {
  custos_->Limpar();
}

void TTipoDeDespesa::Load(int64_t id) {
  // Limpar empties only the split; the type's own fields keep their old values when id is 0, and
  // otherwise until the row overwrites them.
  Limpar();
  if (id == 0) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectTipo, id);
  // Thrown after Limpar, so a missing row leaves the split emptied but the other fields unchanged.
  if (query.Eof()) throw zyl::ERecordNotFound("Tipo de Despesa não encontrado !!!");
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
  // The split is read after the row, for the requested id.
  custos_->Load(id);
}

void TTipoDeDespesa::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdDespesaTipo = dataSet.FieldByName("IdDespesaTipo").AsInteger();
  IdDespesaGrupo = dataSet.FieldByName("IdDespesaGrupo").AsInteger();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  Ativo = zyl::SNToBool(dataSet.FieldByName("Ativo").AsString());
  ImprimeRecibo = zyl::SNToBool(dataSet.FieldByName("ImprimeRecibo").AsString());
  PermiteAlterarTipoCusto = zyl::SNToBool(dataSet.FieldByName("PermiteAlterarTipoCusto").AsString());
  CustoPredefinido = zyl::SNToBool(dataSet.FieldByName("CustoPredefinido").AsString());
  IdFornecedor = dataSet.FieldByName("IdFornecedor").AsInteger();
  MarkLoaded();
}

bool TTipoDeDespesa::Save() {
  if (State == StateDeleted) {
    // Delete removes the split's rows and then the row; it does nothing for a type with id 0 or
    // less.
    Delete();
    return true;
  }
  if (State != StateNew && State != StatePersisted) return true;
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update)
      builder.Where("IdDespesaTipo", IdDespesaTipo);
    else
      builder.SetValue("IdDespesaTipo", IdDespesaTipo);
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("PermiteAlterarTipoCusto", PermiteAlterarTipoCusto);
    builder.SetValue("CustoPredefinido", CustoPredefinido);
    builder.SetValue("ImprimeRecibo", ImprimeRecibo);
    builder.SetValue("IdFornecedor", IdFornecedor);
    builder.SetValue("IdDespesaGrupo", IdDespesaGrupo);
    builder.SetValue("Ativo", Ativo);
    builder.Execute();
  };

  if (State == StateNew) {
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdDespesaTipo"); },
                             [&](int64_t id) {
                               // Stored before gravar runs, because the Insert takes its
                               // IdDespesaTipo column from this field.
                               IdDespesaTipo = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    State = StatePersisted;
    MarkLoaded();
  } else {
    gravar(zyl::TQueryBuilderKind::Update);
  }
  // Runs on every insert and update, since custos_ always exists once Initialize has run.
  custos_->Save();
  return true;
}

void TTipoDeDespesa::Delete() {
  if (IdDespesaTipo <= 0) return;
  // IdDono is set so that Excluir removes this type's rows even when the split was never loaded.
  custos_->IdDono = IdDespesaTipo;
  custos_->Excluir();
  // The split goes first; the row itself is deleted by id alone.
  zyl::DeleteFromTable(TableName(), "IdDespesaTipo = %d", IdDespesaTipo);
}

zyl::TPrimaryKey TTipoDeDespesa::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", zyl::IdEmpresaSessao(), "IdDespesaTipo", IdDespesaTipo});
}

void TTipoDeDespesa::AssignTo(zyl::TActiveRecord& target) const {
  auto* tipo = dynamic_cast<TTipoDeDespesa*>(&target);
  if (!tipo) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (tipo == this) return;
  tipo->IdDespesaTipo = IdDespesaTipo;
  tipo->IdDespesaGrupo = IdDespesaGrupo;
  tipo->Descricao = Descricao;
  tipo->Ativo = Ativo;
  tipo->ImprimeRecibo = ImprimeRecibo;
  tipo->PermiteAlterarTipoCusto = PermiteAlterarTipoCusto;
  tipo->CustoPredefinido = CustoPredefinido;
  tipo->IdFornecedor = IdFornecedor;
  // The split is copied into the target's own split object, so source and target never share one.
  custos_->AssignTo(*tipo->custos_);
}

}  // namespace vexa
