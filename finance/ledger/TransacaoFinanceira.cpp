/*
 * Reads, writes and deletes a ledger posting of TCtaLancamento together with the rows that hang
 * off it: a transfer's counterpart, a supplier's payable document, the employee posting, the
 * client's credit movement, cheque movements and two cost-centre share lists. Account and
 * operation records are found through DoCache, so one record per id is shared while
 * CarregarDoDataSet holds a TCacheLancamentos. Save writes the main row first, because every
 * dependent write needs IdLancamento. Writes this module can't make itself go through the
 * EscritasLancamento slots, and an empty slot throws.
 */
#include "finance/ledger/TransacaoFinanceira.h"

#include "catalog/parties/Cliente.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "orders/ServicosFinanceiros.h"
#include "platform/fb/Client.h"

#include <cmath>

namespace vexa {

namespace {

constexpr char kSelectLancamento[] =
    "SELECT * FROM TCtaLancamento WHERE Empresa = :Empresa AND IdLancamento = :IdLancamento";
constexpr char kSelectPorColLancamento[] =
    "SELECT * FROM TCtaLancamento WHERE Empresa = :Empresa AND IdColLancamento = :IdColLancamento";
// A transfer's counterpart is the credit row that names this posting in IdTransferencia; the
// IdLancamento <> test leaves out the source row, which names itself there too.
constexpr char kSelectContrapartida[] =
    "SELECT FIRST 1 IdLancamento FROM TCtaLancamento WHERE Empresa = :Empresa AND IdTransferencia = :IdLancamento "
    "AND Tipo = 'C' AND IdLancamento <> :IdLancamento";
// This delete removes only credit counterparts and runs when an edited posting stops being a
// transfer; kExcluirContrapartidas removes every row pointing at the posting and runs when the
// posting is deleted.
constexpr char kExcluirContrapartidaC[] =
    "DELETE FROM TCtaLancamento WHERE Empresa = :Empresa AND IdTransferencia = :IdLancamento AND Tipo = 'C' AND "
    "IdLancamento <> :IdLancamento";
constexpr char kExcluirContrapartidas[] =
    "DELETE FROM TCtaLancamento WHERE Empresa = :Empresa AND IdTransferencia = :IdLancamento AND IdLancamento <> "
    ":IdLancamento";
constexpr char kExcluirLancamento[] =
    "DELETE FROM TCtaLancamento WHERE Empresa = :Empresa AND IdLancamento = :IdLancamento";
constexpr char kAtualizarPagDocumento[] =
    "UPDATE TCtaLancamento SET PagDocumento = :PagDocumento WHERE Empresa = :Empresa AND IdLancamento = :IdLancamento";
// The parcels are found through this posting's documents, so this delete must run before
// kExcluirDocumentosPagar removes those documents.
constexpr char kExcluirParcelasPagar[] =
    "DELETE FROM TPagParcela WHERE Empresa = :Empresa AND IdDocumento IN (SELECT IdDocumento FROM TPagDocumento "
    "WHERE Empresa = :Empresa AND IdCtaLancamento = :IdLancamento)";
constexpr char kExcluirDocumentosPagar[] =
    "DELETE FROM TPagDocumento WHERE Empresa = :Empresa AND IdCtaLancamento = :IdLancamento";
constexpr char kExcluirColaborador[] =
    "DELETE FROM TColLancamento WHERE Empresa = :Empresa AND IdCtaLancamento = :IdLancamento";
constexpr char kExcluirCredito[] =
    "DELETE FROM TRecCreditoMovimento WHERE Empresa = :Empresa AND IdCtaLancamento = :IdLancamento";
constexpr char kExcluirAgendamentos[] =
    "DELETE FROM TCTAAgendamentoBaixado WHERE Empresa = :Empresa AND IdLancamento = :IdLancamento";

constexpr char kSelectMovimentosCheque[] =
    "SELECT IdMovimento, IdCheque FROM TRecChequeMovimento WHERE Empresa = :Empresa AND IdLancamento = :IdLancamento "
    "ORDER BY IdMovimento";
constexpr char kExcluirMovimentosCheque[] =
    "DELETE FROM TRecChequeMovimento WHERE Empresa = :Empresa AND IdLancamento = :IdLancamento";
// The first cheque of the posting whose last movement is a later one.
constexpr char kChequeMovimentado[] =
    "SELECT FIRST 1 Chq.Comp, Chq.Banco, Chq.Agencia, Chq.Conta, Chq.Numero, Chq.Valor, Chq.Vencimento, "
    "Chq.CpfCnpj FROM TRecChequeMovimento Mov JOIN TRecCheque Chq ON Chq.Empresa = Mov.Empresa AND Chq.IdCheque = "
    "Mov.IdCheque WHERE Mov.Empresa = :Empresa AND Mov.IdLancamento = :IdLancamento AND Mov.IdMovimento <> "
    "Chq.IdUltimoMovimento ORDER BY Mov.IdMovimento";

// Origin code under which this posting's cost-centre shares are stored and removed, always paired
// with IdLancamento.
constexpr uint8_t kOrigemRateioLancamento = 4;
// As many tries as an id taken as MAX + 1 gets elsewhere.
constexpr int kTentativasId = 20;
// Cheque movement kinds; GravarCheques uses the first for account (expense) postings and the
// second for deposits.
constexpr uint8_t kMovChequeDespesa = 18;
constexpr uint8_t kMovChequeDeposito = 19;
// Credit movement kinds handed to CreditoCliente, one for a client deposit and one for a use of
// credit.
constexpr uint8_t kCreditoEmConta = 6;
constexpr uint8_t kDebitoEmConta = 7;

// Binds the company and the posting id, the two parameters that most statements above take.
zyl::TValoresSql Chave(int32_t empresa, int32_t idLancamento) {
  return {{"Empresa", zyl::Variant(empresa)}, {"IdLancamento", zyl::Variant(idLancamento)}};
}

// Raised when an EscritasLancamento slot that a write needs is empty, naming that write.
[[noreturn]] void EscritaAusente(const char* nome) {
  throw zyl::ZylException(std::string("Gravação de ") + nome + " não disponível nesta versão");
}

template <class T>
std::shared_ptr<T> DoCache(std::map<int32_t, std::shared_ptr<T>>* cache, int32_t id,
                           std::unique_ptr<T> (*localizar)(int32_t)) {
  // Ids of 0 or less give null without any lookup. On a cache miss the result is stored even when
  // it is null, so an id that wasn't found is not looked up again with the same cache; without a
  // cache every call does a fresh lookup.
  if (id <= 0) return nullptr;
  if (cache) {
    auto it = cache->find(id);
    if (it != cache->end()) return it->second;
  }
  std::shared_ptr<T> registro = localizar(id);
  if (cache) (*cache)[id] = registro;
  return registro;
}

std::unique_ptr<TContaFinanceira> LocalizarConta(int32_t id) {
  return TContaFinanceira::LocalizarPorId(id);
}

std::unique_ptr<TOperacaoFinanceira> LocalizarOperacao(int32_t id) {
  return zyl::FindRecord<TOperacaoFinanceira>(id);
}

}  // namespace

// A single set of write slots for the whole process, created on first call and shared by every
// posting.
TEscritasLancamento& EscritasLancamento() {
  static TEscritasLancamento escritas;
  return escritas;
}

// ---- TChequesDoLancamento ------------------------------------------------------------------------------

void TChequesDoLancamento::Carregar(int32_t idLancamento) {
  // Cleared first, so reloading for another id, or for 0, drops the cheques of the earlier
  // posting.
  Clear();
  IdLancamento = idLancamento;
  if (idLancamento <= 0) return;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectMovimentosCheque, Chave(zyl::IdEmpresaSessao(), idLancamento));
  // Each movement row becomes a cheque loaded by its IdCheque and carrying the movement id, in
  // movement order.
  for (; !query->Eof(); query->Next()) {
    std::unique_ptr<TChequeDoLancamento> cheque = zyl::NewRecord<TChequeDoLancamento>();
    cheque->Load(query->FieldByName("IdCheque").AsInteger());
    cheque->IdMovimento = query->FieldByName("IdMovimento").AsInteger();
    Adicionar(std::move(cheque));
  }
}

