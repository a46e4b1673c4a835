/*
 * Implements the restaurant order record: letter codes for type and status, reading through three
 * joined queries, saving the sale header and the order row together, adding items, recomputing
 * totals and forwarding the sale interface to the back-office sale. Initialize must run before any
 * read, since it creates the item list and the sale that LoadFromDataSet and Gravar fill. The item
 * list's change callback drives RecalcularTotais, Save and OnAlterado in that order. gravados_
 * caches the stored totals from a load until Gravar clears it, after which RecalcularTotais
 * queries the row again.
 */
#include "api/restaurant/PedidoMardo.h"

#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/RecordLocker.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <array>
#include <optional>

namespace mardo {

namespace {

// Pairs a numeric code with the one-letter form stored in the database; the tables below are
// searched linearly in both directions.
struct TLetra {
  uint8_t Codigo;
  char Letra;
};

// Type codes and their letters; TipoDaLetra also accepts "F" for 3, which never comes back out of
// LetraTipo.
constexpr std::array<TLetra, 5> kTipos{{{1, 'M'}, {2, 'C'}, {3, 'B'}, {4, 'P'}, {5, 'G'}}};
// Status codes and their letters; unlike types, an unknown code or letter raises instead of
// falling back.
constexpr std::array<TLetra, 7> kSituacoes{{{1, 'D'}, {2, 'C'}, {3, 'F'}, {4, 'E'}, {5, 'R'}, {6, 'B'}, {7, 'A'}}};

// Named because reading, item inclusion and RecalcularTotais branch on these three statuses.
constexpr uint8_t kSituacaoConsumindo = 2;
constexpr uint8_t kSituacaoFechando = 3;
constexpr uint8_t kSituacaoFaturado = 4;

// The order's columns with its table or card row, its sale's customer and its attendant's name.
constexpr char kColunas[] = "SELECT Ped.*, mrd.Localizacao, vda.IdCliente, c.Nome AS AtendenteNome ";
// Shared joins: the sale by IdPedido, and the attendant's name from the commissioned table of the
// same company.
constexpr char kJuncoes[] =
    "LEFT JOIN TVdaPedido vda ON vda.Empresa = Ped.Empresa AND vda.IdPedido = Ped.IdPedido "
    "LEFT JOIN TVdaComissionado c ON c.IdComissionado = Ped.Atendente AND c.Empresa = Ped.Empresa ";
// Inner join from the table or card row, so an order without such a row is not found here; Load
// then retries with kPorId.
const std::string kPorMesa = std::string(kColunas) +
                             "FROM TMrdMesaCartao mrd "
                             "JOIN TMrdMovimentacao Ped ON Ped.IdMovimentacao = mrd.IdPedidoMardo " +
                             kJuncoes + "WHERE mrd.IdPedidoMardo = :Chave AND Ped.Empresa = :Empresa";
// Starts from the order with a left join, so an order without a table or card row is still found,
// with a null Localizacao.
const std::string kPorId = std::string(kColunas) +
                           "FROM TMrdMovimentacao Ped "
                           "LEFT JOIN TMrdMesaCartao mrd ON mrd.IdPedidoMardo = Ped.IdMovimentacao " +
                           kJuncoes + "WHERE Ped.IdMovimentacao = :Chave AND Ped.Empresa = :Empresa";
// Matches the number and the type letter; LerPorConsulta binds :Tipo only for SQL that contains
// it, which is only this query.
const std::string kPorNumero = std::string(kColunas) +
                               "FROM TMrdMesaCartao mrd "
                               "JOIN TMrdMovimentacao Ped ON Ped.IdMovimentacao = mrd.IdPedidoMardo " +
                               kJuncoes + "WHERE Ped.Empresa = :Empresa AND mrd.Numero = :Chave AND mrd.Tipo = :Tipo";

// Read by RecalcularTotais only when no cached copy from the load exists.
constexpr char kTotaisGravados[] =
    "SELECT Servicos, Desconto, DescontoParceiro, PessoasQtde, CouvertQtde, CouvertValor "
    "FROM TMrdMovimentacao a WHERE IdMovimentacao = :IdMovimentacao";
// Positional parameters: the company, then the register id.
constexpr char kValorRecebido[] = "SELECT SUM(Valor) FROM TRegRegistroForma WHERE Empresa = ? AND IdRegistro = ?";
constexpr char kGravarSituacao[] =
    "UPDATE TMrdMovimentacao SET Situacao = :Situacao WHERE IdMovimentacao = :IdMovimentacao";
constexpr char kGravarTotais[] =
    "UPDATE TMrdMovimentacao SET Atendente = :Atendente, TotalBruto = :TotalBruto, TotalLiquido = :TotalLiquido "
    "WHERE IdMovimentacao = :IdMovimentacao";

// Value written to TipoDoctoFidelidade for a document; reading treats anything other than
// kTipoTelefone as a document.
constexpr char kTipoDocumento[] = "CPF";
constexpr char kTipoTelefone[] = "TELEFONE";

// Parameters 548 and 549 are declared integer but hold amounts: "10", "10.00" and "10,00" are all 10.00.
zyl::Currency ParametroValor(zyl::TParametroEnum numero) {
  // Example: "10,00" becomes "10.00" and parses to 10.00; text that does not parse gives a zero
  // amount.
  std::string texto = zyl::Trim(zyl::Parametro(numero)->AsString());
  std::replace(texto.begin(), texto.end(), ',', '.');
  zyl::Currency valor;
  return zyl::Currency::TryParse(texto, valor) ? valor : zyl::Currency();
}

// Rounds through double with ABNT rounding to two places, then back to Currency.
zyl::Currency Arredondar2(zyl::Currency valor) {
  return zyl::Currency::FromDouble(zyl::RoundABNT(valor.ToDouble(), 2));
}

// Null without an active session, so locking and unlocking then do nothing.
zyl::TAbstractRecordLocker* Locker() {
  zyl::ISessaoAtivaPtr sessao = zyl::SessaoAtiva();
  return sessao ? sessao->RecordLocker() : nullptr;
}

}  // namespace

// Unknown codes give "-".
std::string LetraTipo(uint8_t tipo) {
  for (const TLetra& t : kTipos)
    if (t.Codigo == tipo) return std::string(1, t.Letra);
  return "-";
}

// Trimmed and upper-cased, so " c " gives 2; "F" maps to 3, and an empty, multi-character or
// unknown letter gives 1.
uint8_t TipoDaLetra(const std::string& letra) {
  const std::string l = zyl::UpperCase(zyl::Trim(letra));
  if (l == "F") return 3;
  for (const TLetra& t : kTipos)
    if (l.size() == 1 && l[0] == t.Letra) return t.Codigo;
  return 1;
}

// Raises for an unknown code, so Gravar and GravarSituacao abort before writing.
std::string LetraSituacao(uint8_t situacao) {
  for (const TLetra& s : kSituacoes)
    if (s.Codigo == situacao) return std::string(1, s.Letra);
  throw zyl::ZylException(zyl::Format("Status indefinido: %d", situacao));
}

// No upper-casing here, so "f" raises; a blank letter reads as consuming.
uint8_t SituacaoDaLetra(const std::string& letra) {
  const std::string l = zyl::Trim(letra);
  if (l.empty()) return kSituacaoConsumindo;
  for (const TLetra& s : kSituacoes)
    if (l.size() == 1 && l[0] == s.Letra) return s.Codigo;
  throw zyl::ZylException("Status indefinido: " + l);
}

// ---- creation ----------------------------------------------------------------------------------------

TPedidoMardo::TPedidoMardo(zyl::TCreateKey key) : TActiveRecord(key) {}

// Releases the order's lock under its current type and number.
TPedidoMardo::~TPedidoMardo() {
  try {
    Desbloquear();
  } catch (...) {
    // A destructor must not throw; the lock dies with the session anyway.
  }
}

// Number before attendant: SetNumero is virtual, so a subclass's number handling applies.
std::unique_ptr<TPedidoMardo> TPedidoMardo::Criar(int32_t numero, int32_t idAtendente) {
  std::unique_ptr<TPedidoMardo> pedido = zyl::NewRecord<TPedidoMardo>();
  pedido->SetNumero(numero);
  pedido->Atendente.Id = idAtendente;
  return pedido;
}

// Builds the sale and the item list; the list's callback captures this, so every later list change
// recomputes and saves this order.
void TPedidoMardo::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  IdMovimentacao = 0;
  Tipo = 1;
  Situacao = 1;
  Abertura = zyl::Now();
  Periodo = zyl::TDateTime();
  PessoasQtde = 1;
  TaxaEntrega = Desconto = DescontoParceiro = ValorRecebido = zyl::Currency();
  CouvertValor = ParametroValor(zyl::TParametroEnum::MardoValorCouvert);
  CouvertQtde = 1;
  IdRegistro = 0;
  Atendente.Nome = "ATENDENTE";
  retaguarda_ = zyl::NewRecord<TVendaRetaguarda>();
  retaguarda_->Status = 1;
  retaguarda_->IdCondicao = -1;
  itens_ = zyl::NewCollection<TItensPedidoMardo>();
  itens_->Pedido = this;
  itens_->OnAlterado = [this] { ItensAlterados(); };
  // Set last; RecalcularTotais later recomputes it from the same parameter or from the items.
  Servicos = ParametroValor(zyl::TParametroEnum::MardoValorServicosFixo);
}

