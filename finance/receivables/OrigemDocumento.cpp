/*
 * Keeps document origins, each a row keyed by IdOrigem alone with no company column, together with
 * a predefined cost split held as a child record created on demand. Load clears the id and then
 * reads through Carregar. Save writes the row and then the cost split, and AssignTo copies the
 * fields and the split.
 */
#include "finance/receivables/OrigemDocumento.h"

#include "foundation/data/ProximoId.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr const char* kSelectOrigem = "SELECT * FROM TRecDocumentoOrigem WHERE IdOrigem = %d ";

}  // namespace

// The split is created and loaded on the first call for the IdOrigem of that moment. Later calls
// return the same object even if IdOrigem has changed since.
TCustosPreDefinidos& TOrigemDocumento::GetCustosPreDefinidos() {
  if (!custos_) {
    custos_ = zyl::NewRecord<TCustosPreDefinidos>(this, kChaveOrigemDocumento);
    custos_->Load(IdOrigem);
  }
  return *custos_;
}

void TOrigemDocumento::Limpar() {
  IdOrigem = 0;
}

void TOrigemDocumento::Carregar() {
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectOrigem, IdOrigem);
  // When no row exists, the exception names the id and the fields keep their previous values.
  if (query.Eof())
    throw zyl::ERecordNotFound(zyl::Format("Origem do documento não encontrada. (IdOrigem: %d)", IdOrigem));
  Descricao = query.FieldByName("Descricao").AsString();
  // The flags are stored as S/N text and converted by SNToBool.
  PermiteAlterarConta = zyl::SNToBool(query.FieldByName("PERMITEALTERARCONTA").AsString());
  PermiteAlterarCusto = zyl::SNToBool(query.FieldByName("PERMITEALTERARCUSTO").AsString());
  PContaPredefinido = zyl::SNToBool(query.FieldByName("PCONTAPREDEFINIDO").AsString());
  MarkLoaded();
}

void TOrigemDocumento::Load(int64_t idOrigem) {
  TActiveRecord::Load(idOrigem);
  Limpar();
  // For id 0, IdOrigem stays 0 after Limpar and nothing is read.
  if (idOrigem == 0) return;
  IdOrigem = static_cast<int32_t>(idOrigem);
  Carregar();
}

bool TOrigemDocumento::Save() {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // An update keys on IdOrigem in WHERE, while an insert writes it as a value.
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update)
      builder.Where("IdOrigem", IdOrigem);
    else
      builder.SetValue("IdOrigem", IdOrigem);
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("PermiteAlterarConta", PermiteAlterarConta);
    builder.SetValue("PermiteAlterarCusto", PermiteAlterarCusto);
    builder.SetValue("PContaPredefinido", PContaPredefinido);
    builder.Execute();
  };
  if (State == StateNew) {
    // The next id is taken over the whole table, with no company argument.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdOrigem"); },
                             [&](int64_t id) {
                               IdOrigem = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    State = StatePersisted;
  } else {
    gravar(zyl::TQueryBuilderKind::Update);
  }
  // This runs on every save, so the split is created here when it does not exist yet. It is then
  // loaded for the IdOrigem just assigned and saved.
  GetCustosPreDefinidos().Save();
  return true;
}

zyl::TPrimaryKey TOrigemDocumento::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdOrigem", IdOrigem});
}

void TOrigemDocumento::AssignTo(zyl::TActiveRecord& target) const {
  // Targets of any other type go to the base AssignTo.
  auto* destino = dynamic_cast<TOrigemDocumento*>(&target);
  if (!destino) {
    TActiveRecord::AssignTo(target);
    return;
  }
  // Assigning to itself does nothing.
  if (destino == this) return;
  destino->IdOrigem = IdOrigem;
  destino->Descricao = Descricao;
  destino->PermiteAlterarConta = PermiteAlterarConta;
  destino->PermiteAlterarCusto = PermiteAlterarCusto;
  destino->PContaPredefinido = PContaPredefinido;
  // The split is copied only if this origin has already created one. Otherwise the target's split
  // is left untouched.
  if (custos_) custos_->AssignTo(destino->GetCustosPreDefinidos());
}

}  // namespace vexa
