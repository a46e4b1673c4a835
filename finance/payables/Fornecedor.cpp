/*
 * Maps a supplier or employee (TPagFornecedor, joined to its city for the state and the city's
 * postal code) to and from the database. It also builds new suppliers from an electronic invoice's
 * issuer or from the current company, and refuses deletion while other rows still reference the
 * supplier. Loading fills the record and its address from one row. Saving writes every column, by
 * update or by insert under the next id, then writes the employee's payroll events if they were
 * read. The credit balance is read from its column each time it is asked for.
 */
#include "finance/payables/Fornecedor.h"

#include "catalog/Campos.h"
#include "catalog/parties/Cidade.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <array>

namespace vexa {

namespace {

// Each lookup appends its WHERE clause to this SELECT, so loads by id and by document both get UF
// and the city's CEP.
constexpr char kSelect[] =
    "SELECT Fcd.*, Cid.UF, Cid.CEP AS CEPCidade FROM TPagFornecedor Fcd LEFT JOIN TGerCidade Cid ON Cid.IdCidade = "
    "Fcd.IdCidade ";
// Cast wider than the column: a longer text finds nothing instead of failing.
constexpr char kPorCPFCNPJ[] = "WHERE Fcd.CPFCNPJ = CAST(:CPFCNPJ AS VARCHAR(100))";
constexpr char kPorId[] = "WHERE Fcd.IdFornecedor = :IdFornecedor";
constexpr char kSaldo[] = "SELECT CreditoSaldo FROM TPagFornecedor WHERE IdFornecedor = :IdFornecedor";
constexpr char kExcluir[] = "DELETE FROM TPagFornecedor WHERE IdFornecedor = :IdFornecedor";

// What may reference a supplier, in the order the deletion names the first one found.
struct TReferencia {
  // The name put into the refusal message.
  const char* Rotulo;
  // Returns a row when at least one reference exists; the supplier id is bound as :Id.
  const char* Sql;
};
// Checked in this order; the first table with a reference stops the check, so later ones go
// unreported. Contas a Pagar also counts documents where the supplier is the employee.
constexpr std::array<TReferencia, 8> kReferencias{{
    {"Comissões", "SELECT FIRST 1 IdFornecedor FROM TColLancamento WHERE IdFornecedor = :Id"},
    {"Requisições de Compra", "SELECT FIRST 1 IdFornecedor FROM TReqCompra WHERE IdFornecedor = :Id"},
    {"Contas a Pagar", "SELECT FIRST 1 IdFornecedor FROM TPagDocumento WHERE IdFornecedor = :Id OR IdColaborador = :Id"},
    {"Notas de Entrada", "SELECT FIRST 1 IdFornecedor FROM TNFNNota WHERE IdFornecedor = :Id"},
    {"Pedidos", "SELECT FIRST 1 IdFornecedor FROM TVdaPedido WHERE IdFornecedor = :Id"},
    {"Lançamentos", "SELECT FIRST 1 IdFornecedor FROM TCtaLancamento WHERE IdFornecedor = :Id"},
    {"Tipo de Despesa", "SELECT FIRST 1 IdFornecedor FROM TPagDespesaTipo WHERE IdFornecedor = :Id"},
    {"Baixas", "SELECT FIRST 1 IdFornecedor FROM TPagBaixa WHERE IdFornecedor = :Id"},
}};

// Indexed by TFormaDeSincronismo: position 0 is fsTodos, and Colunas writes the text found at the
// enum's position.
constexpr std::array<const char*, 4> kFormasDeSincronismo{"TODOS", "CFOR", "CFAB", "CBAR"};

TFormaDeSincronismo FormaDeSincronismoDoTexto(const std::string& texto) {
  // An exact, case-sensitive match; a blank or unknown text becomes fsTodos.
  for (size_t i = 0; i < kFormasDeSincronismo.size(); ++i)
    if (texto == kFormasDeSincronismo[i]) return static_cast<TFormaDeSincronismo>(i);
  return TFormaDeSincronismo::fsTodos;
}

TTipoPessoa TipoPeloDocumento(const std::string& documento) {
  // Only a 14-character document makes a legal person; 11 characters, empty or any other length
  // counts as a natural person.
  return documento.size() == 14 ? TTipoPessoa::tpJuridica : TTipoPessoa::tpFisica;
}

zyl::Variant Texto(const std::string& texto) {
  return zyl::TextoOuNulo(texto);
}

zyl::Variant Flag(bool valor) {
  return zyl::Variant(zyl::BoolToSN(valor));
}

zyl::Variant Inteiro(int32_t valor) {
  return zyl::Variant(valor);
}

// The company's address texts are cut to 60 characters, trimmed and without accents.
std::string TextoDaEmpresa(const std::string& texto) {
  // The text is cut to its first 60 characters before accents are removed and the edges trimmed,
  // so the result can be shorter than 60.
  return zyl::Trim(zyl::RemoveAccents(zyl::Utf8Left(texto, 60)));
}

}  // namespace

nfe::TIndIEDest IndicadorIEDoCodigo(const std::string& codigo) {
  nfe::TIndIEDest indicador = nfe::TIndIEDest::inContribuinte;
  // Any code TryFromText does not recognise, blank included, becomes contributor.
  if (!nfe::TryFromText(codigo, indicador)) indicador = nfe::TIndIEDest::inContribuinte;
  return indicador;
}

void TFornecedor::Initialize() {
  // The address object must exist before Limpar, which clears it.
  endereco_ = zyl::NewRecord<TEndereco>();
  Empresa = zyl::IdEmpresaSessao();
  Limpar();
}

void TFornecedor::Limpar() {
  // Only these fields and the address are reset; the other fields keep their values until the next
  // LoadFromDataSet overwrites them.
  IdFornecedor = 0;
  Nome.clear();
  UF.clear();
  Colaborador = false;
  Salario = 0;
  IdDespesaTipo = 0;
  endereco_->Limpar();
}

std::unique_ptr<TFornecedor> TFornecedor::CreateDoEmitente(const TDadosEmitente& emitente) {
  std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
  fornecedor->Nome = zyl::UpperCase(emitente.xNome);
  // A blank trade name falls back to the legal name.
  fornecedor->Fantasia = zyl::UpperCase(zyl::IsBlank(emitente.xFant) ? emitente.xNome : emitente.xFant);
  fornecedor->Tipo = TipoPeloDocumento(emitente.CNPJCPF);
  fornecedor->Atividade = 1;
  fornecedor->CPFCNPJ = zyl::OnlyDigits(emitente.CNPJCPF);
  fornecedor->RGIE = emitente.IE;
  // Contributor only for a legal person with a state registration; a natural person is never
  // marked as one here.
  fornecedor->indIEDest = fornecedor->Tipo == TTipoPessoa::tpJuridica && !zyl::IsBlank(emitente.IE)
                              ? nfe::TIndIEDest::inContribuinte
                              : nfe::TIndIEDest::inNaoContribuinte;
  const nfe::TEnderDest& origem = emitente.Endereco;
  TEndereco& endereco = fornecedor->Endereco();
  endereco.SetIdCidade(CidadeDoDestinatarioNFe(origem));
  endereco.Endereco = zyl::UpperCase(origem.xLgr);
  endereco.Complemento = zyl::UpperCase(origem.xCpl);
  endereco.Bairro = zyl::UpperCase(origem.xBairro);
  endereco.Numero = origem.nro;
  // A CEP of 0 is stored as empty text.
  endereco.CEP = origem.CEP > 0 ? std::to_string(origem.CEP) : std::string();
  endereco.SetTelefone(origem.fone);
  endereco.SetFax(origem.fone);
  fornecedor->UF = origem.UF;
  return fornecedor;
}

// Load on a fresh record: an id of 0 or less leaves it cleared, and an unknown id raises
// ERecordNotFound.
std::unique_ptr<TFornecedor> TFornecedor::CarregarPorId(int32_t idFornecedor) {
  std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
  fornecedor->Load(idFornecedor);
  return fornecedor;
}

std::unique_ptr<TFornecedor> TFornecedor::LocalizarPorCPFCNPJ(const std::string& cpfCnpj) {
  // An empty document finds nothing, and no query is run.
  if (cpfCnpj.empty()) return nullptr;
  std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
  zyl::IQuery& query = fornecedor->GetQuery();
  zyl::AbrirComValores(query, std::string(kSelect) + kPorCPFCNPJ, {{"CPFCNPJ", zyl::Variant(cpfCnpj)}});
  // With no row, nullptr is returned and the record built for the query is dropped.
  if (query.Eof()) return nullptr;
  fornecedor->LoadFromDataSet(query);
  return fornecedor;
}

std::unique_ptr<TFornecedor> TFornecedor::CadastrarDaEmpresa(const TDadosEmpresaAtual& empresa) {
  // Only letters and digits are kept, so the type test and the later lookup both use the same
  // text.
  const std::string documento = zyl::OnlyLettersAndDigits(empresa.CpfCnpj);
  std::unique_ptr<TFornecedor> fornecedor = zyl::NewRecord<TFornecedor>();
  fornecedor->Nome = zyl::UpperCase(empresa.RazaoSocial);
  fornecedor->Fantasia =
      zyl::UpperCase(zyl::IsBlank(empresa.NomeFantasia) ? empresa.RazaoSocial : empresa.NomeFantasia);
  fornecedor->Tipo = TipoPeloDocumento(documento);
  fornecedor->CPFCNPJ = documento;
  // Written without the state registration, so not a contributor.
  fornecedor->indIEDest = nfe::TIndIEDest::inNaoContribuinte;
  TEndereco& endereco = fornecedor->Endereco();
  const TEnderecoEmpresaAtual& origem = empresa.Endereco;
  endereco.DefinirIdCidade(origem.IdCidade);
  endereco.Endereco = zyl::UpperCase(TextoDaEmpresa(origem.Endereco));
  endereco.Complemento = zyl::UpperCase(origem.Complemento);
  endereco.Bairro = zyl::UpperCase(origem.Bairro);
  endereco.Numero = origem.Numero;
  endereco.CEP = zyl::OnlyDigits(origem.CEP);
  endereco.SetTelefone(origem.Telefone);
  endereco.Fax.clear();
  endereco.Email.clear();
  // Saved as new, then read back by document, so the record returned carries the id the insert
  // gave it and the joined UF; nullptr if that lookup finds nothing.
  fornecedor->Save();
  return LocalizarPorCPFCNPJ(documento);
}

void TFornecedor::Load(int64_t idFornecedor) {
  // Already holding this persisted supplier: no query is run and the fields are left untouched.
  if (idFornecedor == IdFornecedor && State == StatePersisted) return;
  Limpar();
  // An id of 0 or less leaves a cleared record and raises nothing.
  if (idFornecedor <= 0) return;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, std::string(kSelect) + kPorId,
                       {{"IdFornecedor", zyl::Variant(static_cast<int32_t>(idFornecedor))}});
  if (query.Eof())
    throw zyl::ERecordNotFound(zyl::Format("Fornecedor %d não encontrado !!!", static_cast<int32_t>(idFornecedor)));
  LoadFromDataSet(query);
}

