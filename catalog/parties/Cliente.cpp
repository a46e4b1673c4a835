/*
 * Customer record spread over several tables: the person row in TGerPessoa (read through the
 * VCliente view), a per-company row in TRecClienteEmpresa, and address rows in TRecClienteEndereco
 * held by an owned address collection. Load, CarregarPorCpfCnpj and CarregarPorRGIE all end in
 * LerPrimeiraLinha and LoadFromDataSet. Save writes the person, then the company row, then the
 * addresses, and publishes TClienteAtualizado. Each customer subscribes to that event in
 * Initialize, and Handle copies a saved customer onto other instances of the same id in the same
 * thread. Details such as billing data live in a holder tied to the id they were read under.
 */
#include "catalog/parties/Cliente.h"

#include "catalog/Campos.h"
#include "catalog/parties/Cidade.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/PhoneMask.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Validators.h"

#include <typeinfo>

namespace vexa {

namespace {

constexpr char kTabelaPessoa[] = "TGerPessoa";
constexpr char kTabelaEmpresa[] = "TRecClienteEmpresa";
constexpr char kTabelaEnderecos[] = "TRecClienteEndereco";

constexpr char kSelectPorId[] = "SELECT * FROM VCliente WHERE IdCliente = :IdCliente";
// The parameters are cast wider than their columns: a longer text finds nothing instead of failing.
constexpr char kSelectPorCpfCnpj[] = "SELECT * FROM VCliente WHERE CPFCNPJ = CAST(:cpfcnpj AS VARCHAR(100))";
// Four spellings of one RG/IE are matched: as typed, padded to 11 digits, and two forms without
// leading zeros. CarregarPorRGIE fills them.
constexpr char kSelectPorRGIE[] =
    "SELECT * FROM VCliente WHERE RGIE = CAST(:exato AS VARCHAR(100)) OR RGIE = CAST(:onze AS VARCHAR(100)) "
    "OR RGIE = CAST(:semzeros11 AS VARCHAR(100)) OR RGIE = CAST(:semzeros AS VARCHAR(100))";
constexpr char kBuscarPorCpfCnpj[] =
    "SELECT IdPessoa, Nome FROM TGerPessoa WHERE CPFCNPJ = CAST(:cpfcnpj AS VARCHAR(100))";
// An acquirer's row: TFinAdquirente names the person as its IdAdquirente, in any company.
constexpr char kPessoaDeAdquirente[] = "SELECT FIRST 1 1 FROM TFinAdquirente WHERE IdAdquirente = ?";
// Formatted with the id rather than bound. IdParaInclusao uses it to test whether a preset id is
// still free.
constexpr char kExistePessoa[] = "SELECT 1 FROM TGerPessoa WHERE IdPessoa=%d";
constexpr char kSelectEmpresa[] =
    "SELECT * FROM TRecClienteEmpresa WHERE Empresa = :Empresa AND IdCliente = :IdCliente";

// Stored in place of a name that is empty after trimming.
constexpr char kNomeNaoIdentificado[] = "NAO IDENTIFICADO";
// An IE equal to this after trimming and upper-casing does not require the contributor indicator.
constexpr char kIsento[] = "ISENTO";
constexpr size_t kDigitosRG = 11;

// Whether the numbered system parameter is switched on.
bool Ligado(zyl::TParametroEnum numero) {
  return zyl::Parametro(numero)->AsBoolean();
}

// A CPF as 11 digits: the RG/IE lookups also try it with the zeros a form may have dropped or added.
std::string ComZerosAte11(const std::string& digitos) {
  // E.g. "12345" gives "00000012345". Eleven or more digits come back unchanged.
  return digitos.size() >= kDigitosRG ? digitos : std::string(kDigitosRG - digitos.size(), '0') + digitos;
}

// A CEP with no digits gives an empty string rather than a bare mask.
std::string CepMascarado(const std::string& cep) {
  return zyl::OnlyDigits(cep).empty() ? std::string() : zyl::FormatCep(cep);
}

}  // namespace

// ---- creation -----------------------------------------------------------------------------------------

void TCliente::Initialize() {
  TipoPessoa = TTipoPessoa::tpFisica;
  IndicadorIE = nfe::TIndIEDest::inNaoContribuinte;
  RegimeTributario = nfe::TRegTrib::RTSimplesNacional;
  Cliente = true;
  Ativo = true;
  PreCadastro = false;
  Contato = TContato{};
  ContatoVendedor = TContato{};
  // The addresses and the details holder are created here, because every accessor and save
  // dereferences them.
  enderecos_ = zyl::NewCollection<TEnderecosCliente>();
  detalhes_ = std::make_unique<zyl::TActiveRecordDetails>();
  // Both dates start equal. GravarPessoa sets DataAtualizacao again from the server clock on each
  // save.
  DataCadastro = zyl::Now();
  DataAtualizacao = DataCadastro;
  Usuario = zyl::NomeUsuarioSessao();
  // Every customer listens for saves of any customer. inscrito_ lets the destructor unsubscribe
  // only an instance that did subscribe.
  zyl::GetEventBus().Subscribe<TClienteAtualizado>(*this);
  inscrito_ = true;
}

TCliente::~TCliente() {
  if (inscrito_) zyl::GetEventBus().Unsubscribe(*this);
}

std::unique_ptr<TCliente> TCliente::CreateComDocumento(const std::string& nome, const std::string& documento) {
  std::unique_ptr<TCliente> cliente = zyl::NewRecord<TCliente>();
  cliente->Nome = nome;
  cliente->Fantasia = nome;
  // Reduced to letters and digits, then formatted. The raw document decides between an individual
  // and a company.
  cliente->CpfCnpj = zyl::FormatCpfCnpj(zyl::OnlyLettersAndDigits(documento));
  cliente->TipoPessoa = DocumentoDePessoaFisica(documento) ? TTipoPessoa::tpFisica : TTipoPessoa::tpJuridica;
  return cliente;
}

std::unique_ptr<TCliente> TCliente::CreateDeDestinatarioNFe(const nfe::TDest& dest) {
  std::unique_ptr<TCliente> cliente = zyl::NewRecord<TCliente>();
  cliente->Nome = zyl::UpperCase(dest.xNome);
  cliente->Fantasia = cliente->Nome;
  const std::string documento = zyl::OnlyLettersAndDigits(dest.CNPJCPF);
  cliente->CpfCnpj = zyl::FormatCpfCnpj(documento);
  // Only a 14-character document counts as a company; any other length, empty included, gives an
  // individual.
  cliente->TipoPessoa = documento.size() == 14 ? TTipoPessoa::tpJuridica : TTipoPessoa::tpFisica;
  cliente->IE = dest.IE;
  // The IE also becomes the RG number, with no issuer and an empty date.
  cliente->RG = CriarRG(dest.IE, "", zyl::TDateTime());
  cliente->InscMunicipal = dest.IM;
  // A blank IE means non-contributor. Anything else, "ISENTO" included, gives contributor.
  cliente->IndicadorIE = zyl::IsBlank(dest.IE) ? nfe::TIndIEDest::inNaoContribuinte : nfe::TIndIEDest::inContribuinte;

  const nfe::TEnderDest& origem = dest.EnderDest;
  TEndereco& endereco = cliente->EnderecoPrincipal();
  // Finds or creates the city of the address's IBGE code first. This can insert a row into
  // TGerCidade even if the customer is never saved.
  endereco.SetIdCidade(CidadeDoDestinatarioNFe(origem));
  endereco.Endereco = zyl::UpperCase(origem.xLgr);
  endereco.Numero = origem.nro;
  endereco.Complemento = zyl::UpperCase(origem.xCpl);
  endereco.Bairro = zyl::UpperCase(origem.xBairro);
  endereco.CaixaPostal.clear();
  endereco.CEP = CepDeNumero(origem.CEP);
  // The address has one phone, which fills both the telephone and the fax.
  endereco.SetTelefone(origem.fone);
  endereco.SetFax(origem.fone);
  endereco.HomePage.clear();
  endereco.Email.clear();
  return cliente;
}

void TCliente::Limpar() {
  TCamposCliente campos;  // the creation values, then what a reset keeps or sets
  campos.Ativo = Ativo;
  campos.DataCadastro = DataCadastro;
  campos.DataAtualizacao = DataAtualizacao;
  campos.CNAE = CNAE;
  campos.RegimeTributario = RegimeTributario;
  campos.Cliente = Cliente;
  campos.PreCadastro = PreCadastro;
  campos.Usuario = Usuario;
  campos.TipoPessoa = TTipoPessoa::tpFisica;
  campos.IndicadorIE = nfe::TIndIEDest::inNaoContribuinte;
  campos.DocIdentificacao = "RG/IE";
  campos.LimiteCredito.Tipo = "UNICO";
  campos.GeraComissao = true;
  campos.CondicaoEspecifica = Ligado(zyl::TParametroEnum::RecCondicaoEspecifica);
  // The condition id is read only when specific conditions are on; otherwise it is 0.
  campos.IdCondicao =
      campos.CondicaoEspecifica ? zyl::Parametro(zyl::TParametroEnum::RecIdCondicaoEspecifica)->AsInteger() : 0;
  campos.FormaCrediario = Ligado(zyl::TParametroEnum::CliCompraNoCrediario);
  campos.FormaCheque = Ligado(zyl::TParametroEnum::CliCompraNoCheque);
  campos.FormaCartao = Ligado(zyl::TParametroEnum::CliCompraNoCartao);
  campos.FormaConvenio = Ligado(zyl::TParametroEnum::CliCompraNoConvenio);
  // Assigns the whole customer part at once. Any field not set above takes TCamposCliente's
  // default, while addresses and details are untouched.
  static_cast<TCamposCliente&>(*this) = campos;

  enderecos_->Esvaziar();
  // Emptied addresses leave a main address that gets the default city from the parameters.
  enderecos_->Principal().DefinirIdCidade(zyl::Parametro(zyl::TParametroEnum::GerIdCidadePadrao)->AsInteger());
}

// ---- loading ------------------------------------------------------------------------------------------

void TCliente::Load(int64_t id) {
  // Id 0 and the held id return without a query, so unsaved edits on the held customer survive a
  // repeated Load.
  if (id == 0 || id == IdCliente) return;
  Limpar();
  // Set before the query so it can be bound. On a miss the id stays set while State is new.
  IdCliente = static_cast<int32_t>(id);
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectPorId, {{"IdCliente", IdCliente}});
  if (!LerPrimeiraLinha(query)) throw zyl::ERecordNotFound(zyl::Format("Cliente %d não encontrado!", id));
}

