#include "catalog/assets/Patrimonio.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

const char* const kSelectPatrimonio = "SELECT * FROM TCCUPatrimonio WHERE IdPatrimonio=%d";

}  // namespace

const zyl::TRecordFields& TPatrimonio::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IDPATRIMONIO", &TPatrimonio::IdPatrimonio),
      zyl::Column("DESCRICAO", &TPatrimonio::Descricao),
      zyl::Column("ABREVIATURA", &TPatrimonio::Abreviatura),
      zyl::Column("TIPO", &TPatrimonio::Tipo),
      zyl::Column("ATIVO", &TPatrimonio::Ativo),
  };
  return fields;
}

zyl::TPrimaryKey TPatrimonio::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IDPATRIMONIO", IdPatrimonio});
}

std::unique_ptr<TPatrimonio> TPatrimonio::BuscarPorId(int64_t id) {
  // Load leaves a new asset for id 0, and there is no asset 0.
  if (id <= 0) return nullptr;
  return zyl::FindRecord<TPatrimonio>(id);
}

void TPatrimonio::Load(int64_t id) {
  if (id == 0 || id == IdPatrimonio) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectPatrimonio, id);
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Patrimônio não encontrado ID %d!!!", id));
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
  // What is held of the asset before would otherwise be saved under this one's id.
  if (veiculo_) veiculo_->Load(IdPatrimonio);
  if (precos_) precos_->Carregar(IdPatrimonio);
}

bool TPatrimonio::Save() {
  if (State == StateDeleted) {
    Excluir();
    return true;
  }
  if (State != StateNew && State != StatePersisted) return true;
  const bool novo = State == StateNew;
  IdUsuario = zyl::IdUsuarioSessao();
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update)
      builder.Where("IDPATRIMONIO", IdPatrimonio);
    else
      builder.SetValue("IDPATRIMONIO", IdPatrimonio);
    builder.SetValue("DESCRICAO", Descricao);
    builder.SetValue("ABREVIATURA", Abreviatura);
    builder.SetValue("TIPO", Tipo);
    builder.SetValue("ATIVO", Ativo);
    builder.SetValue("IDUSUARIO", IdUsuario);
    builder.Execute();
  };

  if (novo) {
    Ativo = true;
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdPatrimonio"); },
                             [&](int64_t id) {
                               IdPatrimonio = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
  } else {
    gravar(zyl::TQueryBuilderKind::Update);
  }

  if (Tipo == kTipoVeiculo && veiculo_) {
    if (novo) veiculo_->IdPatrimonio = IdPatrimonio;
    // The state the asset had: a new asset's vehicle is inserted.
    veiculo_->State = novo ? StateNew : StatePersisted;
    veiculo_->Save();
  }
  if (precos_) {
    precos_->IdPatrimonio = IdPatrimonio;
    precos_->Gravar();
  }
  State = StatePersisted;
  return true;
}

void TPatrimonio::Excluir() {
  zyl::DeleteFromTable("TCCUPRECOLOCACAO", "IDPATRIMONIO = %d", IdPatrimonio);
  ExcluirVeiculo(IdPatrimonio);
  zyl::DeleteFromTable("TCCUPATRIMONIO", "IDPATRIMONIO = %d", IdPatrimonio);
}

TVeiculo& TPatrimonio::GetVeiculo() {
  if (!veiculo_) veiculo_ = zyl::NewRecord<TVeiculo>();
  veiculo_->Load(IdPatrimonio);
  return *veiculo_;
}

TPrecosLocacao& TPatrimonio::GetPrecosLocacao() {
  if (!precos_) precos_ = std::make_unique<TPrecosLocacao>();
  if (precos_->IdPatrimonio != IdPatrimonio) precos_->Carregar(IdPatrimonio);
  return *precos_;
}

}  // namespace vexa
