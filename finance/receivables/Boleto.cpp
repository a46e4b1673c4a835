/*
 * Stores bank slips of receivable instalments in TCobBoleto and turns them into titles for the
 * bank-slip component. Create copies the instalment, the document type's collection settings and
 * the customer's payer data. GerarParaParcela adds the next slip sequence, fills a title, derives
 * the slip number and digitable line from it, and saves. Save always inserts, cancels the
 * instalment's other open slips, stamps the instalment with this slip's number and type, and
 * queues a registration occurrence. Cancelar and PreencherTitulo work on the stored fields, and
 * NumeroNotaDoPedido is a process-wide hook that Create reads.
 */
#include "finance/receivables/Boleto.h"

#include "catalog/parties/Cliente.h"
#include "finance/receivables/ContaReceber.h"
#include "finance/receivables/OcorrenciaRemessa.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <array>
#include <cmath>
#include <vector>

namespace vexa {

namespace {

// The index is the Origem value, so 0, 1 and 2 map to these three codes in both directions.
constexpr std::array<const char*, 3> kCodigosOrigem{"NOR", "IBA", "AJU"};

constexpr const char* kSelectBoleto = "SELECT * FROM TCobBoleto WHERE Empresa = :Empresa AND IdBoleto = :IdBoleto";
// When several open slips exist for the instalment and type, the highest IdBoleto wins; Situacao 1
// is kBoletoCancelado.
constexpr const char* kSelectAtivo =
    "SELECT FIRST 1 * FROM TCobBoleto WHERE Empresa = :Empresa AND IdParcela = :IdParcela AND IdTipoDocumento = "
    ":IdTipoDocumento AND Situacao <> 1 ORDER BY IdBoleto DESC";
// Matches every other open slip of the instalment whatever its document type, so slips under
// another type are cancelled too.
constexpr const char* kSelectOutros =
    "SELECT IdBoleto FROM TCobBoleto WHERE Empresa = :Empresa AND IdParcela = :IdParcela AND IdBoleto <> :IdBoleto "
    "AND Situacao <> 1 ORDER BY IdBoleto";
constexpr const char* kCancelarBoleto =
    "UPDATE TCobBoleto SET Situacao = 1 WHERE Empresa = :Empresa AND IdBoleto = :IdBoleto";
// An occurrence without IdRemessa is not yet in a remittance, so it is deleted instead of being
// countered.
constexpr const char* kApagarOcorrenciasPendentes =
    "DELETE FROM TCobRemessaOcorrencia WHERE Empresa = :Empresa AND IdBoleto = :IdBoleto AND IdRemessa IS NULL";
// Any occurrence already tied to a remittance means the bank knows the slip, which requires a
// cancellation occurrence.
constexpr const char* kOcorrenciaEnviada =
    "SELECT FIRST 1 1 FROM TCobRemessaOcorrencia WHERE Empresa = :Empresa AND IdBoleto = :IdBoleto AND IdRemessa "
    "IS NOT NULL";

// Money text for the instruction lines; the grouping and decimal separators come from
// DisplayFormatSettings.
std::string Dinheiro(zyl::Currency valor) {
  return zyl::FormatFloat("R$ #,##0.00", valor.ToDouble(), zyl::DisplayFormatSettings());
}

std::string Percentual(double valor) {
  return zyl::FloatToStr(valor, zyl::DisplayFormatSettings()) + "%";
}

std::string DataBarra(zyl::TDateTime data) {
  return zyl::FormatDateTime("dd/mm/yyyy", data, zyl::DisplayFormatSettings());
}

// Computes the share through double, e.g. 200.00 at 2 gives 4.00, then converts back with
// Currency::FromDouble.
zyl::Currency Percentagem(zyl::Currency valor, double percentual) {
  return zyl::Currency::FromDouble(valor.ToDouble() * percentual / 100);
}

// Keeps the last quantos characters, e.g. "1234567" with 5 gives "34567"; a shorter or empty text
// is returned unchanged.
std::string Recortado(const std::string& texto, size_t quantos) {
  return texto.size() <= quantos ? texto : texto.substr(texto.size() - quantos);
}

}  // namespace

// An out-of-range origin is written as the code of 0, so it is stored as issued here.
std::string CodigoOrigemBoleto(uint8_t origem) {
  return origem < kCodigosOrigem.size() ? kCodigosOrigem[origem] : kCodigosOrigem[0];
}

// The code is trimmed and uppercased first, so " iba " reads as 1; an empty or unknown code reads
// as 0.
uint8_t OrigemBoletoDoCodigo(const std::string& codigo) {
  const std::string maiusculo = zyl::UpperCase(zyl::Trim(codigo));
  for (size_t i = 0; i < kCodigosOrigem.size(); ++i)
    if (maiusculo == kCodigosOrigem[i]) return static_cast<uint8_t>(i);
  return 0;
}

// A function-local static, so there is one hook per process, empty until assigned; callers must
// test it before calling, as Create does.
std::function<int32_t(int32_t, int32_t)>& NumeroNotaDoPedido() {
  static std::function<int32_t(int32_t, int32_t)> porta;
  return porta;
}

TBoleto::TBoleto(zyl::TCreateKey key) : TActiveRecord(key) {}

TBoleto::~TBoleto() = default;

// Defaults for a new record: the session's company, the local time as issue, pending remittance,
// and empty owned instalment and type records that Create copies into.
void TBoleto::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  Emissao = zyl::Now();
  Situacao = kBoletoRemessaPendente;
  parcela_ = zyl::NewRecord<TParcelaReceber>();
  tipo_ = zyl::NewRecord<TTipoDocumento>();
}