bool TCliente::LerPrimeiraLinha(zyl::IQuery& query) {
  if (query.Eof()) {
    // Reset and not stored: a later Save inserts instead of updating a row that is not there.
    State = StateNew;
    return false;
  }
  // Marked persisted before the row is read, because LoadFromDataSet loads stored addresses only
  // for a persisted customer.
  State = StatePersisted;
  // Read before LoadFromDataSet, which needs the id for the company row, the addresses and the
  // details.
  IdCliente = query.FieldByName("IdCliente").AsInteger();
  LoadFromDataSet(query);
  return true;
}

bool TCliente::CarregarPorCpfCnpj(const std::string& cpfCnpj) {
  Limpar();
  const std::string documento = zyl::OnlyLettersAndDigits(cpfCnpj);
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectPorCpfCnpj);
  query.ParamByName("cpfcnpj").SetAsString(documento);
  // An empty document skips the query and reports not found, leaving a cleared, new customer.
  if (documento.empty()) {
    State = StateNew;
    return false;
  }
  query.Open();
  return LerPrimeiraLinha(query);
}

bool TCliente::CarregarPorRGIE(const std::string& rgie) {
  Limpar();
  const std::string digitos = zyl::OnlyDigits(rgie);
  if (digitos.empty()) {
    State = StateNew;
    return false;
  }
  const std::string semZeros = zyl::TrimLeftChar(digitos, '0');
  // E.g. "00123" gives exato "00123", onze "00000000123", semzeros11 "00123" and semzeros "123".
  // With 11 digits, "01234567890" gives exato and onze "01234567890", and semzeros11 and semzeros
  // "1234567890".
  const bool onze = digitos.size() == kDigitosRG;
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kSelectPorRGIE);
  query.ParamByName("exato").SetAsString(digitos);
  query.ParamByName("onze").SetAsString(onze ? digitos : ComZerosAte11(digitos));
  query.ParamByName("semzeros11").SetAsString(onze ? semZeros : digitos);
  query.ParamByName("semzeros").SetAsString(semZeros);
  query.Open();
  return LerPrimeiraLinha(query);
}