void TFornecedor::LoadFromDataSet(zyl::IDataSet& dataSet) {
  IdFornecedor = InteiroCampo(dataSet, "IdFornecedor");
  Empresa = InteiroCampo(dataSet, "Empresa");
  Nome = TextoCampo(dataSet, "Nome");
  Fantasia = zyl::Trim(TextoCampo(dataSet, "Fantasia"));
  Tipo = CharToTipoPessoa(TextoCampo(dataSet, "Tipo"));
  Atividade = static_cast<uint8_t>(InteiroCampo(dataSet, "Atividade", 5));
  CPFCNPJ = zyl::OnlyLettersAndDigits(TextoCampo(dataSet, "CPFCNPJ"));
  RGIE = TextoCampo(dataSet, "RGIE");
  OrgaoExpedidor = TextoCampo(dataSet, "OrgaoExpedidor");
  InscProdutor = TextoCampo(dataSet, "InscProdutor");
  UF = TextoCampo(dataSet, "UF");
  CNAE = TextoCampo(dataSet, "CNAE");
  TEndereco& endereco = *endereco_;
  endereco.Endereco = TextoCampo(dataSet, "Endereco");
  endereco.Numero = TextoCampo(dataSet, "Numero");
  endereco.Complemento = TextoCampo(dataSet, "Complemento");
  endereco.Bairro = TextoCampo(dataSet, "Bairro");
  endereco.DefinirIdCidade(InteiroCampo(dataSet, "IdCidade"));
  // The supplier's own CEP wins; when it is blank the city's CEP is used, digits only.
  endereco.CEP = zyl::OnlyDigits(zyl::IfBlank(TextoCampo(dataSet, "CEP"), TextoCampo(dataSet, "CEPCidade")));
  endereco.CaixaPostal = TextoCampo(dataSet, "CaixaPostal");
  endereco.SetTelefone(TextoCampo(dataSet, "Fone"));
  endereco.SetFax(TextoCampo(dataSet, "Fax"));
  endereco.HomePage = TextoCampo(dataSet, "HomePage");
  endereco.Email = TextoCampo(dataSet, "Email");
  // The address is marked as not new, since it was read from a stored row.
  endereco.Novo = false;
  Contato = TextoCampo(dataSet, "Contato");
  ContatoFone = TextoCampo(dataSet, "ContatoFone");
  Vendedor.Nome = TextoCampo(dataSet, "VendedorNome");
  Vendedor.TelefoneComercial = TextoCampo(dataSet, "VendedorFoneCom");
  Vendedor.Telefone = TextoCampo(dataSet, "VendedorFoneRes");
  Vendedor.Celular = TextoCampo(dataSet, "VendedorFoneCel");
  Vendedor.Email = TextoCampo(dataSet, "VendedorEmail");
  DataCadastro = DataCampo(dataSet, "DataCadastro");
  DataAdmissao = DataCampo(dataSet, "DataAdmissao");
  DataDemissao = DataCampo(dataSet, "DataDemissao");
  DiaEspecifico = InteiroCampo(dataSet, "DiaEspecifico");
  // Only "I" is inactive; a missing status reads as "A", active.
  Ativo = TextoCampo(dataSet, "Status", "A") != "I";
  Obs = TextoCampo(dataSet, "Obs");
  Matricula = TextoCampo(dataSet, "Matricula");
  Colaborador = FlagCampo(dataSet, "Colaborador", false);
  Salario = RealCampo(dataSet, "Salario");
  IdCargo = InteiroCampo(dataSet, "IdCargo");
  IdUsuario = InteiroCampo(dataSet, "IdUsuario");
  IdCentroCusto = InteiroCampo(dataSet, "IdCentroCusto");
  IdPlanoConta = InteiroCampo(dataSet, "IdPlanoConta");
  IdDepartamento = InteiroCampo(dataSet, "IdDepartamento");
  IdDespesaTipo = InteiroCampo(dataSet, "IdDespesaTipo");
  AtualizaNCM = FlagCampo(dataSet, "AtualizaNCM", false);
  AtualizaCEST = FlagCampo(dataSet, "AtualizaCEST", false);
  IdTributacao = InteiroCampo(dataSet, "IdTributacao");
  // Only "0" or "1" are regimes: anything else is refused as the fiscal layer refuses it.
  RegimeTributario = nfe::FromText<nfe::TRegTrib>(TextoCampo(dataSet, "RegimeTributario", "1"));
  indIEDest = IndicadorIEDoCodigo(TextoCampo(dataSet, "indIEDest"));
  ReducaoICMS = RealCampo(dataSet, "ReducaoICMS");
  ReducaoMVA = RealCampo(dataSet, "ReducaoMVA");
  CreditoIcms.Limitado = FlagCampo(dataSet, "CreditoIcmsLimitado", false);
  CreditoIcms.LimiteMaximo = RealCampo(dataSet, "CreditoIcmsLimiteMaximo");
  CreditoIcms.ForcarCalculo = FlagCampo(dataSet, "CreditoIcmsForcarCalculo", false);
  CreditoICMS = RealCampo(dataSet, "CreditoICMS");
  FormaDeSincronismo = FormaDeSincronismoDoTexto(TextoCampo(dataSet, "FormaDeSincronismo"));
  Usuario = TextoCampo(dataSet, "Usuario");
  State = StatePersisted;
  MarkLoaded();
}

