#include "finance/receivables/TipoDocumento.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

constexpr const char* kSelectTipo =
    "SELECT Tip.*, Cob.* FROM TRecDocumentoTipo Tip LEFT JOIN TCtaContaCobranca Cob ON Cob.Empresa = Tip.Empresa "
    "AND Cob.IdTipoDocumento = Tip.IdTipo WHERE Tip.Empresa = %d AND Tip.IdTipo = %d";

}  // namespace

std::unique_ptr<TTipoDocumento> TTipoDocumento::CreateCopia(const TTipoDocumento& origem) {
  auto tipo = zyl::NewRecord<TTipoDocumento>();
  tipo->Assign(origem);
  return tipo;
}

void TTipoDocumento::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  cobranca_ = zyl::NewRecord<TCobrancaBancaria>();
}

void TTipoDocumento::Load(int64_t idTipo) {
  if (idTipo == 0 || (Loaded && idTipo == IdTipo)) return;
  zyl::IQuery& query = GetQuery();
  query.OpenFmt(kSelectTipo, Empresa, idTipo);
  if (query.Eof()) throw zyl::ERecordNotFound("Tipo de Documento não encontrado !!!");
  LoadFromDataSet(query);
  TActiveRecord::Load(idTipo);
}

void TTipoDocumento::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Empresa = dataSet.FieldByName("Empresa").AsInteger();
  IdTipo = dataSet.FieldByName("IdTipo").AsInteger();
  Descricao = dataSet.FieldByName("Descricao").AsString();
  Abreviatura = dataSet.FieldByName("Abreviatura").AsString();
  Ativo = zyl::SNToBool(dataSet.FieldByName("Ativo").AsString());
  Usuario = dataSet.FieldByName("Usuario").AsString();
  cobranca_ = zyl::NewRecord<TCobrancaBancaria>();
  // A type without settings keeps the defaults of new ones.
  if (!dataSet.FieldExists("IdTipoDocumento") || !dataSet.FieldByName("IdTipoDocumento").IsNull())
    cobranca_->LoadFromDataSet(dataSet);
  cobranca_->Empresa = Empresa;
  cobranca_->IdTipoDocumento = IdTipo;
  MarkLoaded();
}

bool TTipoDocumento::Save() {
  TActiveRecord::Save();
  if (State == StateDeleted) {
    zyl::DeleteFromTable(TableName(), "Empresa = %d AND IdTipo = %d", Empresa, IdTipo);
    return true;
  }
  if (State != StateNew && State != StatePersisted) return true;
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  const auto gravar = [&](zyl::TQueryBuilderKind kind) {
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Update) {
      builder.Where("Empresa", Empresa);
      builder.Where("IdTipo", IdTipo);
    } else {
      builder.SetValue("Empresa", Empresa);
      builder.SetValue("IdTipo", IdTipo);
      builder.SetValue("Usuario", Usuario);
    }
    builder.SetValue("Descricao", Descricao);
    builder.SetValue("Abreviatura", Abreviatura);
    builder.SetValue("Ativo", Ativo);
    builder.SetValue("EmiteBoleto", EmiteBoleto());
    builder.Execute();
  };
  if (State == StateNew) {
    Usuario = zyl::NomeUsuarioSessao();
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdTipo", Empresa); },
                             [&](int64_t id) {
                               IdTipo = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
    State = StatePersisted;
    MarkLoaded();
  } else {
    gravar(zyl::TQueryBuilderKind::Update);
  }
  if (EmiteBoleto()) {
    cobranca_->Empresa = Empresa;
    cobranca_->IdTipoDocumento = IdTipo;
    cobranca_->Save();
  }
  return true;
}

zyl::TPrimaryKey TTipoDocumento::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdTipo", IdTipo});
}

void TTipoDocumento::AssignTo(zyl::TActiveRecord& target) const {
  auto* destino = dynamic_cast<TTipoDocumento*>(&target);
  if (!destino) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (destino == this) return;
  destino->Empresa = Empresa;
  destino->IdTipo = IdTipo;
  destino->Descricao = Descricao;
  destino->Abreviatura = Abreviatura;
  destino->Ativo = Ativo;
  destino->Usuario = Usuario;
  cobranca_->AssignTo(*destino->cobranca_);
}

}  // namespace vexa