void TCliente::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // Taken from the row when the column is there; otherwise the held id is kept.
  if (dataSet.FieldExists("IdCliente")) IdCliente = dataSet.FieldByName("IdCliente").AsInteger();
  LerLinha(dataSet);
  if (idDetalhes_ != IdCliente) {
    // Details read for another customer must never be saved under this one's key.
    detalhes_ = std::make_unique<zyl::TActiveRecordDetails>();
    idDetalhes_ = IdCliente;
  }

  zyl::IQueryPtr empresa = zyl::NewQuery();
  // The cost centre is per company: it is read for the session's company and is 0 when that
  // company has no row.
  zyl::AbrirComValores(*empresa, kSelectEmpresa, {{"Empresa", zyl::IdEmpresaSessao()}, {"IdCliente", IdCliente}});
  IdCentroCusto = empresa->Eof() ? 0 : InteiroCampo(*empresa, "IdCentroCusto");

  TEndereco& principal = enderecos_->Principal();
  // A persisted customer takes its addresses from TRecClienteEndereco. A main address found there
  // ends loading.
  if (State == StatePersisted) {
    enderecos_->Carregar(IdCliente);
    if (!principal.Novo) {
      MarkLoaded();
      return;
    }
  }
  // Not stored, or stored without a main-address row: the person row's own address columns, so a later
  // save writes them back instead of blanking them.
  principal.Tipo = TEndereco::kTipoPrincipal;
  // The person row carries main-address columns, so the main address reads them from this same
  // row.
  principal.LoadFromDataSet(dataSet);
  // Marked not new, so this address counts as present from now on.
  principal.Novo = false;
  MarkLoaded();
}