// One column list serves both insert and update; the caller appends IdFornecedor.
zyl::TValoresSql TFornecedor::Colunas() const {
  const TEndereco& e = *endereco_;
  // Fantasia is written as FantasiaOuNome, so a blank trade name is stored as the legal name.
  return {{"Empresa", Inteiro(Empresa)},
          {"Nome", Texto(Nome)},
          {"Fantasia", Texto(FantasiaOuNome())},
          {"Tipo", zyl::Variant(TipoPessoaToChar(Tipo))},
          {"Atividade", zyl::Variant(static_cast<int>(Atividade))},
          {"CPFCNPJ", Texto(CPFCNPJ)},
          {"RGIE", Texto(RGIE)},
          {"OrgaoExpedidor", Texto(OrgaoExpedidor)},
          {"InscProdutor", Texto(InscProdutor)},
          {"CNAE", Texto(CNAE)},
          {"Endereco", Texto(e.Endereco)},
          {"Numero", Texto(e.Numero)},
          {"Complemento", Texto(e.Complemento)},
          {"Bairro", Texto(e.Bairro)},
          {"IdCidade", zyl::ReferenciaOuNulo(e.GetIdCidade())},
          {"CEP", Texto(zyl::OnlyDigits(e.CEP))},
          {"CaixaPostal", Texto(e.CaixaPostal)},
          {"Fone", Texto(zyl::OnlyDigits(e.Telefone))},
          {"Fax", Texto(zyl::OnlyDigits(e.Fax))},
          {"HomePage", Texto(e.HomePage)},
          {"Email", Texto(e.Email)},
          {"Contato", Texto(Contato)},
          {"ContatoFone", Texto(ContatoFone)},
          {"VendedorNome", Texto(Vendedor.Nome)},
          {"VendedorFoneCom", Texto(zyl::OnlyDigits(Vendedor.TelefoneComercial))},
          {"VendedorFoneRes", Texto(zyl::OnlyDigits(Vendedor.Telefone))},
          {"VendedorFoneCel", Texto(zyl::OnlyDigits(Vendedor.Celular))},
          {"VendedorEmail", Texto(Vendedor.Email)},
          {"DataCadastro", zyl::Variant(DataCadastro)},
          {"DataAdmissao", zyl::DataOuNulo(DataAdmissao)},
          {"DataDemissao", zyl::DataOuNulo(DataDemissao)},
          {"DiaEspecifico", Inteiro(DiaEspecifico)},
          {"Status", zyl::Variant(std::string(Ativo ? "A" : "I"))},
          {"Obs", Texto(Obs)},
          {"Matricula", Texto(Matricula)},
          {"Colaborador", Flag(Colaborador)},
          {"Salario", zyl::Variant(Salario)},
          {"IdCargo", Inteiro(IdCargo)},
          {"IdUsuario", Inteiro(IdUsuario)},
          {"IdCentroCusto", Inteiro(IdCentroCusto)},
          {"IdPlanoConta", Inteiro(IdPlanoConta)},
          {"IdDepartamento", Inteiro(IdDepartamento)},
          {"IdDespesaTipo", Inteiro(IdDespesaTipo)},
          {"AtualizaNCM", Flag(AtualizaNCM)},
          {"AtualizaCEST", Flag(AtualizaCEST)},
          {"IdTributacao", Inteiro(IdTributacao)},
          {"RegimeTributario", zyl::Variant(std::string(nfe::ToText(RegimeTributario)))},
          {"indIEDest", zyl::Variant(std::string(nfe::ToText(indIEDest)))},
          {"ReducaoICMS", zyl::Variant(ReducaoICMS)},
          {"ReducaoMVA", zyl::Variant(ReducaoMVA)},
          {"CreditoIcmsLimitado", Flag(CreditoIcms.Limitado)},
          {"CreditoIcmsLimiteMaximo", zyl::Variant(CreditoIcms.LimiteMaximo)},
          {"CreditoIcmsForcarCalculo", Flag(CreditoIcms.ForcarCalculo)},
          {"CreditoICMS", zyl::Variant(CreditoICMS)},
          {"FormaDeSincronismo",
           zyl::Variant(std::string(kFormasDeSincronismo[static_cast<size_t>(FormaDeSincronismo)]))},
          {"Usuario", Texto(Usuario)}};
}