std::unique_ptr<TBoleto> TBoleto::Create(const TParcelaReceber& parcela, uint8_t origem, const TTipoDocumento& tipo) {
  auto boleto = zyl::NewRecord<TBoleto>();
  parcela.AssignTo(*boleto->parcela_);
  tipo.AssignTo(*boleto->tipo_);
  const TCobrancaBancaria& cobranca = boleto->tipo_->CobrancaBancaria();
  // A discount is set only for a positive anticipation discount; its date is the due date less
  // DiasDescontoAntecipacao, e.g. due on the 20th with 5 days gives the 15th.
  if (cobranca.DescontoAntecipacao > 0) {
    // A percentage stays a percentage (kind 2); the instruction line names its amount.
    boleto->TipoDesconto = cobranca.TipoDesconto == 1 ? 2 : 1;
    boleto->AntecipacaoValor = zyl::Currency::FromDouble(cobranca.DescontoAntecipacao);
    boleto->AntecipacaoData = zyl::IncDay(parcela.Vencimento, -cobranca.DiasDescontoAntecipacao);
  }
  boleto->IdParcela = parcela.IdParcela;
  // The payer is copied only when the instalment resolves to its receivable document; otherwise
  // Sacado keeps its defaults of IdPessoa 0 and 'F'.
  if (TContaReceber* documento = boleto->parcela_->GetContaReceber()) {
    TCliente& cliente = documento->GetCliente();
    RSacado& sacado = boleto->Sacado;
    sacado.IdPessoa = cliente.IdCliente;
    sacado.TipoPessoa = TipoPessoaToChar(cliente.TipoPessoa)[0];
    sacado.Nome = cliente.Nome;
    sacado.CPFCNPJ = cliente.CpfCnpjDigitos();
    // Fills the customer's collection data, which PreencherTitulo uses for customer-specific
    // interest and fine; it is not saved.
    cliente.GetDadosCobranca(sacado.Cobranca);
    const TEndereco& endereco = cliente.EnderecoPrincipal();
    sacado.Endereco = endereco.GetEndereco();
    sacado.Numero = endereco.GetNumero();
    sacado.Bairro = endereco.GetBairro();
    sacado.Cidade = endereco.GetICidade().GetNome();
    sacado.UF = endereco.GetUF();
    sacado.CEP = zyl::OnlyDigits(endereco.GetCEP());
  }
  boleto->Vencimento = parcela.Vencimento;
  // Once anything has been settled, the slip charges only the rest, e.g. Valor 100 with 30 settled
  // charges ValorPendente.
  boleto->Valor = parcela.ValorBaixado > zyl::Currency() ? parcela.ValorPendente : parcela.Valor;
  const auto& numeroNota = NumeroNotaDoPedido();
  // An invoice number is taken only when the hook is set and the instalment belongs to an order;
  // otherwise it is 0.
  boleto->NumeroNota = numeroNota && parcela.IdPedido > 0 ? numeroNota(boleto->Empresa, parcela.IdPedido) : 0;
  // Replaces the local time set by Initialize with the server's clock.
  boleto->Emissao = zyl::ServerNow();
  boleto->IdTipoDocumento = tipo.IdTipo;
  boleto->IdContaFinanceira = cobranca.Conta().IdConta;
  boleto->Origem = origem;
  return boleto;
}

