/*
 * Reads, checks and writes the salespeople of the session's company. Load runs the joined select
 * and hands the row to LoadFromDataSet, which lets the base class read it first, then adds the
 * speciality and Tipo, unscrambles both passwords and notes the stored name and active flag. Save
 * checks the record, then either deletes or runs the namesake test and writes through Gravar.
 * Gravar binds one parameter set for both insert and update and scrambles the passwords on the way
 * out. The noted name and flag let an update skip the namesake test when neither changed.
 */
#include "catalog/sales/Comissionado.h"

#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "foundation/util/PasswordScrambler.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// Filtered by company as well as id, so the same id under another company is not found.
constexpr char kSelect[] =
    "SELECT c.*, t.Descricao AS EspecialidadeDescricao FROM TVdaComissionado c "
    "JOIN TVdaComissionadoTipo t ON t.Id = c.especialidade_id "
    "WHERE c.Empresa = :Empresa AND c.IdComissionado = :IdComissionado";

// The login compares names ignoring case, so the test does too.
constexpr char kSelectHomonimo[] =
    "SELECT FIRST 1 c.IdComissionado FROM TVdaComissionado c "
    "WHERE UPPER(c.Nome) = UPPER(CAST(:Nome AS VARCHAR(60))) AND c.Ativo = 'S' AND c.Empresa = :Empresa "
    "AND c.IdComissionado <> :IdComissionado";

// Gravar binds the same parameter set for this and kUpdate, so both carry Empresa and
// IdComissionado.
constexpr char kInsert[] =
    "INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Endereco, Fone, Senha, especialidade_id, "
    "Produto1, Produto2, Servico1, Servico2, recebe_comissao_por_produto, recebe_comissao_por_servico, "
    "FPSolicitaSenha, FPLogin, FPSenha, Usuario, Ativo, UtilizaCaixa, Gerente, TempoSenha, IdUsuarioVinculado, "
    "IdGrupoComissao, CartaoIdentifid) VALUES (:Empresa, :IdComissionado, :Nome, :Endereco, :Fone, :Senha, "
    ":especialidade_id, :Produto1, :Produto2, :Servico1, :Servico2, :recebe_comissao_por_produto, "
    ":recebe_comissao_por_servico, :FPSolicitaSenha, :FPLogin, :FPSenha, :Usuario, :Ativo, :UtilizaCaixa, "
    ":Gerente, :TempoSenha, :IdUsuarioVinculado, :IdGrupoComissao, :CartaoIdentifid)";

constexpr char kUpdate[] =
    "UPDATE TVdaComissionado SET Nome = :Nome, Endereco = :Endereco, Fone = :Fone, Senha = :Senha, "
    "especialidade_id = :especialidade_id, Produto1 = :Produto1, Produto2 = :Produto2, Servico1 = :Servico1, "
    "Servico2 = :Servico2, recebe_comissao_por_produto = :recebe_comissao_por_produto, "
    "recebe_comissao_por_servico = :recebe_comissao_por_servico, FPSolicitaSenha = :FPSolicitaSenha, "
    "FPLogin = :FPLogin, FPSenha = :FPSenha, Usuario = :Usuario, Ativo = :Ativo, UtilizaCaixa = :UtilizaCaixa, "
    "Gerente = :Gerente, TempoSenha = :TempoSenha, IdUsuarioVinculado = :IdUsuarioVinculado, "
    "IdGrupoComissao = :IdGrupoComissao, CartaoIdentifid = :CartaoIdentifid "
    "WHERE Empresa = :Empresa AND IdComissionado = :IdComissionado";

constexpr char kDelete[] = "DELETE FROM TVdaComissionado WHERE Empresa = :Empresa AND IdComissionado = :IdComissionado";

// Speciality 1 gives Tipo 1, and any other id, 0 included, gives 2: speciality 3 gives 2.
uint8_t TipoDaEspecialidade(int32_t idEspecialidade) {
  return idEspecialidade == 1 ? 1 : 2;
}

// The login reads passwords under the built-in key with their letter case, so they are kept so here.
std::string SenhaLegivel(const std::string& armazenada) {
  try {
    return zyl::UnscrambleBuiltIn(armazenada);
  } catch (const zyl::EPasswordScrambler&) {
    // A value the scrambler rejects is kept as read, so such a row still loads.
    return armazenada;
  }
}

// Applied only when binding in Gravar, so Senha and FPSenha stay plain in memory after a save.
std::string SenhaArmazenada(const std::string& senha) {
  return zyl::EncodeStoredPassword(senha, zyl::ScramblerSettings().BuiltInKey);
}

}  // namespace