void TCliente::LerLinha(zyl::IDataSet& dataSet) {
  Nome = TextoCampo(dataSet, "Nome");
  Fantasia = TextoCampo(dataSet, "Fantasia");
  // Any value other than "F", empty included, reads as a company.
  TipoPessoa = TextoCampo(dataSet, "Pessoa") == "F" ? TTipoPessoa::tpFisica : TTipoPessoa::tpJuridica;
  DocIdentificacao = TextoCampo(dataSet, "DocIdentificacao");
  CpfCnpj = zyl::FormatCpfCnpj(TextoCampo(dataSet, "CpfCnpj"));
  // The RGIE column feeds both the RG number and the IE. GravarPessoa writes back one or the other
  // by person type.
  RG = CriarRG(TextoCampo(dataSet, "RGIE"), TextoCampo(dataSet, "OrgaoExpedidor"),
               DataCampo(dataSet, "data_expedicao_doc"));
  IE = TextoCampo(dataSet, "RGIE");
  InscMunicipal = TextoCampo(dataSet, "InscMunicipal");
  InscProdutor = TextoCampo(dataSet, "InscProdutor");
  IdEstrangeiro = TextoCampo(dataSet, "IdEstrangeiro");
  Ativo = FlagCampo(dataSet, "Ativo", true);
  PreCadastro = FlagCampo(dataSet, "PreCadastro", false);
  DataCadastro = DataCampo(dataSet, "DataCadastro");
  DataAtualizacao = DataCampo(dataSet, "DataAtualizacao");
  // An unreadable indicator falls back to non-contributor and an unreadable regime to the normal
  // regime. Limpar, by contrast, keeps the regime held.
  if (!nfe::TryFromText(TextoCampo(dataSet, "indIEDest"), IndicadorIE))
    IndicadorIE = nfe::TIndIEDest::inNaoContribuinte;
  Matricula = TextoCampo(dataSet, "Matricula");
  Obs = TextoCampo(dataSet, "Obs");
  CNAE = TextoCampo(dataSet, "CNAE");
  if (!nfe::TryFromText(TextoCampo(dataSet, "RegimeTributario"), RegimeTributario))
    RegimeTributario = nfe::TRegTrib::RTRegimeNormal;
  ContatoVendedor = TContato{};
  ContatoVendedor.Nome = TextoCampo(dataSet, "VendedorNome");
  ContatoVendedor.TelefoneComercial = TextoCampo(dataSet, "VendedorFoneCom");
  ContatoVendedor.Telefone = TextoCampo(dataSet, "VendedorFoneRes");
  ContatoVendedor.Celular = TextoCampo(dataSet, "VendedorFoneCel");
  ContatoVendedor.Email = TextoCampo(dataSet, "VendedorEmail");
  Contato = TContato{};
  Contato.Nome = TextoCampo(dataSet, "Contato");
  Contato.Telefone = TextoCampo(dataSet, "ContatoFone");
  Cliente = FlagCampo(dataSet, "Cliente", true);
  IdClassificacao = InteiroCampo(dataSet, "IdClassificacao");
  IdRegiao = InteiroCampo(dataSet, "IdRegiao");
  DescontoNaVenda = FlagCampo(dataSet, "DescontoNaVenda", false);
  DescontoNaVendaValor = MoedaCampo(dataSet, "DescontoNaVendaValor");
  DescontoAplicar = RealCampo(dataSet, "DescontoAplicar");
  AcrescimoNaVenda = FlagCampo(dataSet, "AcrescimoNaVenda", false);
  AcrescimoNaVendaValor = MoedaCampo(dataSet, "AcrescimoNaVendaValor");
  CondicaoEspecifica = FlagCampo(dataSet, "CondicaoEspecifica", false);
  IdCondicao = InteiroCampo(dataSet, "IdCondicao");
  VendedorEspecifico = FlagCampo(dataSet, "VendedorEspecifico", false);
  IdComissionado = InteiroCampo(dataSet, "IdComissionado");
  // The reserved amount is not in the row, so the value already held is passed through.
  LimiteCredito = CriarLimiteCredito(TextoCampo(dataSet, "Limite"), DataCampo(dataSet, "LimiteVcto"),
                                     RealCampo(dataSet, "LimiteValor"), LimiteCredito.Reservado,
                                     InteiroCampo(dataSet, "ChequeQuantidade"));
  CreditoSaldo = RealCampo(dataSet, "CreditoSaldo");
  FormaCrediario = FlagCampo(dataSet, "FormaCrediario", false);
  FormaCheque = FlagCampo(dataSet, "FormaCheque", false);
  FormaCartao = FlagCampo(dataSet, "FormaCartao", false);
  FormaConvenio = FlagCampo(dataSet, "FormaConvenio", false);
  ClubeDesconto = FlagCampo(dataSet, "ClubeDesconto", false);
  GeraComissao = FlagCampo(dataSet, "GeraComissao", true);
  Conveniada = FlagCampo(dataSet, "Conveniada", false);
  Mensalidade = MoedaCampo(dataSet, "Mensalidade");
  Usuario = TextoCampo(dataSet, "Usuario");
}