// The steps must run in this order: the component is configured from the type's settings, the
// sequence is drawn before PreencherTitulo reads it, and the number and digitable line come from
// the filled title before Save stores them as digits only.
std::unique_ptr<TBoleto> TBoleto::GerarParaParcela(int32_t idParcela, int32_t idTipoDocumento) {
  auto parcela = zyl::NewRecord<TParcelaReceber>();
  parcela->Carregar(idParcela);
  auto tipo = zyl::NewRecord<TTipoDocumento>();
  tipo->Load(idTipoDocumento);
  TComponenteBoleto componente;
  tipo->CobrancaBancaria().ConfigurarBoleto(componente);

  std::unique_ptr<TBoleto> boleto = Create(*parcela, kBoletoOrigemSistema, *tipo);
  // Uses the slip's own copy of the settings, the one that Create filled, so the sequence is drawn
  // from it.
  TCobrancaBancaria& cobranca = boleto->tipo_->CobrancaBancaria();
  boleto->NossoNumeroSeq = std::to_string(cobranca.ProximoNossoNumero());
  TTituloBoleto& titulo = componente.CriarTituloNaLista();
  boleto->PreencherTitulo(titulo, &cobranca);
  boleto->NossoNumero = zyl::OnlyDigits(componente.MontarNossoNumero(titulo));
  boleto->LinhaDigitavel = zyl::OnlyDigits(componente.MontarLinhaDigitavel(titulo));
  boleto->Save();
  return boleto;
}

std::unique_ptr<TBoleto> TBoleto::LocalizarAtivoDaParcela(int32_t empresa, int32_t idParcela,
                                                          int32_t idTipoDocumento) {
  auto boleto = zyl::NewRecord<TBoleto>();
  zyl::IQuery& query = boleto->GetQuery();
  zyl::AbrirComValores(query, kSelectAtivo,
                       {{"Empresa", zyl::Variant(empresa)},
                        {"IdParcela", zyl::Variant(idParcela)},
                        {"IdTipoDocumento", zyl::Variant(idTipoDocumento)}});
  // No matching row yields null.
  if (query.Eof()) return nullptr;
  boleto->LoadFromDataSet(query);
  // Marks the record as read from the database.
  boleto->State = StatePersisted;
  boleto->FreeQuery();
  return boleto;
}