void TChequesDoLancamento::GravarMovimentos() {
  // Each cheque gets one new movement of IdMovimentoTipo with the collection's account, posting,
  // deposit and history, so the caller must set those fields first, as GravarCheques does.
  for (TCheque& cheque : *this) {
    std::unique_ptr<TMovimentoCheque> movimento = zyl::NewRecord<TMovimentoCheque>(IdMovimentoTipo, &cheque);
    movimento->IdConta = IdConta;
    movimento->IdLancamento = IdLancamento;
    movimento->IdDeposito = IdDeposito;
    movimento->Historico = Historico;
    movimento->Save();
    // Only cheques of type TChequeDoLancamento keep the new movement id.
    if (auto* doLancamento = dynamic_cast<TChequeDoLancamento*>(&cheque))
      doLancamento->IdMovimento = movimento->IdMovimento;
    // The trigger moved the cheque; the object follows so a later update keeps it.
    cheque.IdUltimoMovimento = movimento->IdMovimento;
    cheque.Localizacao = movimento->Tipo().Localizacao;
  }
}

void TChequesDoLancamento::ExcluirMovimentos() {
  // Without a posting id there are no movements to remove.
  if (IdLancamento <= 0) return;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::ExecutarComValores(*query, kExcluirMovimentosCheque, Chave(zyl::IdEmpresaSessao(), IdLancamento));
}

// Returns true when no cheque of the posting has moved on since this posting. Otherwise it returns
// false, or throws with the first such cheque's data when gerarExcecao is set.
bool TChequesDoLancamento::VerificarMovimentacao(bool gerarExcecao) {
  if (IdLancamento <= 0) return true;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kChequeMovimentado, Chave(zyl::IdEmpresaSessao(), IdLancamento));
  if (query->Eof()) return true;
  if (gerarExcecao)
    throw zyl::ZylException("Não foi possível realizar a operação !!!\r\n" + DadosChequeMovimentado(*query));
  return false;
}

// ---- TTransacaoFinanceira ------------------------------------------------------------------------------

TTransacaoFinanceira::~TTransacaoFinanceira() = default;