// Especialidade, Tipo and BaseComissao are not listed, so LoadFromDataSet and AssignTo set them by
// hand. Usuario is written from the session and is not held.
const zyl::TRecordFields& TComissionado::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("Empresa", &TComissionado::Empresa),
      zyl::Column("IdComissionado", &TComissionado::IdComissionado),
      zyl::Column("Nome", &TComissionado::Nome),
      zyl::Column("Ativo", &TComissionado::Ativo),
      zyl::Column("Produto1", &TComissionado::Produto1),
      zyl::Column("Produto2", &TComissionado::Produto2),
      zyl::Column("Servico1", &TComissionado::Servico1),
      zyl::Column("Servico2", &TComissionado::Servico2),
      zyl::Column("recebe_comissao_por_produto", &TComissionado::RecebeComissaoPorProduto),
      zyl::Column("recebe_comissao_por_servico", &TComissionado::RecebeComissaoPorServico),
      zyl::Column("Endereco", &TComissionado::Endereco),
      zyl::Column("Fone", &TComissionado::Fone),
      zyl::Column("UtilizaCaixa", &TComissionado::UtilizaCaixa),
      zyl::Column("Gerente", &TComissionado::Gerente),
      zyl::Column("IdUsuarioVinculado", &TComissionado::IdUsuarioVinculado),
      zyl::Column("IdGrupoComissao", &TComissionado::IdGrupoComissao),
      zyl::Column("CartaoIdentifid", &TComissionado::CartaoIdentifid),
      zyl::Column("Senha", &TComissionado::Senha),
      zyl::Column("TempoSenha", &TComissionado::TempoSenha),
      zyl::Column("FPSolicitaSenha", &TComissionado::FPSolicitaSenha),
      zyl::Column("FPLogin", &TComissionado::FPLogin),
      zyl::Column("FPSenha", &TComissionado::FPSenha),
  };
  return fields;
}

std::unique_ptr<TComissionado> TComissionado::CreateCopia(const TComissionado& other) {
  std::unique_ptr<TComissionado> copia = zyl::NewRecord<TComissionado>();
  copia->Assign(other);
  return copia;
}

std::unique_ptr<TComissionado> TComissionado::BuscarPorId(int64_t id) {
  if (id == 0) return nullptr;
  return zyl::FindRecord<TComissionado>(id);
}

// Load and the name test both filter by Empresa, so it is taken from the session before either
// runs.
void TComissionado::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
}

void TComissionado::Limpar() {
  IdComissionado = 0;
  Especialidade = TEspecialidade();
  Nome.clear();
  Ativo = true;
  Tipo = 1;
}

zyl::TPrimaryKey TComissionado::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdComissionado", IdComissionado});
}

std::string TComissionado::ToString() const {
  return zyl::Format("%.3d - %s", IdComissionado, Nome);
}

void TComissionado::Load(int64_t id) {
  // A new record asked for id 0 returns here untouched, because its IdComissionado is already 0.
  if (id == IdComissionado) return;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelect);
  query.ParamByName("Empresa").SetAsInteger(Empresa);
  query.ParamByName("IdComissionado").SetAsInteger(id);
  query.Open();
  if (query.Eof()) throw zyl::ERecordNotFound(zyl::Format("Comissionado %d não encontrado !!!", id));
  LoadFromDataSet(query);
  IdComissionado = static_cast<int32_t>(id);
  // The base Load runs last, after every field has its value.
  TActiveRecord::Load(id);
}

void TComissionado::LoadFromDataSet(zyl::IDataSet& dataSet) {
  TActiveRecord::LoadFromDataSet(dataSet);
  Especialidade.Id = dataSet.FieldByName("especialidade_id").AsInteger();
  // A dataset read without the join has no description column; the description is then left empty
  // instead of failing.
  Especialidade.Descricao = dataSet.FieldExists("EspecialidadeDescricao")
                                ? dataSet.FieldByName("EspecialidadeDescricao").AsString()
                                : std::string();
  // Tipo follows the stored speciality on each read, whatever was assigned before.
  Tipo = TipoDaEspecialidade(Especialidade.Id);
  Senha = SenhaLegivel(Senha);
  FPSenha = SenhaLegivel(FPSenha);
  // Save compares against these to decide whether the namesake test is needed.
  nomeGravado_ = Nome;
  ativoGravado_ = Ativo;
}

void TComissionado::VerificarNome(bool excluirProprio) {
  // An empty name is not tested.
  if (Nome.empty()) return;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectHomonimo);
  query.ParamByName("Nome").SetAsString(Nome);
  query.ParamByName("Empresa").SetAsInteger(Empresa);
  // A new salesperson has no row yet, whatever id it was given.
  query.ParamByName("IdComissionado").SetAsInteger(excluirProprio ? IdComissionado : -1);
  query.Open();
  const bool existe = !query.Eof();
  // Closed before the result is acted on, so the shared query is free when the exception leaves.
  query.Close();
  if (existe) throw zyl::ZylException(zyl::Format("Já existe um comissionado com o nome \"%s\" !!!", Nome));
}