void TFornecedor::Inserir() {
  zyl::IQuery& query = GetQuery();
  const zyl::TValoresSql colunas = Colunas();
  // The id is appended to a copy, so colunas stays untouched whatever id is passed in.
  const auto inserir = [&](int64_t id) {
    zyl::TValoresSql comId = colunas;
    comId.emplace_back("IdFornecedor", zyl::Variant(static_cast<int32_t>(id)));
    zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), comId), comId);
  };
  // An id set beforehand is inserted as it is; otherwise the table's next IdFornecedor is taken.
  if (IdFornecedor > 0) {
    inserir(IdFornecedor);
    return;
  }
  IdFornecedor = static_cast<int32_t>(
      zyl::InserirComProximoId([this] { return NextId(TableName(), "IdFornecedor"); }, inserir));
}

void TFornecedor::VerificarExclusao() {
  zyl::IQuery& query = GetQuery();
  for (const TReferencia& referencia : kReferencias) {
    // The supplier id is bound to :Id, which the Contas a Pagar query uses twice.
    zyl::AbrirComValores(query, referencia.Sql, {{"Id", zyl::Variant(IdFornecedor)}});
    if (!query.Eof())
      throw zyl::ZylException(zyl::Format("Fornecedor %s não pode ser excluído pois existem %s relacionado(a)s a ele!",
                                          Nome, std::string(referencia.Rotulo)));
  }
}