// Any exception from creating or loading, a missing posting included, gives null instead of
// propagating; id 0 gives an empty record, since Load returns at once.
std::unique_ptr<TTransacaoFinanceira> TTransacaoFinanceira::LocalizarPorId(int32_t idLancamento) {
  try {
    std::unique_ptr<TTransacaoFinanceira> lancamento = zyl::NewRecord<TTransacaoFinanceira>();
    lancamento->Load(idLancamento);
    return lancamento;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<TTransacaoFinanceira> TTransacaoFinanceira::CreateCopia(const TTransacaoFinanceira& outra) {
  std::unique_ptr<TTransacaoFinanceira> copia = zyl::NewRecord<TTransacaoFinanceira>();
  outra.AssignTo(*copia);
  return copia;
}

void TTransacaoFinanceira::Initialize() {
  // A new posting starts with the session's company as both company and branch, the session login
  // as user, and the working date.
  Empresa = zyl::IdEmpresaSessao();
  IdFilial = Empresa;
  Usuario = zyl::LoginUsuarioSessao();
  Data = zyl::DataDeTrabalho();
}

void TTransacaoFinanceira::SetIdConta(int32_t idConta) {
  // Setting the same id again skips the lookup; a changed id replaces the shared account record,
  // which is null when the id is 0 or less or isn't found.
  if (idConta == idConta_) return;
  idConta_ = idConta;
  conta_ = DoCache(cache_ ? &cache_->Contas : nullptr, idConta, &LocalizarConta);
}

void TTransacaoFinanceira::SetIdConta2(int32_t idConta) {
  if (idConta == idConta2_) return;
  idConta2_ = idConta;
  conta2_ = DoCache(cache_ ? &cache_->Contas : nullptr, idConta, &LocalizarConta);
}

void TTransacaoFinanceira::SetIdOperacao(int32_t idOperacao) {
  if (idOperacao == idOperacao_) return;
  idOperacao_ = idOperacao;
  // A found operation sets Tipo from its DebitoCredito: 'C' stays 'C' and anything else, '\0'
  // included, becomes 'D'; an unknown operation leaves Tipo as it was.
  operacao_ = DoCache(cache_ ? &cache_->Operacoes : nullptr, idOperacao, &LocalizarOperacao);
  if (operacao_) Tipo = operacao_->DebitoCredito == 'C' ? 'C' : 'D';
}

// Keeps valor_ = dinheiro_ + cheque_: a new total moves the difference into cash, so cheque 30
// with total 100 gives cash 70, while a new cash or cheque amount recomputes the total.
void TTransacaoFinanceira::SetValor(zyl::Currency valor) {
  if (valor == valor_) return;
  valor_ = valor;
  dinheiro_ = valor_ - cheque_;
}

void TTransacaoFinanceira::SetDinheiro(zyl::Currency dinheiro) {
  if (dinheiro == dinheiro_) return;
  dinheiro_ = dinheiro;
  valor_ = dinheiro_ + cheque_;
}

void TTransacaoFinanceira::SetCheque(zyl::Currency cheque) {
  if (cheque == cheque_) return;
  cheque_ = cheque;
  valor_ = dinheiro_ + cheque_;
}

void TTransacaoFinanceira::SetComplemento(const std::string& complemento) {
  // Stored upper-cased; LoadFromDataSet also goes through here.
  complemento_ = zyl::UpperCase(complemento);
}

void TTransacaoFinanceira::SetTransacaoPix(std::unique_ptr<TTransacaoPix> transacao) {
  // A null transaction is ignored and leaves any earlier PIX data in place; otherwise the posting
  // takes the transaction's amount and account and is marked as PIX.
  if (!transacao) return;
  transacaoPix_ = std::move(transacao);
  SetValor(transacaoPix_->Valor);
  SetIdConta(transacaoPix_->IdConta);
  ehPix_ = true;
}

TChequesDoLancamento& TTransacaoFinanceira::Cheques() {
  if (!cheques_) {
    cheques_ = zyl::NewCollection<TChequesDoLancamento>();
    // Created on first use: an existing posting reads its cheque movements, while a new one starts
    // empty.
    if (State != StateNew && IdLancamento > 0) cheques_->Carregar(IdLancamento);
  }
  // The id is copied on every call, so after a new posting's first save the list points at the id
  // just assigned.
  if (IdLancamento > 0) cheques_->IdLancamento = IdLancamento;
  return *cheques_;
}

TLancamentosCentroCusto& TTransacaoFinanceira::CentrosCusto(uint8_t tipoLancamento) {
  // Any nonzero tipoLancamento selects list 1 and 0 selects list 0, so for example 1 and 2 share a
  // list.
  std::unique_ptr<TLancamentosCentroCusto>& lista = centros_[tipoLancamento == 0 ? 0 : 1];
  if (!lista) {
    lista = zyl::NewRecord<TLancamentosCentroCusto>(static_cast<uint8_t>(tipoLancamento == 0 ? 0 : 1));
    // ValorBase is the amount at creation time; GravarCentrosCusto sets it again before saving.
    lista->ValorBase = valor_;
    if (State != StateNew && IdLancamento > 0) lista->Carregar({kOrigemRateioLancamento, IdLancamento});
  }
  return *lista;
}

// Clears only the account, operation, ids, amounts, dates, cheque and complement. The cached
// records are dropped directly rather than through the setters, so no lookup runs.
void TTransacaoFinanceira::Limpar() {
  idConta_ = 0;
  conta_.reset();
  idOperacao_ = 0;
  operacao_.reset();
  IdLancamento = 0;
  IdRecBaixa = 0;
  valor_ = dinheiro_ = cheque_ = zyl::Currency();
  Data = Vcto = Conciliacao = zyl::TDateTime();
  IdCheque = 0;
  complemento_.clear();
}

void TTransacaoFinanceira::Load(int64_t idLancamento) {
  // Id 0 returns at once and leaves the record unchanged.
  if (idLancamento == 0) return;
  zyl::IQuery& query = GetQuery();
  // The query uses the record's current Empresa, which Initialize sets, and narrows the id to 32
  // bits.
  zyl::AbrirComValores(query, kSelectLancamento, Chave(Empresa, static_cast<int32_t>(idLancamento)));
  if (query.Eof())
    throw zyl::ERecordNotFound(zyl::Format("Lançamento %d não encontrado.", static_cast<int>(idLancamento)));
  LoadFromDataSet(query);
  TActiveRecord::Load(idLancamento);
}

void TTransacaoFinanceira::CarregarPorColLancamento(int32_t idColLancamento) {
  // A missing row is not an error: the record stays as Limpar left it and State is unchanged.
  Limpar();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectPorColLancamento,
                       {{"Empresa", zyl::Variant(Empresa)}, {"IdColLancamento", zyl::Variant(idColLancamento)}});
  if (query.Eof()) return;
  LoadFromDataSet(query);
  // Marked persisted without the base Load, so a later Save updates this row.
  State = StatePersisted;
}

void TTransacaoFinanceira::CarregarDoDataSet(zyl::IDataSet& dataSet, TCacheLancamentos& cache) {
  // The cache is set only for this read, so the setters that LoadFromDataSet calls share account
  // and operation records across a listing. It is cleared on every path, exceptions included, and
  // never outlives the call.
  cache_ = &cache;
  try {
    LoadFromDataSet(dataSet);
  } catch (...) {
    cache_ = nullptr;
    throw;
  }
  cache_ = nullptr;
  State = StatePersisted;
}

void TTransacaoFinanceira::LoadFromDataSet(zyl::IDataSet& dataSet) {
  const int32_t idLancamento = dataSet.FieldByName("IdLancamento").AsInteger();
  const int32_t idTransferencia = dataSet.FieldByName("IdTransferencia").AsInteger();
  // An IdTransferencia of 0, or equal to the row's own id, marks a plain posting or a transfer's
  // source; any other value marks a counterpart.
  if (idTransferencia != 0 && idTransferencia != idLancamento) {
    // A transfer's counterpart: the source posting is the one to work on.
    Load(idTransferencia);
    return;
  }
  // The lazy lists and any earlier PIX data are dropped, so Cheques and CentrosCusto reread them
  // for this row.
  cheques_.reset();
  centros_[0].reset();
  centros_[1].reset();
  transacaoPix_.reset();
  ehPix_ = false;
  auto inteiro = [&](const char* nome) { return dataSet.FieldByName(nome).AsInteger(); };
  Empresa = inteiro("Empresa");
  IdLancamento = idLancamento;
  IdFilial = inteiro("IdFilial");
  // Accounts and operation go through their setters so the records are looked up; SetIdOperacao
  // sets Tipo from the operation before the stored Tipo below can override it.
  SetIdConta(inteiro("IdConta"));
  SetIdConta2(inteiro("IdConta2"));
  SetIdOperacao(inteiro("IdOperacao"));
  const std::string tipo = dataSet.FieldByName("Tipo").AsString();
  // Only "C" or "D" replace Tipo; any other stored value keeps the letter derived from the
  // operation.
  if (tipo == "C" || tipo == "D") Tipo = tipo[0];
  valor_ = dataSet.FieldByName("Valor").AsCurrency();
  cheque_ = dataSet.FieldByName("Cheque").AsCurrency();
  // Cash is not read from a column but derived: a total of 100 with cheque 30 gives cash 70.
  dinheiro_ = valor_ - cheque_;
  Data = dataSet.FieldByName("Data").AsDateTime();
  Vcto = dataSet.FieldByName("Vencimento").AsDateTime();
  Conciliacao = dataSet.FieldByName("Conciliacao").AsDateTime();
  SetComplemento(dataSet.FieldByName("Complemento").AsString());
  Origem = dataSet.FieldByName("Origem").AsString();
  IdOrigem = inteiro("IdOrigem");
  IdPeriodo = inteiro("IdPeriodo");
  IdRegistro = inteiro("IdRegistro");
  IdCheque = inteiro("IdCheque");
  IdDeposito = inteiro("IdDeposito");
  IdTransferencia = idTransferencia;
  PagDocumento = inteiro("PagDocumento");
  IdPagBaixa = inteiro("IdPagBaixa");
  IdRecBaixa = inteiro("IdRecBaixa");
  IdQuitacao = inteiro("IdQuitacao");
  IdRecibo = inteiro("IdRecibo");
  SetIdTipoDespesa(inteiro("IdTipoDespesa"));
  SetIdFornecedor(inteiro("IdFornecedor"));
  SetIdCliente(inteiro("IdCliente"));
  SetIdColaborador(inteiro("IdColaborador"));
  IdColLancamento = inteiro("IdColLancamento");
  Usuario = dataSet.FieldByName("Usuario").AsString();
  const std::string idPix = zyl::Trim(dataSet.FieldByName("IdTransacaoPix").AsString());
  // A blank id leaves the posting non-PIX; if LocalizarPorId returns null, SetTransacaoPix ignores
  // it and the posting stays non-PIX.
  if (!idPix.empty()) SetTransacaoPix(TTransacaoPix::LocalizarPorId(idPix));
  // Cheques and cost-centre shares are read when first asked for: listing postings seldom needs them.
  MarkLoaded();
}

char TTransacaoFinanceira::LetraOperacao() const {
  // Credit only when the operation is known and its DebitoCredito is 'C'; a posting with no
  // operation counts as a debit.
  return operacao_ && operacao_->DebitoCredito == 'C' ? 'C' : 'D';
}

bool TTransacaoFinanceira::EhTransferencia() const {
  // Both kinds get a counterpart row in Save, and both set IdTransferencia to the posting's own
  // id.
  const uint8_t tipo = TipoOperacao();
  return tipo == kOperacaoTransferencia || tipo == kOperacaoDescontoCheque;
}

bool TTransacaoFinanceira::Save() {
  if (State == StateDeleted) {
    Excluir();
    return true;
  }
  // Any other state returns false, while StateDeleted reports true.
  if (State != StateNew && State != StatePersisted) return false;
  CheckValid();
  const bool novo = State == StateNew;
  // An existing posting can't be rewritten once one of its cheques has moved on; this throws
  // before anything is written.
  if (!novo) Cheques().VerificarMovimentacao(true);
  // A new PIX transaction is saved before the row that refers to it is written.
  GravarTransacaoPixNova();
  // The old cost-centre shares are removed before the row is rewritten, and GravarCentrosCusto
  // then writes the current lists.
  if (IdLancamento > 0) {
    RemoverRateio(1, {kOrigemRateioLancamento, IdLancamento});
    RemoverRateio(0, {kOrigemRateioLancamento, IdLancamento});
  }
  // The row comes first because it assigns IdLancamento, which every dependent write below needs;
  // each of them skips its work while the id is 0 or less.
  GravarLinha();
  if (EhTransferencia())
    GravarContrapartida();
  else if (!novo)
    ExcluirOnde(kExcluirContrapartidaC);
  // Supplier expense and employee postings belong only to account postings, while cheques belong
  // to account and deposit postings.
  if (Origem == kOrigemLancamentoConta) GravarDespesa();
  GravarCentrosCusto();
  GravarCreditoCliente();
  if (Origem == kOrigemLancamentoConta) GravarColaborador();
  if (Origem == kOrigemLancamentoConta || Origem == kOrigemLancamentoDeposito) GravarCheques();
  return true;
}

void TTransacaoFinanceira::GravarTransacaoPixNova() {
  // Only a transaction without an id is saved; one already stored is left as it is.
  if (transacaoPix_ && transacaoPix_->Id.empty()) transacaoPix_->Save();
}

void TTransacaoFinanceira::AjustarDatas() {
  // Dates are compared by whole day, the integer part of the date value.
  const auto dia = [](zyl::TDateTime d) { return std::floor(d.Value()); };
  if (conta_ && conta_->Tipo != 0) {
    // Bank accounts carry their own due and conciliation dates.
    if (dia(Vcto) <= 0) Vcto = Data;
    // Unless the operation needs reconciliation, the posting counts as reconciled on its due date.
    if (!(operacao_ && operacao_->PossuiConciliacao)) Conciliacao = Vcto;
    // A conciliation date before the due date is cleared to an empty date.
    if (dia(Conciliacao) < dia(Vcto)) Conciliacao = zyl::TDateTime();
  } else {
    // Accounts of Tipo 0, and postings with no account, take the posting date for both dates.
    Vcto = Data;
    Conciliacao = Data;
  }
}

// Columns shared by the row and its counterpart; conta and conta2 are parameters so the
// counterpart can swap them. Complemento is cut to the column's width, and Valor is written as
// cheque plus cash rather than from valor_.
zyl::TValoresSql TTransacaoFinanceira::ColunasMovimento(int32_t conta, int32_t conta2, char tipo) {
  return {
      {"IdFilial", zyl::Variant(IdFilial)},
      {"IdConta", zyl::Variant(conta)},
      {"IdConta2", zyl::Variant(conta2)},
      {"IdOperacao", zyl::Variant(idOperacao_)},
      {"IdCheque", zyl::Variant(IdCheque)},
      {"Tipo", zyl::Variant(std::string(1, tipo))},
      {"Data", zyl::DataOuNulo(Data)},
      {"Vencimento", zyl::DataOuNulo(Vcto)},
      {"Conciliacao", zyl::DataOuNulo(Conciliacao)},
      {"Complemento", zyl::Variant(zyl::CortadoParaColuna(Connection(), TableName(), "Complemento", complemento_))},
      {"Cheque", zyl::Variant(cheque_)},
      {"Dinheiro", zyl::Variant(dinheiro_)},
      {"Valor", zyl::Variant(cheque_ + dinheiro_)},
  };
}

// The key is appended after the SET values, so one parameter list serves both the SET and the
// WHERE clause.
void TTransacaoFinanceira::Atualizar(const zyl::TValoresSql& valores, int32_t idLancamento) {
  const zyl::TValoresSql chave = Chave(Empresa, idLancamento);
  zyl::TValoresSql todos = valores;
  todos.insert(todos.end(), chave.begin(), chave.end());
  zyl::ExecutarComValores(GetQuery(), zyl::TextoUpdateComValores(TableName(), valores, chave), todos);
}

void TTransacaoFinanceira::GravarLinha() {
  // A zero amount writes nothing, on insert or update, and leaves IdLancamento and IdTransferencia
  // as they were.
  if (valor_ == zyl::Currency()) return;
  AjustarDatas();
  // A Tipo other than 'C' or 'D' falls back to the operation's letter.
  const char tipo = Tipo == 'C' || Tipo == 'D' ? Tipo : LetraOperacao();
  auto colunas = [&](int32_t idLancamento) {
    zyl::TValoresSql valores = ColunasMovimento(idConta_, idConta2_, tipo);
    valores.insert(valores.end(), {
                                      {"IdTransferencia", zyl::Variant(EhTransferencia() ? idLancamento : 0)},
                                      {"IdDeposito", zyl::Variant(IdDeposito)},
                                      {"IdColaborador", zyl::Variant(idColaborador_)},
                                      {"IdRecibo", zyl::Variant(IdRecibo)},
                                      {"IdTipoDespesa", zyl::Variant(idTipoDespesa_)},
                                      {"IdOrigem", zyl::Variant(IdOrigem)},
                                      {"Origem", zyl::Variant(Origem)},
                                      {"IdFornecedor", zyl::Variant(idFornecedor_)},
                                      {"IdCliente", zyl::Variant(idCliente_)},
                                      {"IdQuitacao", zyl::Variant(IdQuitacao)},
                                      {"IdColLancamento", zyl::Variant(IdColLancamento)},
                                      {"IdTransacaoPix", zyl::TextoOuNulo(IdTransacaoPix())},
                                  });
    return valores;
  };
  // Only a persisted posting with an id is updated; a new posting, or a persisted one without an
  // id, is inserted.
  if (State == StatePersisted && IdLancamento > 0) {
    // An update leaves Empresa, Usuario, IdPeriodo, IdRegistro, PagDocumento, IdPagBaixa and
    // IdRecBaixa as first inserted, because only cabecalho writes them.
    Atualizar(colunas(IdLancamento), IdLancamento);
  } else {
    auto cabecalho = [&](int32_t id) {
      zyl::TValoresSql valores = colunas(id);
      valores.insert(valores.begin(),
                     {{"Empresa", zyl::Variant(Empresa)},
                      {"Usuario", zyl::Variant(zyl::CortadoParaColuna(Connection(), TableName(), "Usuario", Usuario))},
                       {"IdPeriodo", zyl::Variant(IdPeriodo)},
                       {"IdRegistro", zyl::Variant(IdRegistro)},
                       {"PagDocumento", zyl::Variant(PagDocumento)},
                       {"IdPagBaixa", zyl::Variant(IdPagBaixa)},
                       {"IdRecBaixa", zyl::Variant(IdRecBaixa)}});
      return valores;
    };
    if (EhTransferencia()) {
      // The row names itself as its transfer: the id is known before the insert.
      zyl::InserirComProximoId(
          [this] { return NextId(TableName(), "IdLancamento", Empresa); },
          [&](int64_t id) {
            zyl::TValoresSql valores = cabecalho(static_cast<int32_t>(id));
            // IdLancamento goes right after Empresa, the first column that cabecalho adds.
            valores.insert(valores.begin() + 1, {"IdLancamento", zyl::Variant(static_cast<int32_t>(id))});
            zyl::ExecutarComValores(GetQuery(), zyl::TextoInsertComValores(TableName(), valores), valores);
            // Set only after the insert succeeds.
            IdLancamento = static_cast<int32_t>(id);
          });
    } else {
      // A plain posting gets IdTransferencia 0 from cabecalho(0) and takes its id from the insert
      // itself.
      InserirComMaiorMaisUm(cabecalho(0));
    }
    // After either insert the posting is persisted, so a second Save updates it.
    State = StatePersisted;
    MarkLoaded();
  }
  // Kept in step with the row: transfer posting 512 gets IdTransferencia 512, and any other
  // posting gets 0.
  IdTransferencia = EhTransferencia() ? IdLancamento : 0;
}

void TTransacaoFinanceira::InserirComMaiorMaisUm(const zyl::TValoresSql& valores) {
  // The next id is taken by the insert itself; another program taking the same one first makes the insert
  // meet its key, and the next try reads the new maximum.
  std::string nomes = "IdLancamento";
  // The subquery reads the company from the :Empresa value bound with the other columns;
  // IdLancamento is the first column of the insert.
  std::string marcas = "(SELECT COALESCE(MAX(IdLancamento), 0) + 1 FROM " + TableName() + " WHERE Empresa = :Empresa)";
  for (const auto& [nome, valor] : valores) {
    nomes += ", " + nome;
    marcas += ", :" + nome;
  }
  const std::string sql =
      "INSERT INTO " + TableName() + " (" + nomes + ") VALUES (" + marcas + ") RETURNING IdLancamento";
  // Only duplicate-key errors are retried, up to kTentativasId tries in all; any other error, or a
  // duplicate on the last try, propagates.
  for (int tentativa = 1;; ++tentativa) {
    try {
      zyl::AbrirComValores(GetQuery(), sql, valores);
      // RETURNING gives back the id the database chose.
      IdLancamento = GetQuery().Fields()[0].AsInteger();
      return;
    } catch (const fb::Error& e) {
      if (!zyl::EhChaveDuplicada(e) || tentativa >= kTentativasId) throw;
    }
  }
}

void TTransacaoFinanceira::GravarContrapartida() {
  // Without a source id there is no counterpart.
  if (IdLancamento <= 0) return;
  auto colunas = [&] {
    // The counterpart swaps the accounts and is always a credit: a source from account 3 to
    // account 8 gives a counterpart with IdConta 8 and IdConta2 3, pointing back through
    // IdTransferencia.
    zyl::TValoresSql valores = ColunasMovimento(idConta2_, idConta_, 'C');
    valores.emplace_back("IdTransferencia", zyl::Variant(IdLancamento));
    return valores;
  };
  int32_t existente = 0;
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectContrapartida, Chave(Empresa, IdLancamento));
  if (!query.Eof()) existente = query.FieldByName("IdLancamento").AsInteger();
  // Closed before the same query is reused for the update or insert.
  query.Close();
  // An existing counterpart is updated in place instead of a second one being inserted.
  if (existente > 0) {
    Atualizar(colunas(), existente);
    return;
  }
  zyl::InserirComProximoId(
      [this] { return NextId(TableName(), "IdLancamento", Empresa); },
      [&](int64_t id) {
        zyl::TValoresSql valores = colunas();
        valores.insert(
            valores.begin(),
            {{"Empresa", zyl::Variant(Empresa)},
             {"IdLancamento", zyl::Variant(static_cast<int32_t>(id))},
             {"Origem", zyl::Variant(Origem)},
             {"Usuario", zyl::Variant(zyl::CortadoParaColuna(Connection(), TableName(), "Usuario", Usuario))}});
        // Only Empresa, the id, Origem and Usuario are added, so the counterpart carries no
        // supplier, client or document of its own.
        zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), valores), valores);
      });
}