void TBoleto::Load(int64_t idBoleto) {
  zyl::IQuery& query = GetQuery();
  // The lookup uses the record's current Empresa, which Initialize sets to the session's company.
  zyl::AbrirComValores(query, kSelectBoleto,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdBoleto", zyl::Variant(static_cast<int32_t>(idBoleto))}});
  if (query.Eof())
    throw zyl::ERecordNotFound(zyl::Format("Boleto não encontrado! (ID: %d)", static_cast<int32_t>(idBoleto)));
  LoadFromDataSet(query);
  State = StatePersisted;
  FreeQuery();
}

// Fields are read by column name; NumeroNota has no column and is left as it was.
void TBoleto::LoadFromDataSet(zyl::IDataSet& dataSet) {
  const auto texto = [&](const char* nome) { return dataSet.FieldByName(nome).AsString(); };
  Empresa = dataSet.FieldByName("Empresa").AsInteger();
  IdBoleto = dataSet.FieldByName("IdBoleto").AsInteger();
  Situacao = static_cast<uint8_t>(dataSet.FieldByName("Situacao").AsInteger());
  Origem = OrigemBoletoDoCodigo(texto("Origem"));
  NossoNumero = texto("NossoNumero");
  NossoNumeroSeq = texto("NossoNumeroSeq");
  Emissao = dataSet.FieldByName("Emissao").AsDateTime();
  Vencimento = dataSet.FieldByName("Vencimento").AsDateTime();
  Valor = dataSet.FieldByName("Valor").AsCurrency();
  // Resetting Sacado also clears Cobranca, which is never stored.
  Sacado = RSacado();
  Sacado.IdPessoa = dataSet.FieldByName("sacado_idpessoa").AsInteger();
  const std::string tipoPessoa = texto("sacado_tipo_pessoa");
  // An empty column reads as 'F'; any other value is normalised by a round trip through the
  // person-kind enum.
  Sacado.TipoPessoa = tipoPessoa.empty() ? 'F' : TipoPessoaToChar(CharToTipoPessoa(tipoPessoa))[0];
  Sacado.Nome = texto("sacado_nome");
  Sacado.CPFCNPJ = texto("sacado_CPFCNPJ");
  Sacado.Endereco = texto("sacado_endereco");
  Sacado.Numero = texto("sacado_endereco_numero");
  Sacado.Bairro = texto("sacado_endereco_bairro");
  Sacado.Cidade = texto("sacado_endereco_cidade");
  Sacado.UF = texto("sacado_endereco_UF");
  Sacado.CEP = texto("sacado_endereco_CEP");
  IdParcela = dataSet.FieldByName("IdParcela").AsInteger();
  IdTipoDocumento = dataSet.FieldByName("IdTipoDocumento").AsInteger();
  IdContaFinanceira = dataSet.FieldByName("IdContaFinanceira").AsInteger();
  MensagemInstrucao = texto("MensagemInstrucao");
  Detalhamento = texto("Detalhamento");
  TipoDesconto = static_cast<uint8_t>(dataSet.FieldByName("TipoDesconto").AsInteger());
  AntecipacaoValor = dataSet.FieldByName("AntecipacaoValor").AsCurrency();
  AntecipacaoData = dataSet.FieldByName("AntecipacaoData").AsDateTime();
  LinhaDigitavel = texto("LinhaDigitavel");
  FormaEntrega = static_cast<uint8_t>(dataSet.FieldByName("FormaEntrega").AsInteger());
  EMV = texto("EMV");
  MarkLoaded();
}

// Reloads the row by the current IdBoleto before the base refresh runs.
zyl::TActiveRecord& TBoleto::Refresh() {
  Load(IdBoleto);
  return TActiveRecord::Refresh();
}

// There is no update path: every call runs the base Save and then inserts a new row.
bool TBoleto::Save() {
  TActiveRecord::Save();
  // Built as a lambda so that each insert attempt reads the IdBoleto assigned for it. Long texts
  // are cut to their column sizes and the CEP is reduced to digits.
  const auto valores = [this] {
    return zyl::TValoresSql{
        {"Empresa", zyl::Variant(Empresa)},
        {"IdBoleto", zyl::Variant(IdBoleto)},
        {"IdTipoDocumento", zyl::Variant(IdTipoDocumento)},
        {"IdParcela", zyl::Variant(IdParcela)},
        {"NossoNumeroSeq", zyl::TextoOuNulo(NossoNumeroSeq)},
        {"NossoNumero", zyl::TextoOuNulo(NossoNumero)},
        {"Emissao", zyl::DataOuNulo(Emissao)},
        {"Vencimento", zyl::DataOuNulo(Vencimento)},
        {"Valor", zyl::Variant(Valor)},
        {"Origem", zyl::Variant(CodigoOrigemBoleto(Origem))},
        {"Situacao", zyl::Variant(static_cast<int>(Situacao))},
        {"IdContaFinanceira", zyl::ReferenciaOuNulo(IdContaFinanceira)},
        {"AntecipacaoValor", zyl::Variant(AntecipacaoValor)},
        {"AntecipacaoData", zyl::DataOuNulo(AntecipacaoData)},
        {"TipoDesconto", zyl::Variant(static_cast<int>(TipoDesconto))},
        {"MensagemInstrucao", zyl::TextoOuNulo(zyl::CortadoParaColuna(Connection(), TableName(), "MensagemInstrucao",
                                                                        MensagemInstrucao))},
        {"Detalhamento",
         zyl::TextoOuNulo(zyl::CortadoParaColuna(Connection(), TableName(), "Detalhamento", Detalhamento))},
        {"LinhaDigitavel", zyl::TextoOuNulo(LinhaDigitavel)},
        {"FormaEntrega", zyl::Variant(static_cast<int>(FormaEntrega))},
        {"EMV", zyl::TextoOuNulo(EMV)},
        {"sacado_idpessoa", zyl::ReferenciaOuNulo(Sacado.IdPessoa)},
        {"sacado_tipo_pessoa", zyl::Variant(std::string(1, Sacado.TipoPessoa))},
        {"sacado_nome", zyl::TextoOuNulo(zyl::CortadoParaColuna(Connection(), TableName(), "sacado_nome", Sacado.Nome))},
        {"sacado_CPFCNPJ", zyl::TextoOuNulo(Sacado.CPFCNPJ)},
        {"sacado_endereco",
         zyl::TextoOuNulo(zyl::CortadoParaColuna(Connection(), TableName(), "sacado_endereco", Sacado.Endereco))},
        {"sacado_endereco_numero", zyl::TextoOuNulo(zyl::CortadoParaColuna(Connection(), TableName(),
                                                                             "sacado_endereco_numero", Sacado.Numero))},
        {"sacado_endereco_bairro", zyl::TextoOuNulo(zyl::CortadoParaColuna(Connection(), TableName(),
                                                                             "sacado_endereco_bairro", Sacado.Bairro))},
        {"sacado_endereco_cidade", zyl::TextoOuNulo(zyl::CortadoParaColuna(Connection(), TableName(),
                                                                             "sacado_endereco_cidade", Sacado.Cidade))},
        {"sacado_endereco_UF", zyl::TextoOuNulo(Sacado.UF)},
        {"sacado_endereco_CEP", zyl::TextoOuNulo(zyl::OnlyDigits(Sacado.CEP))},
    };
  };
  // MAX + 1 races with the desktop programs: a key taken meanwhile moves to the next id.
  zyl::InserirComProximoId([this] { return NextId(TableName(), "IdBoleto", Empresa); },
                           [&](int64_t id) {
                             // Each attempt sets the new id before building the values, so a
                             // retried insert carries the next key.
                             IdBoleto = static_cast<int32_t>(id);
                             const zyl::TValoresSql colunas = valores();
                             zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores(TableName(), colunas),
                                                     colunas);
                           });
  State = StatePersisted;
  // Before the instalment takes this slip's number: cancelling another slip clears the instalment's.
  CancelarOutros();
  // GetParcela reloads the instalment by IdParcela, so only the number and type are written over
  // fresh data.
  TParcelaReceber& parcela = GetParcela();
  parcela.NossoNumero = NossoNumero;
  parcela.IdTipoDocumento = IdTipoDocumento;
  parcela.Save();
  // Only slips issued here (origin 0) queue a registration occurrence; internet-banking and
  // imported slips do not.
  if (Origem == kBoletoOrigemSistema) TOcorrenciaRemessa::Create(IdBoleto, kOcorrenciaRegistro)->Save();
  return true;
}