void TCliente::CarregarEnderecos() const {
  // Reads addresses only for a persisted customer whose collection belongs to another id, so
  // repeated accessor calls query once.
  if (State == StatePersisted && enderecos_->IdCliente != IdCliente) enderecos_->Carregar(IdCliente);
}

TEndereco& TCliente::EnderecoPrincipal() {
  CarregarEnderecos();
  return enderecos_->Principal();
}

TEnderecosCliente& TCliente::Enderecos() {
  CarregarEnderecos();
  return *enderecos_;
}

const TEndereco& TCliente::GetEnderecoPrincipal() const {
  CarregarEnderecos();
  return enderecos_->Principal();
}

// ---- validation and saving ----------------------------------------------------------------------------

bool TCliente::Validate() {
  zyl::TErrorList& erros = GetErrors();
  erros.Clear();
  // Only non-individuals with a non-blank IE are checked, against the main address's state. A
  // rejected IE adds code 1; an IE other than "ISENTO" on a non-contributor adds code 2.
  if (TipoPessoa != TTipoPessoa::tpFisica && zyl::IsNotBlank(IE)) {
    const std::string queixa = zyl::ValidarIE(IE, EnderecoPrincipal().GetUF());
    if (!queixa.empty()) erros.AddWithCode(1, "IE: " + queixa);
    if (zyl::UpperCase(zyl::Trim(IE)) != kIsento && IndicadorIE != nfe::TIndIEDest::inContribuinte)
      erros.AddWithCode(2, "Cliente com Inscrição Estadual deve ser definido como CONTRIBUINTE!");
  }
  const std::string documento = CpfCnpjDigitos();
  // Acquirers' rows share documents on purpose (one without a CNPJ of its own holds the company's, some
  // acquirers one CNPJ); refusing one would lose the card payment that names it.
  if (Ligado(zyl::TParametroEnum::CliImpedeCpfCnpjDuplicado) && !documento.empty() && !EhDeAdquirente()) {
    TClienteRec encontrado;
    // Any match is a duplicate for a new customer; for a stored one, only a match under another id
    // is. E.g. stored 12 finding 12 passes, finding 30 adds code 3.
    if (BuscarClientePorCpfCnpj(documento, encontrado) && (State == StateNew || encontrado.IdCliente != IdCliente))
      erros.AddWithCode(3, zyl::Format("Cliente já cadastrado !!!\r\nCódigo..:%.6d\r\nNome....:%s\r\nCPF/CNPJ:%s",
                                       encontrado.IdCliente, encontrado.Nome, CpfCnpj));
  }
  return erros.Count() == 0;
}

bool TCliente::EhDeAdquirente() const {
  // Id 0 costs no query and is not an acquirer.
  return IdCliente != 0 && !zyl::QueryScalarParams(kPessoaDeAdquirente, {zyl::Variant(IdCliente)}).IsEmptyOrNull();
}

int32_t TCliente::IdParaInclusao() {
  // A preset id is kept when no person row has it yet; otherwise, and for 0, the next TGerPessoa
  // id is drawn. E.g. IdCliente 500 with no row 500 inserts as 500.
  if (IdCliente != 0 && zyl::QueryScalar(zyl::Format(kExistePessoa, IdCliente)).IsEmptyOrNull()) return IdCliente;
  return static_cast<int32_t>(NextId(kTabelaPessoa, "IdPessoa"));
}

bool TCliente::Save() {
  CheckValid();
  // A customer in any other state returns true without writing.
  if (State != StateNew && State != StatePersisted) return true;
  Usuario = zyl::NomeUsuarioSessao();
  // Order matters: the person write settles IdCliente, which the company and address rows then
  // use.
  GravarPessoa();
  GravarEmpresa();
  GravarEnderecos();
  AposGravarEnderecos();
  State = StatePersisted;
  // Published after State is persisted, so instances that copy this one through AssignTo take the
  // persisted state.
  zyl::GetEventBus().Publish(std::make_unique<TClienteAtualizado>(*this));
  return true;
}