void TTransacaoFinanceira::ExcluirOnde(const char* sql) {
  // Every dependent delete is skipped while the posting has no id.
  if (IdLancamento <= 0) return;
  zyl::ExecutarComValores(GetQuery(), sql, Chave(Empresa, IdLancamento));
}

void TTransacaoFinanceira::GravarDespesa() {
  // Only a debit posting with a supplier has a payable document.
  if (idFornecedor_ > 0 && LetraOperacao() == 'D') {
    if (IdLancamento <= 0) return;
    const auto& despesa = EscritasLancamento().DespesaFornecedor;
    if (!despesa) EscritaAusente("despesa do fornecedor");
    // The slot returns the document id; a result of 0 or less keeps the stored document and writes
    // nothing.
    const int32_t documento = despesa(*this);
    // The row is updated only when the document changed.
    if (documento > 0 && documento != PagDocumento) {
      PagDocumento = documento;
      zyl::ExecutarComValores(GetQuery(), kAtualizarPagDocumento,
                              {{"PagDocumento", zyl::Variant(PagDocumento)},
                               {"Empresa", zyl::Variant(Empresa)},
                               {"IdLancamento", zyl::Variant(IdLancamento)}});
    }
    return;
  }
  // Otherwise the row's document reference is cleared, and then the documents and their parcels
  // are removed.
  if (PagDocumento != 0 && IdLancamento > 0)
    zyl::ExecutarComValores(GetQuery(), kAtualizarPagDocumento,
                            {{"PagDocumento", zyl::ReferenciaOuNulo(0)},
                             {"Empresa", zyl::Variant(Empresa)},
                             {"IdLancamento", zyl::Variant(IdLancamento)}});
  ExcluirDespesa();
}