// When no row matches, LerPorConsulta changes nothing, so the order keeps its defaults with
// IdMovimentacao 0.
std::unique_ptr<TPedidoMardo> TPedidoMardo::BuscarPorId(int64_t id) {
  std::unique_ptr<TPedidoMardo> pedido = zyl::NewRecord<TPedidoMardo>();
  pedido->Load(id);
  return pedido;
}

// ---- reading -----------------------------------------------------------------------------------------

void TPedidoMardo::LerPorConsulta(const char* sql, int64_t chave) {
  // Binds key and company; returns without touching any field when the query finds no row.
  zyl::IQuery& query = GetQuery();
  query.SetSQL(sql);
  query.ParamByName("Chave").SetAsInteger(chave);
  query.ParamByName("Empresa").SetAsInteger(zyl::IdEmpresaSessao());
  // Bound from the order's current type, so a card order searches only type 'C' rows.
  if (query.SQL().find(":Tipo") != std::string::npos) query.ParamByName("Tipo").SetAsString(LetraTipo(Tipo));
  query.Open();
  if (query.Eof()) return;
  // Number and type come first through SetNumero and TipoDaLetra; LoadFromDataSet reads the rest.
  SetNumero(query.FieldByName("Numero").AsInteger());
  Tipo = TipoDaLetra(query.FieldByName("Tipo").AsString());
  LoadFromDataSet(query);
}