// The ids are collected first, and each other slip is then loaded as its own record and cancelled.
// This also clears the instalment's number and queues that slip's occurrences.
void TBoleto::CancelarOutros() {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectOutros,
                       {{"Empresa", zyl::Variant(Empresa)},
                        {"IdParcela", zyl::Variant(IdParcela)},
                        {"IdBoleto", zyl::Variant(IdBoleto)}});
  std::vector<int32_t> outros;
  for (; !query->Eof(); query->Next()) outros.push_back(query->FieldByName("IdBoleto").AsInteger());
  for (int32_t id : outros) {
    auto outro = zyl::NewRecord<TBoleto>();
    outro->Load(id);
    outro->Cancelar();
  }
}

// The cancellation occurrence is created only after the unsent occurrences are deleted, so it is
// not removed with them.
void TBoleto::Cancelar() {
  TParcelaReceber::LimparNossoNumero(IdParcela);
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(Empresa)}, {"IdBoleto", zyl::Variant(IdBoleto)}};
  zyl::ExecutarComValores(GetQuery(), kCancelarBoleto, chave);
  Situacao = kBoletoCancelado;
  zyl::ExecutarComValores(GetQuery(), kApagarOcorrenciasPendentes, chave);
  zyl::AbrirComValores(GetQuery(), kOcorrenciaEnviada, chave);
  const bool enviado = !GetQuery().Eof();
  FreeQuery();
  if (enviado) TOcorrenciaRemessa::Create(IdBoleto, kOcorrenciaCancelamento)->Save();
}

// A composite key of the company and the slip id.
zyl::TPrimaryKey TBoleto::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdBoleto", IdBoleto});
}

