/*
 * Records for cities, their states and the states' countries, all filled from one joined SELECT
 * over TGerCidade, TGerEstados and TGerPaises. TCidade::LoadFromDataSet reads its own columns,
 * then hands the same row to its owned state, which hands it to its owned country. AssignTo copies
 * down the same chain. Saving a city updates it or inserts it under a NextId key; when the city's
 * UF is "EX", the abroad state and country are created first if absent. Free helpers turn records
 * into code-and-name territories, format numeric postcodes, and find or create the city of an NF-e
 * address.
 */
#include "catalog/parties/Cidade.h"

#include "catalog/Campos.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Format.h"
#include "foundation/util/PhoneMask.h"
#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// Ends with a space so that OpenJoined can append a WHERE clause directly. The LEFT JOINs keep a
// city whose state or country row is missing; its state and country columns then come back NULL.
constexpr char kSelectCidade[] =
    "SELECT Cid.*, Est.UF, Est.Nome AS NomeEstado, Est.CodigoIBGE AS CodIBGEEstado, Pai.Sigla AS SiglaPais, "
    "Pai.Nome AS NomePais, Pai.Codigo AS CodPais FROM TGerCidade Cid LEFT JOIN TGerEstados Est ON Est.UF=Cid.UF "
    "LEFT JOIN TGerPaises Pai ON Pai.Sigla=Est.Pais ";
// The parameters are cast wider than their columns: a longer text finds nothing instead of failing.
constexpr char kExisteUF[] = "SELECT 1 FROM TGerEstados WHERE UF = CAST(:uf AS VARCHAR(100))";
constexpr char kExisteSigla[] = "SELECT 1 FROM TGerPaises WHERE Sigla = CAST(:sigla AS VARCHAR(100))";

// Letters of the abroad state and country that GarantirExterior creates when they are absent.
constexpr char kUFExterior[] = "EX";
constexpr char kSiglaExterior[] = "EXT";

// Opens its own new query, so the record's query is left as it was. Returns true when at least one
// row matched the bound value.
bool Existe(const char* sql, const char* param, const std::string& valor) {
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(sql);
  query->ParamByName(param).SetAsString(valor);
  query->Open();
  return !query->Eof();
}

}  // namespace

const std::array<TUnidadeFederativaIBGE, 27> kUnidadesFederativas{{
    {"AC", 12, "Acre"},
    {"AL", 27, "Alagoas"},
    {"AM", 13, "Amazonas"},
    {"AP", 16, "Amapá"},
    {"BA", 29, "Bahia"},
    {"CE", 23, "Ceará"},
    {"DF", 53, "Distrito Federal"},
    {"ES", 32, "Espírito Santo"},
    {"GO", 52, "Goiás"},
    {"MA", 21, "Maranhão"},
    {"MG", 31, "Minas Gerais"},
    {"MS", 50, "Mato Grosso do Sul"},
    {"MT", 51, "Mato Grosso"},
    {"PA", 15, "Pará"},
    {"PB", 25, "Paraíba"},
    {"PE", 26, "Pernambuco"},
    {"PI", 22, "Piauí"},
    {"PR", 41, "Paraná"},
    {"RJ", 33, "Rio de Janeiro"},
    {"RN", 24, "Rio Grande do Norte"},
    {"RO", 11, "Rondônia"},
    {"RR", 14, "Roraima"},
    {"RS", 43, "Rio Grande do Sul"},
    {"SC", 42, "Santa Catarina"},
    {"SE", 28, "Sergipe"},
    {"SP", 35, "São Paulo"},
    {"TO", 17, "Tocantins"},
}};

TTerritorio CriarTerritorio(int32_t codigo, std::string nome) {
  return TTerritorio{codigo, std::move(nome)};
}

TTerritorio TerritorioDaCidade(const TCidade& cidade) {
  return CriarTerritorio(cidade.CodigoIBGE, cidade.Nome);
}

TTerritorio TerritorioDoEstado(const IUnidadeFederativa& estado) {
  return CriarTerritorio(estado.GetCodigoIBGE(), estado.GetNome());
}