bool TFornecedor::Save() {
  // Deletion is checked before the base Save; the first reference found raises ZylException naming
  // it, e.g. "Pedidos", and nothing is deleted.
  if (State == StateDeleted) {
    VerificarExclusao();
    zyl::ExecutarComValores(GetQuery(), kExcluir, {{"IdFornecedor", zyl::Variant(IdFornecedor)}});
    return true;
  }
  if (!TActiveRecord::Save()) return false;
  if (State != StateNew && State != StatePersisted) return false;
  // The registration date and user are rewritten on every save, updates included.
  DataCadastro = zyl::Now();
  Usuario = zyl::CortadoParaColuna(Connection(), TableName(), "Usuario", zyl::NomeUsuarioSessao());
  if (State == StatePersisted) {
    const zyl::TValoresSql colunas = Colunas();
    const zyl::TValoresSql chave{{"IdFornecedor", zyl::Variant(IdFornecedor)}};
    zyl::TValoresSql todos = colunas;
    todos.insert(todos.end(), chave.begin(), chave.end());
    zyl::ExecutarComValores(GetQuery(), zyl::TextoUpdateComValores(TableName(), colunas, chave), todos);
  } else {
    Inserir();
  }
  State = StatePersisted;
  // Events never read are left as stored: saving an empty list would drop them.
  if (eventos_) {
    // The events take the supplier's id, which a fresh insert has only just assigned.
    eventos_->IdColaborador = IdFornecedor;
    eventos_->Save();
  }
  return true;
}