void TTransacaoFinanceira::ExcluirDespesa() {
  // Zeroed in memory before the deletes, whatever they find.
  PagDocumento = 0;
  ExcluirOnde(kExcluirParcelasPagar);
  ExcluirOnde(kExcluirDocumentosPagar);
}

void TTransacaoFinanceira::GravarCentrosCusto() {
  if (IdLancamento <= 0) return;
  // The person's name is looked up only when a share list exists, since NomePessoa may load a
  // supplier or client.
  const std::string pessoa = centros_[0] || centros_[1] ? NomePessoa() : std::string();
  auto gravar = [&](TLancamentosCentroCusto& lista) {
    // Each list is restamped with this posting's origin, person, complement, date and amount
    // before saving.
    lista.Origem = {kOrigemRateioLancamento, IdLancamento};
    lista.ClienteFornecedor = pessoa;
    lista.Observacao = complemento_;
    lista.Data = Data;
    lista.ValorBase = valor_;
    lista.Save();
  };
  // List 1 is saved for every origin except the employee one; list 0 is also skipped for deposits
  // and for transfers.
  if (centros_[1] && centros_[1]->Quantidade() > 0 && Origem != kOrigemLancamentoColaborador) gravar(*centros_[1]);
  if (centros_[0] && centros_[0]->Quantidade() > 0 && Origem != kOrigemLancamentoColaborador &&
      Origem != kOrigemLancamentoDeposito && TipoOperacao() != kOperacaoTransferencia)
    gravar(*centros_[0]);
}