// The second query runs only when the first found nothing, detected by IdMovimentacao still being
// 0.
void TPedidoMardo::Load(int64_t id) {
  LerPorConsulta(kPorMesa.c_str(), id);
  if (IdMovimentacao == 0) LerPorConsulta(kPorId.c_str(), id);
}

void TPedidoMardo::CarregarPorNumero(int32_t numero) {
  // NumeroValido is virtual, and ToString supplies the kind word, so a card order reports
  // "Cartão".
  if (!NumeroValido(numero)) throw zyl::EValidationError(zyl::Format("%s %d não disponível", ToString(), numero));
  LerPorNumero(numero);
}

void TPedidoMardo::LerPorNumero(int32_t numero) {
  LerPorConsulta(kPorNumero.c_str(), numero);
}

// Fills the order and the sale from one row, then loads the items and recomputes totals.
void TPedidoMardo::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Empresa = dataSet.FieldByName("Empresa").AsInteger();
  IdMovimentacao = dataSet.FieldByName("IdMovimentacao").AsInteger();
  retaguarda_->IdPedido = dataSet.FieldByName("IdPedido").AsInteger();
  IdRegistro = dataSet.FieldByName("IdRegistro").AsInteger();
  Abertura = dataSet.FieldByName("Abertura").AsDateTime();
  // A stored zero opening date is replaced by the current time.
  if (Abertura.Value() == 0) Abertura = zyl::Now();
  Situacao = SituacaoDaLetra(dataSet.FieldByName("Situacao").AsString());
  Atendente.Id = dataSet.FieldByName("Atendente").AsInteger();
  Atendente.Nome = dataSet.FieldByName("AtendenteNome").AsString();
  Periodo = dataSet.FieldByName("Periodo").AsDateTime();
  TaxaEntrega = dataSet.FieldByName("TaxaEntrega").AsCurrency();
  Localizacao = dataSet.FieldByName("Localizacao").AsString();
  const std::string tipoDocumento = zyl::Trim(dataSet.FieldByName("TipoDoctoFidelidade").AsString());
  const std::string documento = dataSet.FieldByName("DocumentoFidelidade").AsString();
  // A phone-type row fills the phone side of the beneficiary; any other type, including blank,
  // fills the document side.
  retaguarda_->Beneficiario = tipoDocumento == kTipoTelefone ? vexa::NovoIdentBeneficiario("", documento)
                                                             : vexa::NovoIdentBeneficiario(documento, "");
  const int32_t idCliente = dataSet.FieldByName("IdCliente").AsInteger();
  // Only a positive customer id replaces the sale's own; a missing sale row leaves it unchanged.
  if (idCliente > 0) retaguarda_->IdCliente = idCliente;
  retaguarda_->IdRegistro = IdRegistro;
  // The row just read holds the stored totals.
  gravados_.reset();
  // Caches stored totals only when the row has the columns, so RecalcularTotais need not query
  // again.
  if (dataSet.FieldExists("CouvertValor")) gravados_ = LerTotaisGravados(dataSet);
  State = StatePersisted;
  MarkLoaded();
  // Reading is not a change: the list's callback would save the order half read (and the sale not read at
  // all) over its stored row.
  std::function<void()> aoAlterar = std::move(itens_->OnAlterado);
  itens_->OnAlterado = nullptr;
  try {
    itens_->Carregar(Empresa, IdMovimentacao);
  } catch (...) {
    itens_->OnAlterado = std::move(aoAlterar);
    throw;
  }
  itens_->OnAlterado = std::move(aoAlterar);
  // Runs with the cache just filled, so stored discounts, couvert and, when closing or invoiced,
  // guests and service are applied.
  RecalcularTotais();
}