void TCliente::GravarPessoa() {
  const std::string nome = zyl::Trim(Nome);
  // The trimmed name replaces the field, and a blank one is stored as "NAO IDENTIFICADO".
  Nome = nome.empty() ? kNomeNaoIdentificado : nome;
  DataAtualizacao = zyl::ServerNow();
  // The person row's address columns are taken from the main address, so that row mirrors it on
  // every save.
  const TEndereco& endereco = enderecos_->Principal();

  auto gravar = [&](zyl::TQueryBuilderKind kind) {
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    builder.Init(kind, kTabelaPessoa);
    if (kind == zyl::TQueryBuilderKind::Insert)
      builder.SetValue("IdPessoa", IdCliente);
    else
      builder.Where("IdPessoa", IdCliente);
    builder.SetValue("Pessoa", TipoPessoa == TTipoPessoa::tpFisica ? "F" : "J");
    builder.SetValue("Nome", Nome);
    builder.SetValue("Fantasia", Fantasia);
    builder.SetValue("Matricula", Matricula);
    builder.SetValue("CPFCNPJ", CpfCnpjDigitos());
    builder.SetValue("DocIdentificacao", DocIdentificacao);
    // One column holds the RG number for individuals and the IE for companies.
    builder.SetValue("RGIE", TipoPessoa == TTipoPessoa::tpFisica ? RG.Numero : IE);
    builder.SetValue("OrgaoExpedidor", RG.OrgaoExpedidor);
    // The RG's issue date is read from this column, so it is written back too.
    builder.SetValue("data_expedicao_doc", RG.DataExpedicao);
    builder.SetValue("InscProdutor", InscProdutor);
    builder.SetValue("InscMunicipal", InscMunicipal);
    builder.SetValue("IdEstrangeiro", IdEstrangeiro);
    builder.SetValue("DataAtualizacao", DataAtualizacao);
    builder.SetValue("Obs", Obs);
    builder.SetValue("Ativo", Ativo);
    builder.SetValue("PreCadastro", PreCadastro);
    builder.SetValue("CNAE", CNAE);
    builder.SetValue("RegimeTributario", nfe::ToText(RegimeTributario));
    builder.SetValue("indIEDest", nfe::ToText(IndicadorIE));
    builder.SetValue("VendedorNome", ContatoVendedor.Nome);
    builder.SetValue("VendedorFoneCom", ContatoVendedor.TelefoneComercial);
    builder.SetValue("VendedorFoneRes", ContatoVendedor.Telefone);
    builder.SetValue("VendedorFoneCel", ContatoVendedor.Celular);
    builder.SetValue("VendedorEmail", ContatoVendedor.Email);
    builder.SetValue("Contato", Contato.Nome);
    builder.SetValue("ContatoFone", Contato.Telefone);
    builder.SetValue("Endereco", endereco.Endereco);
    builder.SetValue("Numero", endereco.GetNumero());
    builder.SetValue("Complemento", endereco.Complemento);
    builder.SetValue("Bairro", endereco.Bairro);
    builder.SetValue("IdCidade", endereco.GetIdCidade());
    builder.SetValue("CEP", endereco.GetCEP());
    builder.SetValue("CaixaPostal", endereco.CaixaPostal);
    builder.SetValue("Fone", endereco.Telefone);
    builder.SetValue("Celular", endereco.Celular);
    builder.SetValue("HomePage", endereco.HomePage);
    builder.SetValue("Email", endereco.Email);
    builder.SetValue("IdClassificacao", IdClassificacao);
    builder.SetValue("IdRegiao", IdRegiao);
    builder.SetValue("Limite", LimiteCredito.Tipo);
    builder.SetValue("LimiteValor", LimiteCredito.Valor);
    builder.SetValue("LimiteVcto", LimiteCredito.Vencimento);
    builder.SetValue("ChequeQuantidade", LimiteCredito.QtdeCheques);
    builder.SetValue("DescontoNaVenda", DescontoNaVenda);
    builder.SetValue("DescontoNaVendaValor", DescontoNaVendaValor);
    builder.SetValue("DescontoAplicar", DescontoAplicar);
    builder.SetValue("AcrescimoNaVenda", AcrescimoNaVenda);
    builder.SetValue("AcrescimoNaVendaValor", AcrescimoNaVendaValor);
    builder.SetValue("GeraComissao", GeraComissao);
    builder.SetValue("Conveniada", Conveniada);
    builder.SetValue("VendedorEspecifico", VendedorEspecifico);
    builder.SetValue("IdComissionado", IdComissionado);
    builder.SetValue("CondicaoEspecifica", CondicaoEspecifica);
    builder.SetValue("IdCondicao", IdCondicao);
    builder.SetValue("FormaCrediario", FormaCrediario);
    builder.SetValue("FormaCheque", FormaCheque);
    builder.SetValue("FormaCartao", FormaCartao);
    builder.SetValue("FormaConvenio", FormaConvenio);
    builder.SetValue("ClubeDesconto", ClubeDesconto);
    builder.SetValue("Mensalidade", Mensalidade);
    builder.SetValue("Cliente", Cliente);
    builder.SetValue("Usuario", Usuario);
    // Extra columns go in last, just before the single Execute.
    GravarCamposExtras(builder);
    builder.Execute();
  };

  if (State == StatePersisted) {
    gravar(zyl::TQueryBuilderKind::Update);
  } else {
    // A new customer's id comes from IdParaInclusao inside the insert, so a free preset id is
    // kept.
    zyl::InserirComProximoId([this] { return IdParaInclusao(); },
                             [&](int64_t id) {
                               IdCliente = static_cast<int32_t>(id);
                               gravar(zyl::TQueryBuilderKind::Insert);
                             });
  }
  // Details asked for before the first insert were read under the id the customer had then.
  idDetalhes_ = IdCliente;
  // Written under the final key, once the person row exists.
  detalhes_->SaveAll(GetPrimaryKey());
}