TEventosColaborador& TFornecedor::GetEventos() {
  if (!eventos_) eventos_ = zyl::NewRecord<TEventosColaborador>();
  // Read on first use and again when the supplier's id changed, so another supplier's events are
  // never saved under this one.
  if (!eventos_->Loaded || eventos_->IdColaborador != IdFornecedor) eventos_->Carregar(IdFornecedor);
  return *eventos_;
}

zyl::TPrimaryKey TFornecedor::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdFornecedor", IdFornecedor});
}

void TFornecedor::AssignTo(zyl::TActiveRecord& target) const {
  auto* outro = dynamic_cast<TFornecedor*>(&target);
  if (!outro) {
    TActiveRecord::AssignTo(target);
    return;
  }
  // Assigning a record to itself does nothing.
  if (outro == this) return;
  // Copies every field of the TCamposFornecedor base in one assignment, then the address into the
  // target's own address object, then the state.
  static_cast<TCamposFornecedor&>(*outro) = *this;
  endereco_->AssignTo(*outro->endereco_);
  outro->State = State;
}

std::string TFornecedor::InscricaoEstadual() const {
  // A legal person always gives RGIE; a natural person gives the producer registration only when a
  // contributor, otherwise empty text.
  if (Tipo != TTipoPessoa::tpFisica) return RGIE;
  return indIEDest == nfe::TIndIEDest::inContribuinte ? InscProdutor : std::string();
}

double TFornecedor::SaldoCreditoAtual() const {
  // Uses a query of its own, so the balance is read fresh from the database rather than from the
  // loaded record; no row gives 0.
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSaldo, {{"IdFornecedor", zyl::Variant(IdFornecedor)}});
  return query->Eof() ? 0 : query->FieldByName("CreditoSaldo").AsFloat();
}

bool TFornecedor::Carregar(int32_t idFornecedor) {
  try {
    // A missing supplier gives false and a cleared record instead of an exception; other errors
    // still propagate.
    Load(idFornecedor);
  } catch (const zyl::ERecordNotFound&) {
    Limpar();
    return false;
  }
  // An id of 0 or less loads nothing and also gives false.
  return idFornecedor > 0;
}

std::string TFornecedor::FantasiaOuNome() const {
  const std::string fantasia = zyl::Trim(Fantasia);
  // A trade name of only spaces counts as blank.
  return fantasia.empty() ? Nome : fantasia;
}

std::string TFornecedor::NomeComFantasia() const {
  const std::string fantasia = FantasiaOuNome();
  // E.g. Nome "ALFA LTDA" with Fantasia "ALFA" gives "ALFA LTDA (ALFA)"; a Fantasia equal to Nome,
  // or blank, gives just Nome.
  return fantasia == Nome ? Nome : Nome + " (" + fantasia + ")";
}

zyl::Currency TFornecedor::SaldoCredito() const {
  // The same fresh read, converted from double to Currency.
  return zyl::Currency::FromDouble(SaldoCreditoAtual());
}

}  // namespace vexa