// ---- writing -----------------------------------------------------------------------------------------

bool TPedidoMardo::Save() {
  // Refused before anything is written or any id generated.
  if (Numero() == 0) throw zyl::ZylException("Número da Mesa/Cartão não pode ser zero");
  // Kept so a failed transaction leaves ids that were 0 at 0, and the next save inserts again
  // instead of updating rows that never reached the database.
  const int32_t idMovimentacao = IdMovimentacao;
  const int32_t idPedido = retaguarda_->IdPedido;
  try {
    Gravar();
  } catch (...) {
    // Rolled back: a later save must insert again.
    IdMovimentacao = idMovimentacao;
    retaguarda_->IdPedido = idPedido;
    throw;
  }
  State = StatePersisted;
  return true;
}

void TPedidoMardo::Gravar() {
  // Cleared first, so RecalcularTotais after this save reads the stored row again.
  gravados_.reset();  // the row now holds what this order wrote
  zyl::RunInTransaction([this] {
    // A new id is generated only for a new order; an existing id makes the UpdateOrInsert an
    // update.
    if (IdMovimentacao == 0) IdMovimentacao = static_cast<int32_t>(zyl::GenIdPositive(kGerador));
    // Saved before the row so the row can store the sale's IdPedido.
    retaguarda_->InternalSave();
    const vexa::TIdentBeneficiario& beneficiario = retaguarda_->Beneficiario;
    // The phone is stored only without a document: with a document set the row holds it with type
    // CPF, with only a phone it holds the phone with type TELEFONE, and with neither the type is
    // blank.
    const bool porTelefone = beneficiario.Documento.empty() && !beneficiario.Telefone.empty();
    zyl::TQueryBuilder& builder = GetQueryBuilder();
    builder.Init(zyl::TQueryBuilderKind::UpdateOrInsert, TableName(), "IdMovimentacao");
    builder.SetValue("Empresa", Empresa);
    builder.SetValue("IdMovimentacao", IdMovimentacao);
    builder.SetValue("IdPedido", retaguarda_->IdPedido);
    builder.SetValue("Numero", Numero());
    builder.SetValue("Abertura", Abertura);
    // Every save at status 4 writes the current time as closing; any other status writes an empty
    // date.
    builder.SetValue("Fechamento", Situacao == kSituacaoFaturado ? zyl::Now() : zyl::TDateTime());
    builder.SetValue("Tipo", LetraTipo(Tipo));
    builder.SetValue("Situacao", LetraSituacao(Situacao));
    builder.SetValue("Servicos", Servicos);
    builder.SetValue("TaxaEntrega", TaxaEntrega);
    builder.SetValue("Desconto", Desconto);
    builder.SetValue("DescontoParceiro", DescontoParceiro);
    builder.SetValue("PessoasQtde", PessoasQtde);
    builder.SetValue("CouvertQtde", CouvertQtde);
    builder.SetValue("CouvertValor", CouvertValor);
    builder.SetValue("Atendente", Atendente.Id);
    builder.SetValue("IdRegistro", IdRegistro);
    builder.SetValue("Periodo", Periodo);
    // Both totals come from the item list as it stands, not from the in-memory Servicos.
    builder.SetValue("TotalBruto", itens_->TotalBruto());
    builder.SetValue("TotalLiquido", itens_->TotalComServico());
    builder.SetValue("DocumentoFidelidade", porTelefone ? beneficiario.Telefone : beneficiario.Documento);
    builder.SetValue("TipoDoctoFidelidade", porTelefone                      ? std::string(kTipoTelefone)
                                            : beneficiario.Documento.empty() ? std::string()
                                                                             : std::string(kTipoDocumento));
    builder.Execute();
  });
}