void TCliente::GravarEmpresa() {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // Keyed by customer and company, so each company gets its own row; it is written on every save.
  builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, kTabelaEmpresa, "IdCliente, Empresa");
  builder.SetValue("Empresa", zyl::IdEmpresaSessao());
  builder.SetValue("IdCliente", IdCliente);
  builder.SetValue("IdCentroCusto", IdCentroCusto);
  builder.Execute();
}

void TCliente::GravarEnderecos() {
  zyl::TQueryBuilder& builder = GetQueryBuilder();
  // All address rows are deleted and then rewritten. Binding the collection to this id keeps
  // CarregarEnderecos from reloading over it.
  builder.DeleteFmt(kTabelaEnderecos, "IdCliente=%d", IdCliente);
  enderecos_->IdCliente = IdCliente;

  auto inserir = [&](const TEndereco& endereco, uint8_t tipo) {
    builder.Init(zyl::TQueryBuilderKind::Insert, kTabelaEnderecos);
    builder.SetValue("IdCliente", IdCliente);
    builder.SetValue("Tipo", tipo);
    builder.SetValue("Endereco", endereco.Endereco);
    builder.SetValue("Numero", endereco.GetNumero());
    builder.SetValue("Complemento", endereco.Complemento);
    builder.SetValue("Bairro", endereco.Bairro);
    builder.SetValue("IdCidade", endereco.GetIdCidade());
    // Unlike the person row, the address row stores the CEP masked; a CEP with no digits becomes
    // empty.
    builder.SetValue("CEP", CepMascarado(endereco.GetCEP()));
    builder.SetValue("CaixaPostal", endereco.CaixaPostal);
    builder.SetValue("Fone", endereco.Telefone);
    builder.SetValue("Celular", endereco.Celular);
    builder.SetValue("HomePage", endereco.HomePage);
    builder.SetValue("Email", endereco.Email);
    builder.SetValue("Observacao", endereco.Observacao);
    builder.SetValue("CoordenadaLatitude", endereco.Coordenadas.Latitude);
    builder.SetValue("CoordenadaLongitude", endereco.Coordenadas.Longitude);
    builder.Execute();
  };
  // The main address is written first under its own type, then each entry of the collection under
  // its stored type.
  inserir(enderecos_->Principal(), TEndereco::kTipoPrincipal);
  for (const TEndereco& endereco : *enderecos_) inserir(endereco, endereco.Tipo);
}

// ---- reading ------------------------------------------------------------------------------------------

zyl::TPrimaryKey TCliente::GetPrimaryKey() const {
  // The key column is TGerPessoa's IdPessoa, which holds IdCliente.
  return zyl::MakePrimaryKey({"IdPessoa", IdCliente});
}

std::string TCliente::ToString() const {
  return zyl::Format("%s %s (ID: %d)", "Cliente", Nome, IdCliente);
}

void TCliente::AssignTo(zyl::TActiveRecord& target) const {
  // A target that is not a customer goes to the base class; assigning to itself returns at once.
  auto* alvo = dynamic_cast<TCliente*>(&target);
  if (!alvo) {
    TActiveRecord::AssignTo(target);  // raises: not a customer
    return;
  }
  if (alvo == this) return;
  // Copies every plain field through the base part, then the addresses, the details, the details'
  // id and the state.
  static_cast<TCamposCliente&>(*alvo) = *this;
  alvo->enderecos_->Assign(enderecos_.get());
  alvo->detalhes_->Assign(*detalhes_);
  alvo->idDetalhes_ = idDetalhes_;
  alvo->State = State;
}