TTerritorio TerritorioDoPais(const IPais& pais) {
  return CriarTerritorio(pais.GetCodigo(), pais.GetNome());
}

// Zero or negative gives an empty string. Otherwise the number is zero-padded to 8 digits, e.g.
// 1310100 becomes "01310100".
std::string CepDeNumero(int32_t cep) {
  if (cep <= 0) return {};
  return zyl::Format("%.8d", cep);
}

// ---- TPais --------------------------------------------------------------------------------------------

const zyl::TRecordFields& TPais::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("Sigla", &TPais::Sigla),
      zyl::Column("Nome", &TPais::Nome),
      zyl::Column("Codigo", &TPais::Codigo),
      zyl::Column("DDI", &TPais::DDI),
  };
  return fields;
}

bool TPais::ExisteSigla(const std::string& sigla) {
  return Existe(kExisteSigla, "sigla", sigla);
}

zyl::TPrimaryKey TPais::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Sigla", Sigla});
}

// Reads the aliased column names of kSelectCidade, not TGerPaises' own names, so it fits only rows
// of that joined query. DDI is not among the aliases, so the "55" fallback applies when the row
// has no DDI column.
void TPais::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Sigla = TextoCampo(dataSet, "SiglaPais");
  Nome = TextoCampo(dataSet, "NomePais");
  Codigo = InteiroCampo(dataSet, "CodPais");
  DDI = TextoCampo(dataSet, "DDI", "55");
  MarkLoaded();
}

// DDI is not written; only Sigla, Nome and Codigo reach the table.
bool TPais::Save() {
  if (State == StateDeleted) {
    Delete();
    return true;
  }
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName());
  builder.SetValue("Sigla", Sigla);
  builder.SetValue("Nome", Nome);
  builder.SetValue("Codigo", Codigo);
  builder.Execute();
  State = StatePersisted;
  return true;
}

// ---- TUnidadeFederativa -------------------------------------------------------------------------------

const zyl::TRecordFields& TUnidadeFederativa::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("CodigoIBGE", &TUnidadeFederativa::CodigoIBGE),
      zyl::Column("Nome", &TUnidadeFederativa::Nome),
      zyl::Column("UF", &TUnidadeFederativa::UF),
      zyl::Column("Pais", &TUnidadeFederativa::Pais),
  };
  return fields;
}

// Must run before LoadFromDataSet, AssignTo, GetPaisRecord or GetPais, which all dereference
// pais_.
void TUnidadeFederativa::Initialize() {
  pais_ = zyl::NewRecord<TPais>();
}

bool TUnidadeFederativa::ExisteUF(const std::string& uf) {
  return Existe(kExisteUF, "uf", uf);
}

zyl::TPrimaryKey TUnidadeFederativa::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"UF", UF});
}

void TUnidadeFederativa::LoadFromDataSet(zyl::IDataSet& dataSet) {
  UF = TextoCampo(dataSet, "UF");
  Nome = TextoCampo(dataSet, "NomeEstado");
  Pais = TextoCampo(dataSet, "SiglaPais");
  CodigoIBGE = InteiroCampo(dataSet, "CodIBGEEstado");
  // The country reads the very same row, so that row must come from kSelectCidade as well.
  pais_->LoadFromDataSet(dataSet);
  MarkLoaded();
}

void TUnidadeFederativa::AssignTo(zyl::TActiveRecord& target) const {
  TActiveRecord::AssignTo(target);
  // The target is cast to a state with no check. It must be a TUnidadeFederativa whose own country
  // already exists.
  pais_->AssignTo(*static_cast<TUnidadeFederativa&>(target).pais_);
}

bool TUnidadeFederativa::Save() {
  if (State == StateDeleted) {
    Delete();
    return true;
  }
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName());
  builder.SetValue("UF", UF);
  builder.SetValue("NOME", Nome);
  builder.SetValue("CodigoIBGE", CodigoIBGE);
  builder.SetValue("Pais", Pais);
  // The record holds no user field, so the session user's name is written on each save.
  builder.SetValue("Usuario", zyl::NomeUsuarioSessao());
  builder.Execute();
  State = StatePersisted;
  return true;
}