// Binds every column for either command. Usuario is the session's user name, the passwords are
// scrambled here, and the flags go through BoolToSN.
void TComissionado::Gravar(const char* comando) {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(comando);
  query.ParamByName("Empresa").SetAsInteger(Empresa);
  query.ParamByName("IdComissionado").SetAsInteger(IdComissionado);
  query.ParamByName("Nome").SetAsString(Nome);
  query.ParamByName("Endereco").SetAsString(Endereco);
  query.ParamByName("Fone").SetAsString(Fone);
  query.ParamByName("Senha").SetAsString(SenhaArmazenada(Senha));
  query.ParamByName("especialidade_id").SetAsInteger(Especialidade.Id);
  query.ParamByName("Produto1").SetAsFloat(Produto1);
  query.ParamByName("Produto2").SetAsFloat(Produto2);
  query.ParamByName("Servico1").SetAsFloat(Servico1);
  query.ParamByName("Servico2").SetAsFloat(Servico2);
  query.ParamByName("recebe_comissao_por_produto").SetAsString(zyl::BoolToSN(RecebeComissaoPorProduto));
  query.ParamByName("recebe_comissao_por_servico").SetAsString(zyl::BoolToSN(RecebeComissaoPorServico));
  query.ParamByName("FPSolicitaSenha").SetAsString(zyl::BoolToSN(FPSolicitaSenha));
  query.ParamByName("FPLogin").SetAsString(FPLogin);
  query.ParamByName("FPSenha").SetAsString(SenhaArmazenada(FPSenha));
  query.ParamByName("Usuario").SetAsString(zyl::NomeUsuarioSessao());
  query.ParamByName("Ativo").SetAsString(zyl::BoolToSN(Ativo));
  query.ParamByName("UtilizaCaixa").SetAsString(zyl::BoolToSN(UtilizaCaixa));
  query.ParamByName("Gerente").SetAsString(zyl::BoolToSN(Gerente));
  query.ParamByName("TempoSenha").SetAsInteger(TempoSenha);
  query.ParamByName("IdUsuarioVinculado").SetAsReference(IdUsuarioVinculado);
  query.ParamByName("IdGrupoComissao").SetAsReference(IdGrupoComissao);
  query.ParamByName("CartaoIdentifid").SetAsString(CartaoIdentifid);
  query.ExecSQL();
}

bool TComissionado::Save() {
  // Runs before any write.
  CheckValid();
  // A delete skips the name test and leaves the noted name and flag as they were.
  if (State == StateDeleted) {
    zyl::IQuery& query = GetQuery();
    query.SetSQL(kDelete);
    query.ParamByName("Empresa").SetAsInteger(Empresa);
    query.ParamByName("IdComissionado").SetAsInteger(IdComissionado);
    query.ExecSQL();
    return true;
  }
  if (State == StatePersisted) {
    // Renaming "Ana" to "ANA" or reactivating runs the test with the record's own row excluded;
    // deactivating, or keeping both name and flag, skips it.
    if (Nome != nomeGravado_ || (Ativo && !ativoGravado_)) VerificarNome(true);
    Gravar(kUpdate);
  } else {
    // A new record's test excludes no row, so an active namesake with any id blocks the insert.
    VerificarNome(false);
    // A given id is inserted as it is. Id 0 asks InserirComProximoId for the company's next id,
    // which is set on the record before the insert.
    if (IdComissionado != 0)
      Gravar(kInsert);
    else
      zyl::InserirComProximoId([this] { return NextId(TableName(), "IdComissionado", Empresa); },
                               [this](int64_t id) {
                                 IdComissionado = static_cast<int32_t>(id);
                                 Gravar(kInsert);
                               });
    // Marked as stored so the next Save updates.
    State = StatePersisted;
  }
  // Refreshed only after a write succeeds, so the next update compares against what was just
  // written.
  nomeGravado_ = Nome;
  ativoGravado_ = Ativo;
  return true;
}

void TComissionado::AssignTo(zyl::TActiveRecord& target) const {
  TActiveRecord::AssignTo(target);
  // The cast takes target to be a TComissionado.
  auto& outro = static_cast<TComissionado&>(target);
  outro.Especialidade = Especialidade;
  outro.Tipo = Tipo;
  outro.BaseComissao = BaseComissao;
}

}  // namespace vexa
