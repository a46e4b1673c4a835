#include "foundation/data/Usuario.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/util/Format.h"
#include "foundation/util/PasswordScrambler.h"
#include "foundation/util/Strings.h"
#include "platform/fb/Client.h"

namespace zyl {
namespace {

// Another program may take the same MAX + 1 at once; the loser takes the next one.
constexpr int kTentativasDeId = 5;

std::string SN(bool value) {
  return value ? "S" : "N";
}

}  // namespace

std::unique_ptr<TUsuario> TUsuario::CreateComNome(const std::string& nome) {
  std::unique_ptr<TUsuario> usuario = NewRecord<TUsuario>();
  usuario->Nome = nome;
  return usuario;
}

std::unique_ptr<TUsuario> TUsuario::Localizar(int64_t id) {
  return FindRecord<TUsuario>(id);
}

void TUsuario::Initialize() {
  Limpar();
}

void TUsuario::Limpar() {
  IdUsuario = 0;
  Ativo = true;
  OperadorCaixa = false;
  Grupo = false;
  IdGrupo = 0;
  Nome.clear();
  NomeCompleto.clear();
  Usuario.clear();
  Senha.clear();
  Email.clear();
}

void TUsuario::Load(int64_t id) {
  Limpar();
  if (id == 0) {
    Usuario = Nome = kAdministrador;
    return;
  }
  IQuery& query = GetQuery();
  query.Open(Format("SELECT * FROM TGerUsuario WHERE IdUsuario=%d", id));
  if (query.Eof()) throw ERecordNotFound(Format("Usuário %d não encontrado!", id));
  LoadFromDataSet(query);
  TActiveRecord::Load(id);
}

void TUsuario::CarregarPorNome(const std::string& texto) {
  if (texto.empty()) return;
  IQuery& query = GetQuery();
  query.SetSQL("SELECT * FROM TGerUsuario WHERE Ativo='S' AND (Usuario=:Usuario OR Nome=:Nome)");
  query.ParamByName("Usuario").SetValue(texto);
  query.ParamByName("Nome").SetValue(texto);
  query.Open();
  if (query.Eof()) throw ERecordNotFound(Format("Usuário \"%s\" não encontrado", texto));
  LoadFromDataSet(query);
  // The row exists: a later Save updates it instead of inserting a copy.
  TActiveRecord::Load(IdUsuario);
}

void TUsuario::LoadFromDataSet(IDataSet& dataSet) {
  IdUsuario = dataSet.FieldByName("IdUsuario").AsInteger();
  Grupo = dataSet.FieldByName("Tipo").AsString() != "U";
  Nome = dataSet.FieldByName("Nome").AsString();
  NomeCompleto = dataSet.FieldByName("NomeCompleto").AsString();
  try {
    Senha = DecodeStoredPassword(dataSet.FieldByName("Senha").AsString());
  } catch (const EPasswordScrambler&) {
    Senha.clear();  // an unreadable stored value is no password; its bytes are never kept or shown
  }
  Usuario = Trim(dataSet.FieldByName("Usuario").AsString());
  if (Usuario.empty()) Usuario = Nome;
  Email = dataSet.FieldByName("Email").AsString();
  IdGrupo = dataSet.FieldByName("IdGrupo").AsInteger();
  ADM = dataSet.FieldByName("ADM").AsString() == "S";
  Ativo = dataSet.FieldByName("Ativo").AsString() == "S";
  OperadorCaixa = dataSet.FieldByName("OperadorCaixa").AsString() == "S";
  IdConta = dataSet.FieldByName("IdConta").AsInteger();
  Loaded = true;
}

TPrimaryKey TUsuario::GetPrimaryKey() const {
  return MakePrimaryKey({"IdUsuario", IdUsuario});
}

void TUsuario::GravarCamposExtras(IQueryBuilder&) {}

bool TUsuario::Save() {
  CheckValid();
  if (State != StateNew && State != StatePersisted) return true;

  const auto gravar = [this](TQueryBuilderKind kind) {
    TQueryBuilder& builder = GetQueryBuilder();
    builder.Init(kind, TableName());
    if (kind == TQueryBuilderKind::Update)
      builder.Where("IdUsuario", IdUsuario);
    else
      builder.SetValue("IdUsuario", IdUsuario);
    builder.SetValue("Tipo", Grupo ? "G" : "U");
    builder.SetValue("Nome", Nome);
    builder.SetValue("NomeCompleto", NomeCompleto);
    builder.SetValue("Senha", EncodeStoredPassword(Senha));
    builder.SetValue("Usuario", Trim(Usuario));
    builder.SetValue("IdGrupo", IdGrupo);
    builder.SetValue("ADM", SN(ADM));
    builder.SetValue("Ativo", SN(Ativo));
    builder.SetValue("OperadorCAIXA", SN(OperadorCaixa));
    builder.SetValue("IdConta", IdConta);
    builder.SetValue("Email", Email);
    GravarCamposExtras(builder);
    builder.Execute();
  };

  if (State == StatePersisted) {
    gravar(TQueryBuilderKind::Update);
    return true;
  }
  InserirComProximoId([&] { return NextId(TableName(), "IdUsuario"); },
                      [&](int64_t id) {
                        IdUsuario = static_cast<int32_t>(id);
                        gravar(TQueryBuilderKind::Insert);
                      },
                      kTentativasDeId);
  State = StatePersisted;
  return true;
}

void TUsuario::AssignTo(TActiveRecord& target) const {
  auto* usuario = dynamic_cast<TUsuario*>(&target);
  if (!usuario) {
    TActiveRecord::AssignTo(target);
    return;
  }
  usuario->IdUsuario = IdUsuario;
  usuario->Grupo = Grupo;
  usuario->Nome = Nome;
  usuario->NomeCompleto = NomeCompleto;
  usuario->Senha = Senha;
  usuario->Usuario = Usuario;
  usuario->IdGrupo = IdGrupo;
  usuario->ADM = ADM;
  usuario->Ativo = Ativo;
  usuario->OperadorCaixa = OperadorCaixa;
  usuario->IdConta = IdConta;
  usuario->Email = Email;
}

}  // namespace zyl