// Writes only the letter; an unknown code raises before the query is set.
void TPedidoMardo::GravarSituacao(uint8_t situacao) {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kGravarSituacao);
  query.ParamByName("Situacao").SetAsString(LetraSituacao(situacao));
  query.ParamByName("IdMovimentacao").SetAsInteger(IdMovimentacao);
  query.ExecSQL();
}

void TPedidoMardo::GravarTotais() {
  zyl::IQuery& query = GetQuery();
  query.SetSQL(kGravarTotais);
  query.ParamByName("Atendente").SetAsInteger(Atendente.Id);
  query.ParamByName("TotalBruto").SetAsCurrency(itens_->TotalBruto());
  query.ParamByName("TotalLiquido").SetAsCurrency(itens_->TotalComServico());
  query.ParamByName("IdMovimentacao").SetAsInteger(IdMovimentacao);
  query.ExecSQL();
}

// The sale is deleted only when it has an id; then the order's row goes and the change flag
// clears.
void TPedidoMardo::Excluir() {
  if (retaguarda_->IdPedido > 0) retaguarda_->ExcluirPedido();
  DeleteWhere("IdMovimentacao = ?", {zyl::Variant(IdMovimentacao)});
  Alterado = false;
}

// ---- items -------------------------------------------------------------------------------------------

void TPedidoMardo::PrepararItem(TItemPedidoMardo& item) {
  // Raises before the item changes, so a refused item leaves the order untouched.
  if (!item.Validate()) throw EOperacaoInvalida(item.GetErrors().GetText());
  item.SetAtendente(Atendente);
  // A table number already on the item is kept; only zero or negative takes the order's number.
  if (item.NumeroMesa <= 0) item.NumeroMesa = Numero();
  Situacao = kSituacaoConsumindo;
}

int TPedidoMardo::IncluirItem(std::unique_ptr<TItemPedidoMardo> item) {
  PrepararItem(*item);
  // Reference taken before the move, since the pointer is empty afterwards and IndexOf needs the
  // item.
  TItemPedidoMardo& incluido = *item;
  // Adicionar, unlike Incluir below, fires the list's callback, which saves the order.
  itens_->Adicionar(std::move(item));
  Alterado = true;
  return itens_->IndexOf(incluido);
}