// Each call with a positive IdParcela resets the loaded flag and reads the instalment again. With
// IdParcela 0 it returns whatever parcela_ holds: Create's copy or an empty record.
TParcelaReceber& TBoleto::GetParcela() {
  if (!parcela_) parcela_ = zyl::NewRecord<TParcelaReceber>();
  if (IdParcela > 0) {
    parcela_->MarkLoaded(false);
    parcela_->Carregar(IdParcela);
  }
  return *parcela_;
}

std::string TBoleto::NumeroDocumento() {
  return GetParcela().ToString();
}

void TBoleto::PreencherTitulo(TTituloBoleto& titulo, const TCobrancaBancaria* cobranca) {
  // Explicit settings win; GerarParaParcela passes the slip's own copy of its type's settings.
  const TCobrancaBancaria& regras = cobranca ? *cobranca : tipo_->CobrancaBancaria();
  TParcelaReceber& parcela = GetParcela();
  titulo.LocalPagamento = regras.LocalPagamento;
  titulo.EspecieDoc = regras.BoletoEspecie;
  titulo.Aceite = regras.BoletoAceite;
  titulo.Carteira = regras.Carteira;
  titulo.NumeroDocumento = parcela.ToString();
  titulo.TotalParcelas = parcela.QtdeParcela;
  titulo.Parcela = parcela.Parcela;
  titulo.ValorDocumento = Valor;
  titulo.Vencimento = Vencimento;
  // The payment limit is the due date plus the settings' grace days.
  titulo.DataLimitePagto = zyl::IncDay(Vencimento, regras.DiasCarencia());
  titulo.DataDocumento = Emissao;
  titulo.DataProcessamento = zyl::Now();
  // Zero protest days leaves the date empty, which drops the protest line and selects the other
  // protest code for cobUnicredES.
  titulo.DataProtesto = regras.ProtestoDias > 0 ? zyl::IncDay(Vencimento, regras.ProtestoDias) : zyl::TDateTime();

  titulo.Sacado.NomeSacado = zyl::Trim(Sacado.Nome);
  titulo.Sacado.Logradouro = zyl::Trim(Sacado.Endereco);
  titulo.Sacado.Cidade = zyl::Trim(Sacado.Cidade);
  titulo.Sacado.Pessoa = Sacado.TipoPessoa == 'J' ? 0 : 1;
  titulo.Sacado.CNPJCPF = zyl::FormatCpfCnpj(Sacado.CPFCNPJ);
  titulo.Sacado.Numero = Sacado.Numero;
  titulo.Sacado.Bairro = Sacado.Bairro;
  titulo.Sacado.UF = Sacado.UF;
  titulo.Sacado.CEP = zyl::OnlyDigits(Sacado.CEP);
  titulo.EMV = EMV;
  // An invoice number of 0 adds no invoice to the title.
  if (NumeroNota > 0) titulo.NotasFiscais.push_back(NumeroNota);

  const TTipoCobranca tipoCobranca = regras.TipoCobrancaDoBanco();
  if (tipoCobranca == TTipoCobranca::cobSicred) {
    if (regras.LayoutArqRemessa == 0)
      titulo.CodigoMora = "A";
    else
      titulo.TipoJuros = 0;
  } else if (tipoCobranca == TTipoCobranca::cobUnicredES) {
    titulo.CodigoProtesto = titulo.DataProtesto.Value() > 0 ? 1 : 3;
    // SeuNumero is the slip id padded with zeros to ten digits, e.g. 42 gives "0000000042".
    titulo.SeuNumero = zyl::Format("%.10d", IdBoleto);
  }

  try {
    // The title gets the last five characters of the stored sequence; any std::exception is
    // rethrown as ZylException.
    titulo.NossoNumero = Recortado(NossoNumeroSeq, 5);
  } catch (const std::exception& erro) {
    throw zyl::ZylException(erro.what());
  }
  titulo.DataDesconto = AntecipacaoData;
  titulo.ValorDesconto = AntecipacaoValor;
  titulo.TipoDesconto = TipoDesconto;

  // The customer's own flag selects its interest and fine rates over the settings' rates.
  const bool taxasProprias = Sacado.Cobranca.JuroMultaDiferenciado;
  // A daily amount, e.g. a slip of 1000.00 at 0.033 gives 0.33; when it is zero the interest code
  // is set to isento.
  titulo.ValorMoraJuros =
      Percentagem(Valor, taxasProprias ? Sacado.Cobranca.PercentualJuros : regras.PercentualJuros);
  titulo.PercentualMulta = taxasProprias ? Sacado.Cobranca.PercentualMulta : regras.PercentualMulta;
  titulo.CodigoMoraJuros = titulo.ValorMoraJuros > zyl::Currency() ? kJurosValorDiario : kJurosIsento;
  // Interest starts the given number of grace days after the due date, and 0 days counts as 1.
  titulo.DataMoraJuros = zyl::IncDay(Vencimento, regras.BoletoDiasCarenciaJuros == 0 ? 1 : regras.BoletoDiasCarenciaJuros);
  titulo.DataMulta = zyl::IncDay(Vencimento, regras.BoletoDiasCarenciaMulta);

  std::vector<std::string> linhas;
  if (titulo.DataProtesto.Value() > 0)
    linhas.push_back(zyl::Format("Protestar em %d dias corridos após o vencimento",
                                 static_cast<int>(std::lround(titulo.DataProtesto.Value() - Vencimento.Value()))));
  if (titulo.ValorDesconto > zyl::Currency()) {
    // A percentage discount is named by its amount.
    const zyl::Currency desconto =
        titulo.TipoDesconto == 2 ? Percentagem(Valor, titulo.ValorDesconto.ToDouble()) : titulo.ValorDesconto;
    // With a discount date the line says it applies until that date; without one it says the
    // discount applies per day of early payment.
    linhas.push_back(titulo.DataDesconto.Value() > 0
                         ? zyl::Format(zyl::DisplayFormatSettings(), "Conceder desconto de %m para pagamento até %s",
                                       desconto, DataBarra(titulo.DataDesconto))
                         : zyl::Format(zyl::DisplayFormatSettings(), "Conceder desconto de %m por dia de antecipaçao",
                                       desconto));
  }
  if (titulo.ValorMoraJuros > zyl::Currency()) {
    // A parameter chooses between the settings' interest percentage and the daily amount in money.
    const std::string taxa = zyl::Parametro(zyl::TParametroEnum::BoletoMostraPercentualJuros)->AsBoolean()
                                 ? Percentual(regras.PercentualJuros)
                                 : Dinheiro(titulo.ValorMoraJuros);
    if (titulo.DataMoraJuros.Value() > 0) {
      // When the interest date falls on the due day itself, the line names the following day.
      const zyl::TDateTime aPartir = zyl::DateOf(titulo.DataMoraJuros).Value() == zyl::DateOf(Vencimento).Value()
                                         ? zyl::IncDay(titulo.DataMoraJuros, 1)
                                         : titulo.DataMoraJuros;
      linhas.push_back(zyl::Format("Cobrar juros de %s por dia de atraso para pagamento a partir de %s", taxa,
                                   DataBarra(aPartir)));
    } else {
      linhas.push_back(zyl::Format("Cobrar juros de %s por dia de atraso", taxa));
    }
  }
  if (titulo.PercentualMulta > 0) {
    const std::string multa = zyl::Parametro(zyl::TParametroEnum::BoletoMostraPercentualMulta)->AsBoolean()
                                  ? Percentual(titulo.PercentualMulta)
                                  : Dinheiro(Percentagem(Valor, titulo.PercentualMulta));
    // A fine grace of less than one day gives the after-due wording; otherwise the line names the
    // fine date.
    linhas.push_back(regras.BoletoDiasCarenciaMulta < 1
                         ? zyl::Format("Cobrar multa de %s após o vencimento.", multa)
                         : zyl::Format("Cobrar multa de %s para pagamento a partir de %s", multa,
                                       DataBarra(titulo.DataMulta)));
  }
  // The invoice line needs both the settings flag and a nonzero first invoice.
  if (regras.BoletoNumeroNota && !titulo.NotasFiscais.empty() && titulo.NotasFiscais.front() != 0)
    linhas.push_back("Referente a nota de número " + std::to_string(titulo.NotasFiscais.front()));
  if (!regras.Mensagem.empty()) linhas.push_back(regras.Mensagem);
  // Lines from the settings go first and the slip's own instruction goes last, all without
  // accents.
  for (const std::string& linha : linhas) titulo.Mensagem.push_back(zyl::RemoveAccents(linha));
  if (!MensagemInstrucao.empty()) titulo.Mensagem.push_back(zyl::RemoveAccents(MensagemInstrucao));
  titulo.Detalhamento = zyl::RemoveAccents(Detalhamento);
}

}  // namespace vexa