// ---- TCidade ------------------------------------------------------------------------------------------

const zyl::TRecordFields& TCidade::FieldTable() const {
  static const zyl::TRecordFields fields{
      zyl::Column("IdCidade", &TCidade::IdCidade),
      zyl::Column("Nome", &TCidade::Nome),
      zyl::Column("Tipo", &TCidade::Tipo),
      zyl::Column("Cep", &TCidade::Cep),
      zyl::Column("CodigoIBGE", &TCidade::CodigoIBGE),
      zyl::Column("DDD", &TCidade::DDD),
      zyl::Column("IssQn", &TCidade::IssQn),
      zyl::Column("UF", &TCidade::UF),
      zyl::Column("Usuario", &TCidade::Usuario),
  };
  return fields;
}

void TCidade::Initialize() {
  // Must run before any load, assignment or GarantirExterior, which all dereference estado_.
  estado_ = zyl::NewRecord<TUnidadeFederativa>();
}

std::unique_ptr<TCidade> TCidade::LocalizarPorId(int32_t id) {
  return zyl::FindRecord<TCidade>(id);
}

void TCidade::Limpar() {
  IdCidade = 0;
  Nome.clear();
  Tipo = "M";
  Cep.clear();
  CodigoIBGE = 0;
  DDD.clear();
  IssQn = 0;
  UF.clear();
  Usuario.clear();
}

void TCidade::OpenJoined(const std::string& condition, int32_t value) {
  // condition is a format with one %d, filled by value and appended after the joined SELECT. For
  // example, "WHERE IdCidade=%d" with 42 ends the SQL in "WHERE IdCidade=42".
  GetQuery().Open(std::string(kSelectCidade) + zyl::Format(condition, value));
}

void TCidade::Load(int64_t id) {
  // Id 0 and the held id return without a query. Otherwise the fields are cleared first, so a
  // failed lookup leaves an emptied city.
  if (id == 0 || id == IdCidade) return;
  Limpar();
  OpenJoined("WHERE IdCidade=%d", static_cast<int32_t>(id));
  if (GetQuery().Eof()) throw zyl::ERecordNotFound(zyl::Format("Cidade não localizada !!! (Id: %d)", id));
  LoadFromDataSet(GetQuery());
  TActiveRecord::Load(id);
}

// A miss does not clear the record: when no row matches, the current fields stay. With several
// cities of one code, the first row returned wins.
bool TCidade::CarregarPorCodigoIBGE(int32_t codigo) {
  OpenJoined("WHERE Cid.CodigoIBGE=%d ", codigo);
  if (GetQuery().Eof()) return false;
  LoadFromDataSet(GetQuery());
  // Marked persisted directly, without TActiveRecord::Load, so a later Save updates this row.
  State = StatePersisted;
  return true;
}

void TCidade::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Limpar();
  IdCidade = InteiroCampo(dataSet, "IdCidade");
  CodigoIBGE = InteiroCampo(dataSet, "CodigoIBGE");
  Nome = TextoCampo(dataSet, "Nome");
  UF = TextoCampo(dataSet, "UF");
  const std::string cep = TextoCampo(dataSet, "Cep");
  // A stored CEP with no digits at all becomes empty rather than a bare mask; any other value is
  // masked.
  Cep = zyl::OnlyDigits(cep).empty() ? std::string() : zyl::FormatCep(cep);
  DDD = zyl::AreaCode(TextoCampo(dataSet, "DDD"));
  Tipo = TextoCampo(dataSet, "Tipo");
  IssQn = RealCampo(dataSet, "IssQn");
  Usuario = TextoCampo(dataSet, "Usuario");
  // The state, and through it the country, read this same joined row.
  estado_->LoadFromDataSet(dataSet);
  MarkLoaded();
}

std::string TCidade::ToString() const {
  return Nome + " - " + UF;
}

void TCidade::AssignTo(zyl::TActiveRecord& target) const {
  TActiveRecord::AssignTo(target);
  // The target is cast to a city with no check, so it must be a TCidade with its own state
  // created.
  estado_->AssignTo(*static_cast<TCidade&>(target).estado_);
}