int TPedidoMardo::IncluirItemSemGravar(std::unique_ptr<TItemPedidoMardo> item) {
  PrepararItem(*item);
  TItemPedidoMardo& incluido = *item;
  itens_->Incluir(std::move(item));
  Alterado = true;
  return itens_->IndexOf(incluido);
}

void TPedidoMardo::AdicionarItem(std::unique_ptr<TItemPedidoMardo> item) {
  IncluirItem(std::move(item));
}

// Totals before saving so the row gets current values; listeners hear only after the save
// succeeded.
void TPedidoMardo::ItensAlterados() {
  RecalcularTotais();
  Save();
  if (OnAlterado) OnAlterado(*this);
}

void TPedidoMardo::SetServicos(zyl::Currency valor) {
  Servicos = valor;
  // A nonzero value only replaces the amount; zero also clears each item's service rate, re-sums
  // and saves every item.
  if (valor != zyl::Currency()) return;
  for (TItemPedidoMardo& item : *itens_) item.TaxaServico = 0;
  itens_->RecalcularSomas();
  itens_->SalvarTodos();
}

// ---- totals ------------------------------------------------------------------------------------------

TPedidoMardo::TTotaisGravados TPedidoMardo::LerTotaisGravados(zyl::IDataSet& linha) {
  TTotaisGravados gravados;
  gravados.Servicos = linha.FieldByName("Servicos").AsCurrency();
  gravados.Desconto = linha.FieldByName("Desconto").AsCurrency();
  gravados.DescontoParceiro = linha.FieldByName("DescontoParceiro").AsCurrency();
  gravados.CouvertValor = linha.FieldByName("CouvertValor").AsCurrency();
  gravados.CouvertQtde = linha.FieldByName("CouvertQtde").AsInteger();
  zyl::TField& pessoas = linha.FieldByName("PessoasQtde");
  // A null guest count is flagged apart from zero so RecalcularTotais can read it as 1.
  gravados.PessoasNulo = pessoas.IsNull();
  gravados.PessoasQtde = gravados.PessoasNulo ? 0 : pessoas.AsInteger();
  return gravados;
}

void TPedidoMardo::RecalcularTotais() {
  const zyl::Currency servicoFixo = ParametroValor(zyl::TParametroEnum::MardoValorServicosFixo);
  // A positive fixed service wins; otherwise the items' service part, e.g. 110.00 with service
  // minus 100.00 gross gives 10.00.
  Servicos = servicoFixo > zyl::Currency() ? servicoFixo : itens_->TotalComServico() - itens_->TotalBruto();

  std::optional<TTotaisGravados> lidos;
  if (!gravados_) {
    zyl::IQuery& query = GetQuery();
    query.SetSQL(kTotaisGravados);
    query.ParamByName("IdMovimentacao").SetAsInteger(IdMovimentacao);
    query.Open();
    if (!query.Eof()) lidos = LerTotaisGravados(query);
  }
  // The cache from the load is preferred; otherwise the freshly read row; with neither, stored
  // values are skipped.
  if (const TTotaisGravados* gravados = gravados_ ? &*gravados_ : lidos ? &*lidos : nullptr) {
    // Stored couvert replaces the in-memory one only when it amounts to something: 5.00 × 0 people
    // keeps the current couvert.
    if (gravados->CouvertValor * gravados->CouvertQtde > zyl::Currency()) {
      CouvertQtde = gravados->CouvertQtde;
      CouvertValor = gravados->CouvertValor;
    }
    // Discounts count in every status: a discount given before more items were added stays.
    Desconto = gravados->Desconto;
    DescontoParceiro = gravados->DescontoParceiro;
    // Guests and a positive stored service count only once the order is closing or invoiced;
    // before that the recomputed service stands.
    if (Situacao == kSituacaoFechando || Situacao == kSituacaoFaturado) {
      PessoasQtde = gravados->PessoasNulo ? 1 : gravados->PessoasQtde;
      if (gravados->Servicos > zyl::Currency()) Servicos = gravados->Servicos;
    }
  }
  // Without a register id nothing is queried and the amount received is zero; a null sum also
  // gives zero.
  const zyl::Variant recebido =
      IdRegistro > 0 ? zyl::QueryScalarParams(kValorRecebido, {zyl::Variant(Empresa), zyl::Variant(IdRegistro)})
                     : zyl::Variant();
  ValorRecebido = recebido.IsEmptyOrNull() ? zyl::Currency() : zyl::Currency::FromDouble(recebido.AsFloat());
}