void TTransacaoFinanceira::GravarCreditoCliente() {
  // The client credit movement is always removed first, so a change of kind or client leaves no
  // old movement behind.
  ExcluirOnde(kExcluirCredito);
  const uint8_t tipo = TipoOperacao();
  if ((tipo != kOperacaoDepositoCliente && tipo != kOperacaoUsoCredito) || idCliente_ <= 0 || IdLancamento <= 0) return;
  const auto& credito = EscritasLancamento().CreditoCliente;
  if (!credito) EscritaAusente("crédito em conta do cliente");
  // A client deposit credits the amount, while a use of credit debits it as a negative amount, so
  // 50 becomes -50.
  if (tipo == kOperacaoDepositoCliente)
    credito(*this, kCreditoEmConta, valor_, "Crédito em conta, " + complemento_);
  else
    credito(*this, kDebitoEmConta, zyl::Currency() - valor_, "Débito em conta, " + complemento_);
}

void TTransacaoFinanceira::GravarColaborador() {
  // With an employee, the slot writes the employee posting; without one, the employee row is
  // removed.
  if (idColaborador_ > 0) {
    if (IdLancamento <= 0) return;
    const auto& colaborador = EscritasLancamento().LancamentoColaborador;
    if (!colaborador) EscritaAusente("lançamento do colaborador");
    colaborador(*this);
    return;
  }
  ExcluirColaborador();
}