std::string TCliente::CpfCnpjDigitos() const {
  return zyl::OnlyLettersAndDigits(CpfCnpj);
}

std::string TCliente::GetNomeComFantasia() const {
  // E.g. Nome "ACME LTDA" with Fantasia "ACME" gives "ACME LTDA (ACME)". An empty or equal trade
  // name gives the name alone.
  if (Fantasia.empty() || Fantasia == Nome) return Nome;
  return Nome + " (" + Fantasia + ")";
}

void TCliente::PreencherClienteRec(TClienteRec& rec) const {
  rec = CriarClienteRec(IdCliente, GetNomeComFantasia(), CpfCnpj);
}

bool TCliente::PossuiDescontoNaVenda() const {
  // The flag alone is not enough; the percentage must also be above zero.
  return DescontoNaVenda && DescontoAplicar > 0;
}

std::vector<std::string> TCliente::ListarTelefones() const {
  const TEndereco& principal = GetEnderecoPrincipal();
  // Phones of the main address come first, then the contact's and the salesperson's, then each
  // entry's phone, mobile and fax.
  std::vector<std::string> telefones{
      principal.Telefone,
      principal.Fax,
      principal.Celular,
      Contato.Celular,
      Contato.Telefone,
      Contato.TelefoneComercial,
      ContatoVendedor.Celular,
      ContatoVendedor.Telefone,
      ContatoVendedor.TelefoneComercial,
  };
  for (const TEndereco& endereco : *enderecos_) {
    telefones.push_back(endereco.Telefone);
    telefones.push_back(endereco.Celular);
    telefones.push_back(endereco.Fax);
  }
  // Compared as shown: the same number typed with and without its mask is one phone.
  std::vector<std::string> formatados;
  for (const std::string& telefone : telefones) {
    const std::string formatado = zyl::FormatPhone(zyl::Trim(telefone));
    // Entries that are blank after formatting are dropped.
    if (!formatado.empty()) formatados.push_back(formatado);
  }
  return zyl::DistinctStrings(formatados);
}

TCobrancaCliente& TCliente::GetDadosCobranca(TDadosCobranca& dados) const {
  // The held billing data is copied into dados, and the returned reference points to the held
  // detail itself.
  TCobrancaCliente& cobranca = Detalhe<TCobrancaCliente>();
  dados = cobranca.Dados;
  return cobranca;
}

std::string TCliente::GetInscricaoEstadual() const {
  // The producer registration takes precedence over the IE when present.
  return InscProdutor.empty() ? IE : InscProdutor;
}

int32_t TCliente::GetAtividade() const {
  return GetContribuinte().Atividade;
}

bool TCliente::GetCreditoOutorgado() const {
  return GetContribuinte().CreditoOutorgado;
}

bool TCliente::GetSubstitutoTributario() const {
  return GetContribuinte().SubstitutoTributario;
}

void TCliente::GetCreditoIcms(TCreditoIcms& credito) const {
  credito = GetContribuinte().CreditoIcms;
}

int32_t TCliente::GetDestinoOperacao() const {
  return GetContribuinte().DestinoOperacao;
}

void TCliente::Handle(zyl::TEvent& event) {
  // Records belong to the thread that made them: another thread's objects are not touched from here.
  if (OwnerThread() != zyl::CurrentThreadId()) return;
  const auto* atualizado = dynamic_cast<const TClienteAtualizado*>(&event);
  if (!atualizado) return;
  const TCliente& salvo = atualizado->Cliente;
  // Skips its own event, a saved object of another class, derived ones included, and a different
  // id. Otherwise the saved customer's fields, addresses and state are copied here.
  if (&salvo == this || typeid(salvo) != typeid(*this) || salvo.IdCliente != IdCliente) return;
  salvo.AssignTo(*this);
}

// ---- lookups ------------------------------------------------------------------------------------------

bool BuscarClientePorCpfCnpj(const std::string& documento, TClienteRec& rec) {
  // Uses its own query and returns the first person row with exactly that document, customer or
  // not.
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL(kBuscarPorCpfCnpj);
  query->ParamByName("cpfcnpj").SetAsString(documento);
  query->Open();
  if (query->Eof()) return false;
  // The result keeps the document as searched, not as stored.
  rec = CriarClienteRec(query->FieldByName("IdPessoa").AsInteger(), query->FieldByName("Nome").AsString(), documento);
  return true;
}

}  // namespace vexa