zyl::Currency TPedidoMardo::TotalCouvert() const {
  return CouvertValor * CouvertQtde;
}

zyl::Currency TPedidoMardo::ValorProdutos() const {
  return itens_->TotalBruto();
}

// Example: 100 products + 10 service + 2×5 couvert + 0 delivery − (50 received + 5 discounts) =
// 65.00; a negative result gives 0.
zyl::Currency TPedidoMardo::Saldo() const {
  const zyl::Currency saldo = Arredondar2(ValorProdutos() + Servicos + TotalCouvert() + TaxaEntrega -
                                          (ValorRecebido + Desconto + DescontoParceiro));
  return std::max(saldo, zyl::Currency());
}

// ---- status, locks, links ----------------------------------------------------------------------------

void TPedidoMardo::SetSituacao(uint8_t situacao) {
  // Only memory changes; the status reaches the database through Save or GravarSituacao.
  Situacao = situacao;
  if (OnAlterado) OnAlterado(*this);
}

std::string TPedidoMardo::Descricao() const {
  return zyl::Format("Pedido %d", Numero());
}

void TPedidoMardo::Bloquear() {
  // Key example: type 2, number 15 gives "C15"; Desbloquear builds the same key, so type and
  // number must not change in between.
  if (zyl::TAbstractRecordLocker* locker = Locker())
    locker->Bloquear(TableName(), LetraTipo(Tipo) + std::to_string(Numero()));
}

void TPedidoMardo::Desbloquear() {
  if (zyl::TAbstractRecordLocker* locker = Locker())
    locker->Desbloquear(TableName(), LetraTipo(Tipo) + std::to_string(Numero()));
}

void TPedidoMardo::SetCliente(const vexa::TCliente& cliente) {
  retaguarda_->SetCliente(cliente);
}

std::string TPedidoMardo::GetNomeCliente() {
  return retaguarda_->GetCliente().GetNomeComFantasia();
}

int32_t TPedidoMardo::IdRetaguarda() const {
  return retaguarda_->IdPedido;
}

TFichaMardo& TPedidoMardo::GetFicha() {
  // Created lazily with the id at first call, so a ticket made before the first save carries id 0.
  if (!ficha_) ficha_ = TFichaMardo::Criar(IdMovimentacao, LetraTipo(Tipo), Numero());
  return *ficha_;
}

zyl::TPrimaryKey TPedidoMardo::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"IdMovimentacao", IdMovimentacao});
}

void TPedidoMardo::AssignTo(zyl::TActiveRecord& target) const {
  auto* alvo = dynamic_cast<TPedidoMardo*>(&target);
  // A target of another record type falls back to the base copy.
  if (!alvo) {
    TActiveRecord::AssignTo(target);
    return;
  }
  alvo->Empresa = Empresa;
  alvo->IdMovimentacao = IdMovimentacao;
  alvo->Tipo = Tipo;
  alvo->SetNumero(Numero());
  alvo->Situacao = Situacao;
  alvo->Abertura = Abertura;
  alvo->Periodo = Periodo;
  alvo->PessoasQtde = PessoasQtde;
  alvo->Servicos = Servicos;
  alvo->TaxaEntrega = TaxaEntrega;
  alvo->Desconto = Desconto;
  alvo->DescontoParceiro = DescontoParceiro;
  alvo->ValorRecebido = ValorRecebido;
  alvo->CouvertValor = CouvertValor;
  alvo->CouvertQtde = CouvertQtde;
  alvo->IdRegistro = IdRegistro;
  alvo->Atendente = Atendente;
  alvo->Localizacao = Localizacao;
  alvo->Alterado = Alterado;
  alvo->State = State;
  // The stored-totals cache travels too, so the copy recomputes like the source.
  alvo->gravados_ = gravados_;
  alvo->itens_->Assign(itens_.get());
  retaguarda_->AssignTo(*alvo->retaguarda_);
  // Set again after the sale's own copy so the sale id always matches the source.
  alvo->retaguarda_->IdPedido = retaguarda_->IdPedido;
  // The target's ticket becomes a copy of this one, or is dropped when this order has none.
  if (ficha_)
    ficha_->AssignTo(alvo->GetFicha());
  else
    alvo->ficha_.reset();
}