zyl::TPrimaryKey TCidade::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdCidade", IdCidade});
}

void TCidade::GarantirExterior() {
  // Returns at once when the "EX" state row exists, whether or not its country row does.
  if (TUnidadeFederativa::ExisteUF(kUFExterior)) return;
  // Uses the city's own state and country records as scratch space. After this call they hold the
  // abroad values in place of what was loaded.
  TPais& pais = estado_->GetPaisRecord();
  if (!TPais::ExisteSigla(kSiglaExterior)) {
    pais.Sigla = kSiglaExterior;
    pais.Nome = "EXTERIOR";
    pais.Codigo = 9999;
    pais.Save();
  }
  estado_->CodigoIBGE = 99;
  estado_->Nome = "EXTERIOR";
  estado_->UF = kUFExterior;
  estado_->Pais = kSiglaExterior;
  // Saved after the country, so the state's Pais letters name a country row that now exists.
  estado_->Save();
}

bool TCidade::Save() {
  if (State == StateDeleted) {
    Delete();
    return true;
  }
  // A record in any other state returns true without writing.
  if (State != StateNew && State != StatePersisted) return true;
  CheckValid();
  if (UF == kUFExterior) GarantirExterior();

  // One writer serves both paths: an insert sets the key as a column, an update uses it in the
  // WHERE clause. The CEP is written as digits only, e.g. "01.310-100" becomes "01310100".
  auto gravar = [this](zyl::TQueryBuilderKind kind) {
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    builder.Init(kind, TableName());
    if (kind == zyl::TQueryBuilderKind::Insert)
      builder.SetValue("IdCidade", IdCidade);
    else
      builder.Where("IdCidade", IdCidade);
    builder.SetValue("Nome", Nome);
    builder.SetValue("CodigoIBGE", CodigoIBGE);
    builder.SetValue("CEP", zyl::OnlyDigits(Cep));
    builder.SetValue("DDD", DDD);
    builder.SetValue("Tipo", Tipo);
    builder.SetValue("IssQn", IssQn);
    builder.SetValue("UF", UF);
    // IdPais comes from the state's country record. Loading fills it from the join;
    // CidadeDoDestinatarioNFe fills it from the address.
    builder.SetValue("IdPais", estado_->GetPaisRecord().Codigo);
    builder.SetValue("Usuario", Usuario);
    builder.Execute();
  };

  if (State == StatePersisted) {
    gravar(zyl::TQueryBuilderKind::Update);
  } else {
    // A new city takes its id inside the insert callback, so each attempt writes the id it was
    // handed.
    zyl::InserirComProximoId([this] { return NextId(TableName(), "IdCidade"); },
                             [&](int64_t id) {
                               IdCidade = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
  }
  State = StatePersisted;
  return true;
}

// ---- NF-e recipients ----------------------------------------------------------------------------------

int32_t CidadeDoDestinatarioNFe(const nfe::TEnderDest& endereco) {
  std::unique_ptr<TCidade> cidade = zyl::NewRecord<TCidade>();
  if (cidade->CarregarPorCodigoIBGE(endereco.cMun)) return cidade->IdCidade;
  // Replaced by a fresh record before it is filled, so nothing from the failed lookup carries into
  // the insert.
  cidade = zyl::NewRecord<TCidade>();
  cidade->Nome = zyl::UpperCase(endereco.xMun);
  cidade->Cep = CepDeNumero(endereco.CEP);
  cidade->CodigoIBGE = endereco.cMun;
  cidade->UF = endereco.UF;
  cidade->Usuario = "IMPORTACAO XML";
  // Only the country's code and name are set here; Save then writes IdPais from this code.
  TPais& pais = cidade->GetEstadoRecord().GetPaisRecord();
  pais.Codigo = endereco.cPais;
  pais.Nome = endereco.xPais;
  cidade->Save();
  // The id read after Save is the one that the insert callback assigned.
  return cidade->IdCidade;
}

}  // namespace vexa