void TTransacaoFinanceira::ExcluirColaborador() {
  // A posting whose origin is the employee side doesn't delete its employee row here.
  if (Origem != kOrigemLancamentoColaborador) ExcluirOnde(kExcluirColaborador);
}

void TTransacaoFinanceira::GravarCheques() {
  // Only a list that was read or filled is written; an untouched or empty list leaves the existing
  // movements alone.
  if (!cheques_ || cheques_->Count() == 0 || IdLancamento <= 0) return;
  cheques_->IdLancamento = IdLancamento;
  // The posting's earlier movements are deleted before new ones are written, so a resave doesn't
  // duplicate them.
  cheques_->ExcluirMovimentos();
  const bool despesa = Origem == kOrigemLancamentoConta;
  cheques_->IdConta = idConta_;
  cheques_->IdDeposito = IdDeposito;
  cheques_->IdMovimentoTipo = despesa ? kMovChequeDespesa : kMovChequeDeposito;
  cheques_->Historico = despesa ? "Cheque utilizado no lançamento de despesas" : "Deposito";
  cheques_->GravarMovimentos();
}

void TTransacaoFinanceira::Excluir() {
  if (IdLancamento <= 0) return;
  // Throws, refusing the delete, when a cheque of the posting has moved on.
  Cheques().VerificarMovimentacao(true);
  // Only account postings own their cheque movements.
  if (Origem == kOrigemLancamentoConta) Cheques().ExcluirMovimentos();
  RemoverRateio(1, {kOrigemRateioLancamento, IdLancamento});
  RemoverRateio(0, {kOrigemRateioLancamento, IdLancamento});
  ExcluirDespesa();
  ExcluirColaborador();
  // Counterparts, credit movements and settled schedule rows go before the posting row itself.
  ExcluirOnde(kExcluirContrapartidas);
  ExcluirOnde(kExcluirCredito);
  ExcluirOnde(kExcluirAgendamentos);
  ExcluirOnde(kExcluirLancamento);
}