// ---- the order interface -----------------------------------------------------------------------------

int32_t TPedidoMardo::GetIdPedido() const {
  // This and every accessor below through SetIdentBeneficiario forward unchanged to the
  // back-office sale in retaguarda_; only GetTotalLiquido, in the header, answers with the order's
  // own Saldo.
  return retaguarda_->IdPedido;
}
uint8_t TPedidoMardo::GetStatus() const {
  return retaguarda_->Status;
}
int32_t TPedidoMardo::GetIdComissionado() const {
  return retaguarda_->IdComissionado;
}
double TPedidoMardo::GetEntrada() const {
  return retaguarda_->Entrada;
}
const vexa::IDestinatario& TPedidoMardo::GetDestinatario() {
  return retaguarda_->GetDestinatario();
}
vexa::TCondicaoPagto& TPedidoMardo::GetCondicaoPagto() {
  return retaguarda_->GetCondicaoPagto();
}
vexa::TNaturezaOperacao& TPedidoMardo::GetNaturezaOperacao() {
  return retaguarda_->GetNaturezaOperacao();
}
vexa::TEntrega& TPedidoMardo::GetEntrega() {
  return retaguarda_->GetEntrega();
}
bool TPedidoMardo::EhInterestadual() {
  return retaguarda_->EhInterestadual();
}
double TPedidoMardo::GetTaxaIssRetido() const {
  return retaguarda_->GetTaxaIssRetido();
}
bool TPedidoMardo::RetemISS() {
  return retaguarda_->RetemISS();
}
int32_t TPedidoMardo::GetIdCliente() const {
  return retaguarda_->IdCliente;
}
void TPedidoMardo::SetIdCliente(int32_t idCliente) {
  retaguarda_->SetIdCliente(idCliente);
}
void TPedidoMardo::VincularNotaFiscal(int32_t idNota) {
  retaguarda_->VincularNotaFiscal(idNota);
}
vexa::TCliente& TPedidoMardo::GetCliente() {
  return retaguarda_->GetCliente();
}
const std::string& TPedidoMardo::GetClienteNome() const {
  return retaguarda_->GetClienteNome();
}
vexa::IRecebimentoPedido& TPedidoMardo::PrepararRecebimento() {
  return retaguarda_->PrepararRecebimento();
}
bool TPedidoMardo::MovimentaFinanceiro() {
  return retaguarda_->MovimentaFinanceiro();
}
void TPedidoMardo::GetNomeDocumentoCliente(std::string& nome, std::string& documento) {
  retaguarda_->GetNomeDocumentoCliente(nome, documento);
}
zyl::TDateTime TPedidoMardo::GetData() const {
  return retaguarda_->GetData();
}
void TPedidoMardo::SetClienteNome(const std::string& nome) {
  retaguarda_->SetClienteNome(nome);
}
void TPedidoMardo::GetIdentBeneficiario(vexa::TIdentBeneficiario& beneficiario) const {
  retaguarda_->GetIdentBeneficiario(beneficiario);
}
void TPedidoMardo::SetIdentBeneficiario(const vexa::TIdentBeneficiario& beneficiario) {
  retaguarda_->SetIdentBeneficiario(beneficiario);
}

}  // namespace mardo