zyl::TPrimaryKey TTransacaoFinanceira::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdLancamento", IdLancamento});
}

std::string TTransacaoFinanceira::ToString() const {
  // A PIX posting shows "PIX " followed by its account, or just "PIX " when it has no account.
  if (ehPix_) return "PIX " + (conta_ ? conta_->ToString() : std::string());
  return std::string(LetraOperacao() == 'C' ? "Recebimento" : "Pagamento") + " com Conta Financeira";
}

std::string TTransacaoFinanceira::NomePessoa() const {
  if (idFornecedor_ > 0) {
    // A supplier id takes precedence over a client id; without the CriarFornecedor service, or
    // when the supplier doesn't load, the name is empty.
    const auto& criar = ServicosFinanceiros().CriarFornecedor;
    if (criar) {
      std::unique_ptr<IFornecedor> fornecedor = criar();
      if (fornecedor->Carregar(idFornecedor_)) return fornecedor->NomeComFantasia();
    }
    return {};
  }
  if (idCliente_ > 0) {
    if (std::unique_ptr<TCliente> cliente = TCliente::LocalizarPorId(idCliente_)) return cliente->Nome;
  }
  return {};
}

void TTransacaoFinanceira::SaveToDataSet(zyl::IDataSet& dataSet) const {
  // Only fields the data set has are set; missing ones are skipped.
  auto definir = [&](const char* nome, const zyl::Variant& valor) {
    zyl::TField* campo = nullptr;
    if (zyl::TryFindField(dataSet, nome, campo)) campo->SetValue(valor);
  };
  definir("Empresa", zyl::Variant(Empresa));
  definir("IdConta", zyl::Variant(idConta_));
  definir("Conta", zyl::Variant(conta_ ? zyl::Format("%.3d-%s", conta_->IdConta, conta_->Descricao) : std::string()));
  definir("IdOperacao", zyl::Variant(idOperacao_));
  definir("Operacao", zyl::Variant(operacao_ ? operacao_->ToString() : std::string()));
  definir("Data", zyl::Variant(Data));
  definir("Valor", zyl::Variant(valor_));
  definir("Complemento", zyl::Variant(complemento_));
  definir("IdCheque", zyl::Variant(IdCheque));
  definir("Cheque", zyl::Variant(IdCheque > 0 ? zyl::Format("%.3d", IdCheque) : std::string()));
  definir("Vencimento", zyl::Variant(Vcto));
  // The object's address is stored so a row can lead back to this instance; it is meaningful only
  // while this object lives.
  definir("InstancePtr", zyl::Variant(static_cast<long long>(reinterpret_cast<intptr_t>(this))));
}

void TTransacaoFinanceira::AssignTo(zyl::TActiveRecord& target) const {
  auto* outra = dynamic_cast<TTransacaoFinanceira*>(&target);
  if (!outra) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (outra == this) return;
  // State and Loaded are copied, so a copy of a stored posting updates the same row when saved.
  outra->State = State;
  outra->Loaded = Loaded;
  outra->Empresa = Empresa;
  outra->IdFilial = IdFilial;
  outra->IdLancamento = IdLancamento;
  outra->Tipo = Tipo;
  outra->Data = Data;
  outra->Vcto = Vcto;
  outra->Conciliacao = Conciliacao;
  outra->Origem = Origem;
  outra->IdOrigem = IdOrigem;
  outra->IdPeriodo = IdPeriodo;
  outra->IdRegistro = IdRegistro;
  outra->IdCheque = IdCheque;
  outra->IdDeposito = IdDeposito;
  outra->IdTransferencia = IdTransferencia;
  outra->PagDocumento = PagDocumento;
  outra->IdPagBaixa = IdPagBaixa;
  outra->IdRecBaixa = IdRecBaixa;
  outra->IdQuitacao = IdQuitacao;
  outra->IdRecibo = IdRecibo;
  outra->IdColLancamento = IdColLancamento;
  outra->Usuario = Usuario;
  outra->idConta_ = idConta_;
  outra->idConta2_ = idConta2_;
  outra->idOperacao_ = idOperacao_;
  outra->idTipoDespesa_ = idTipoDespesa_;
  outra->idFornecedor_ = idFornecedor_;
  outra->idCliente_ = idCliente_;
  outra->idColaborador_ = idColaborador_;
  outra->valor_ = valor_;
  outra->dinheiro_ = dinheiro_;
  outra->cheque_ = cheque_;
  outra->complemento_ = complemento_;
  outra->ehPix_ = ehPix_;
  // Accounts and operations are only read: the copy shares them.
  outra->conta_ = conta_;
  outra->conta2_ = conta2_;
  outra->operacao_ = operacao_;
  // PIX data, cheques and share lists are copied into new objects, so the copy can change them
  // without touching the source.
  outra->transacaoPix_.reset();
  if (transacaoPix_) {
    outra->transacaoPix_ = zyl::NewRecord<TTransacaoPix>();
    transacaoPix_->AssignTo(*outra->transacaoPix_);
  }
  outra->cheques_.reset();
  if (cheques_) {
    outra->cheques_ = zyl::NewCollection<TChequesDoLancamento>();
    outra->cheques_->Assign(cheques_.get());
    // The posting id is set explicitly after Assign.
    outra->cheques_->IdLancamento = cheques_->IdLancamento;
  }
  for (int i = 0; i < 2; ++i) {
    outra->centros_[i].reset();
    if (centros_[i]) {
      outra->centros_[i] = zyl::NewRecord<TLancamentosCentroCusto>(centros_[i]->TipoLancamento);
      centros_[i]->AssignTo(*outra->centros_[i]);
    }
  }
}

}  // namespace vexa
