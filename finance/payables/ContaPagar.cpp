/*
 * Persists accounts payable documents (TPagDocumento) with their installments (TPagParcela), and
 * writes the rows that depend on them. When the document pays something itself, it also writes a
 * cash register entry and a payment, and it writes cost-center and asset apportionments and
 * collaborator postings. TParcelaAPagar is one installment, read through a join so that it also
 * carries header fields. TParcelasAPagar is the ordered list of installments, and it points back
 * at its TContaPagar. TContaPagar::Save runs the base Save and then Gravar. For a stored document,
 * Gravar first undoes what the last save wrote, then writes in a fixed order: entry, header,
 * installment zero, installments, payment, apportionments, collaborator postings. The order
 * matters because the header stores the entry ids and the installments need the header's
 * IdDocumento.
 */
#include "finance/payables/ContaPagar.h"

#include "catalog/Campos.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "finance/cash/RegistroFinanceiro.h"
#include "finance/ledger/TipoDeDespesa.h"
#include "finance/ledger/TransacaoFinanceira.h"
#include "finance/payables/Fornecedor.h"
#include "finance/payables/LancamentoColaborador.h"
#include "finance/payables/Pagamento.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/ProximoId.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/Dates.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <algorithm>
#include <array>

namespace vexa {

namespace {

// Origin codes indexed by origin type. Index 0 ("---") is the fallback for any type outside the
// array.
constexpr std::array<const char*, 9> kCodigosOrigem{"---", "PAG", "NFN", "REQ", "REG", "COM", "COL", "CTA", "IMP"};

constexpr char kSelectDocumento[] =
    "SELECT * FROM TPagDocumento WHERE Empresa = :Empresa AND IdDocumento = :IdDocumento";
constexpr char kSelectPorColLancamento[] =
    "SELECT * FROM TPagDocumento WHERE Empresa = :Empresa AND IdColLancamento = :IdColLancamento";
// The join brings in supplier, requisition, installment count and emission date, which live only
// on the document header.
constexpr char kSelectParcela[] =
    "SELECT Par.*, Doc.IdFornecedor, Doc.IdRequisicao, Doc.QtdeParcela, Doc.Emissao FROM TPagParcela Par JOIN "
    "TPagDocumento Doc ON Doc.Empresa = Par.Empresa AND Doc.IdDocumento = Par.IdDocumento WHERE Par.Empresa = "
    ":Empresa AND Par.IdParcela = :IdParcela";
// Parcela > 0 leaves out installment zero, which GravarParcelaZero keeps for the upfront payment.
// The ordering lets list position i stand for installment i+1 in GravarParcelas.
constexpr char kSelectParcelas[] =
    "SELECT Par.*, Doc.IdFornecedor, Doc.IdRequisicao, Doc.QtdeParcela, Doc.Emissao FROM TPagParcela Par JOIN "
    "TPagDocumento Doc ON Doc.Empresa = Par.Empresa AND Doc.IdDocumento = Par.IdDocumento WHERE Par.Empresa = "
    ":Empresa AND Par.IdDocumento = :IdDocumento AND Par.Parcela > 0 ORDER BY Par.Parcela, Par.IdParcela";
// Cast wider than the column: a longer number finds nothing instead of failing.
constexpr char kDocumentoExistente[] =
    "SELECT FIRST 1 IdDocumento FROM TPagDocumento WHERE Empresa = :Empresa AND IdFornecedor = :IdFornecedor AND "
    "Documento = CAST(:Documento AS VARCHAR(100))";
// The old entry goes with its lines: lines of an entry that no longer exists would still count in the period.
constexpr std::array<const char*, 2> kExcluirRegistro{
    "DELETE FROM TRegRegistroForma WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
    "DELETE FROM TRegRegistro WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro",
};
// Clears the collaborator postings of a document so GravarLancamentosColaborador can write them
// fresh.
constexpr char kExcluirColaborador[] =
    "DELETE FROM TColLancamento WHERE Empresa = :Empresa AND IdPagDocumento = :IdDocumento";
// Installment zero is deleted on every save and rebuilt only while Pago is positive.
constexpr char kExcluirParcelaZero[] =
    "DELETE FROM TPagParcela WHERE Empresa = :Empresa AND IdDocumento = :IdDocumento AND Parcela = 0";
// Installment zero is born settled: due date, last payment and settlement date all take :Data (the
// movement date), and Valor and ValorBaixado both take the paid amount.
constexpr char kInserirParcelaZero[] =
    "INSERT INTO TPagParcela (Empresa, IdParcela, IdDocumento, IdCtaLancamento, IdColLancamento, Parcela, "
    "Vencimento, UltimoPagto, DataBaixa, Valor, ValorBaixado, BaixaForcada) VALUES (:Empresa, :IdParcela, "
    ":IdDocumento, :IdCtaLancamento, :IdColLancamento, 0, :Data, :Data, :Data, :Pago, :Pago, :Pago)";
// New installments get value and pending amount; the settled amount is not written here.
constexpr char kInserirParcela[] =
    "INSERT INTO TPagParcela (Empresa, IdParcela, IdCtaLancamento, IdColLancamento, IdDocumento, Parcela, "
    "Vencimento, Valor, ValorPendente) VALUES (:Empresa, :IdParcela, :IdCtaLancamento, :IdColLancamento, "
    ":IdDocumento, :Parcela, :Vencimento, :Valor, :ValorPendente)";
// Only the link ids, due date and value change; ValorPendente is left to the procedure run right
// after in GravarParcelas.
constexpr char kAtualizarParcela[] =
    "UPDATE TPagParcela SET IdCtaLancamento = :IdCtaLancamento, IdColLancamento = :IdColLancamento, Vencimento = "
    ":Vencimento, Valor = :Valor WHERE Empresa = :Empresa AND IdParcela = :IdParcela";
constexpr char kExcluirParcela[] = "DELETE FROM TPagParcela WHERE Empresa = :Empresa AND IdParcela = :IdParcela";
// Run after every insert or update of an installment in GravarParcelas.
constexpr char kAtualizarSaldoParcela[] = "EXECUTE PROCEDURE ATUALIZA_PARCELA_APAGAR(:Empresa, :IdParcela)";
// Sets the cancel flag and zeroes the pending amount. The company parameter here is named
// :IdEmpresa, unlike the other statements.
constexpr char kCancelarParcela[] =
    "UPDATE TPagParcela Par SET Par.Cancelado = 'S', Par.VALORPENDENTE = 0 WHERE Par.Empresa = :IdEmpresa AND "
    "Par.IdParcela = :IdParcela";

// Origin handed to the TPagamento built in Initialize.
constexpr uint8_t kOrigemPagamentoDespesa = 7;
// Kind handed to the TRegistroFinanceiro built in GravarRegistro.
constexpr uint8_t kRegistroContaPagar = 2;
// Character limit for Completa, counted by Utf8Left so multibyte characters are not split.
constexpr size_t kTamanhoCompleta = 200;

// Every id passes through here as 32-bit; 64-bit ids are cast down by the callers.
zyl::Variant Inteiro(int32_t valor) {
  return zyl::Variant(valor);
}

}  // namespace

// Negative or too-large types map to "---". For example, 6 gives "COL", while -1 and 9 both give
// "---".
std::string CodigoOrigemContaPagar(int8_t tipo) {
  return tipo >= 0 && static_cast<size_t>(tipo) < kCodigosOrigem.size() ? kCodigosOrigem[static_cast<size_t>(tipo)]
                                                                        : kCodigosOrigem[0];
}

// Matching ignores case, so "nfn" gives 2, and an unknown code gives -1. A -1 later written by
// CodigoOrigemContaPagar becomes "---", which reads back as 0.
int8_t TipoOrigemContaPagar(std::string_view codigo) {
  const std::string procurado = zyl::UpperCase(std::string(codigo));
  for (size_t i = 0; i < kCodigosOrigem.size(); ++i)
    if (procurado == kCodigosOrigem[i]) return static_cast<int8_t>(i);
  return -1;
}

// ---- TParcelaAPagar -----------------------------------------------------------------------------------

void TParcelaAPagar::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
}

// Copies through AssignTo, which copies State and CancelarPendente but not Lista; the caller must
// set Lista.
std::unique_ptr<TParcelaAPagar> TParcelaAPagar::CreateCopia(const TParcelaAPagar& outra) {
  std::unique_ptr<TParcelaAPagar> copia = zyl::NewRecord<TParcelaAPagar>();
  outra.AssignTo(*copia);
  return copia;
}

// A missing row leaves the record as it was and raises nothing, unlike TContaPagar::Load.
void TParcelaAPagar::Load(int64_t idParcela) {
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(
      query, kSelectParcela,
      {{"Empresa", Inteiro(zyl::IdEmpresaSessao())}, {"IdParcela", Inteiro(static_cast<int32_t>(idParcela))}});
  if (!query.Eof()) LoadFromDataSet(query);
  FreeQuery();
}

// Expects the columns of kSelectParcela/kSelectParcelas. Emissao, IdFornecedor, IdRequisicao and
// QtdeParcela come from the joined document.
void TParcelaAPagar::LoadFromDataSet(zyl::IDataSet& dataSet) {
  Empresa = InteiroCampo(dataSet, "Empresa");
  IdParcela = InteiroCampo(dataSet, "IdParcela");
  IdDocumento = InteiroCampo(dataSet, "IdDocumento");
  Parcela = InteiroCampo(dataSet, "Parcela");
  Emissao = DataCampo(dataSet, "Emissao");
  Vencimento = DataCampo(dataSet, "Vencimento");
  Valor = MoedaCampo(dataSet, "Valor");
  ValorBaixado = MoedaCampo(dataSet, "ValorBaixado");
  ValorPendente = MoedaCampo(dataSet, "ValorPendente");
  JurosAcumulado = MoedaCampo(dataSet, "JurosAcumulado");
  IdFornecedor = InteiroCampo(dataSet, "IdFornecedor");
  IdRequisicao = InteiroCampo(dataSet, "IdRequisicao");
  QtdeParcela = InteiroCampo(dataSet, "QtdeParcela");
  IdCtaLancamento = InteiroCampo(dataSet, "IdCtaLancamento");
  IdColLancamento = InteiroCampo(dataSet, "IdColLancamento");
  // Only the text "S" counts as cancelled; any other value, including empty, reads as false.
  Cancelado = TextoCampo(dataSet, "Cancelado") == "S";
  State = StatePersisted;
  MarkLoaded();
}

// Zero-pads to three digits. The second installment in a list of five shows "002/005"; outside a
// list it shows just "002".
std::string TParcelaAPagar::ToString() const {
  std::string texto = zyl::Format("%.3d", Parcela);
  if (Lista) texto += zyl::Format("/%.3d", Lista->Count());
  return texto;
}

zyl::TPrimaryKey TParcelaAPagar::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdParcela", IdParcela});
}

// A target of another type falls back to the base copy, and copying onto itself does nothing.
// Lista is never copied.
void TParcelaAPagar::AssignTo(zyl::TActiveRecord& target) const {
  auto* outra = dynamic_cast<TParcelaAPagar*>(&target);
  if (!outra) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (outra == this) return;
  outra->State = State;
  outra->Empresa = Empresa;
  outra->IdParcela = IdParcela;
  outra->IdDocumento = IdDocumento;
  outra->Parcela = Parcela;
  outra->Emissao = Emissao;
  outra->Vencimento = Vencimento;
  outra->Valor = Valor;
  outra->ValorBaixado = ValorBaixado;
  outra->ValorPendente = ValorPendente;
  outra->JurosAcumulado = JurosAcumulado;
  outra->IdFornecedor = IdFornecedor;
  outra->IdRequisicao = IdRequisicao;
  outra->QtdeParcela = QtdeParcela;
  outra->IdCtaLancamento = IdCtaLancamento;
  outra->IdColLancamento = IdColLancamento;
  outra->Cancelado = Cancelado;
  outra->CancelarPendente = CancelarPendente;
}

// ---- TParcelasAPagar ----------------------------------------------------------------------------------

std::unique_ptr<TParcelasAPagar> TParcelasAPagar::Create(TContaPagar* documento) {
  // documento may be nullptr. GravarParcelas uses such a detached list as a scratch copy of the
  // stored rows.
  std::unique_ptr<TParcelasAPagar> parcelas = zyl::NewCollection<TParcelasAPagar>();
  parcelas->Documento = documento;
  return parcelas;
}

// Stamps the back-pointer and the document's supplier, then sets the document's QtdeParcela to the
// new count; adding a third installment makes it 3. Carregar and CopiarPara use Add, so they leave
// QtdeParcela alone.
int TParcelasAPagar::Adicionar(std::unique_ptr<TParcelaAPagar> parcela) {
  parcela->Lista = this;
  if (Documento) parcela->IdFornecedor = Documento->IdFornecedor;
  const int indice = Add(std::move(parcela));
  if (Documento) Documento->QtdeParcela = Count();
  return indice;
}

// Always empties the list first. An id of 0 or less means an unsaved document, so no query runs.
void TParcelasAPagar::Carregar(int32_t idDocumento) {
  Clear();
  if (idDocumento <= 0) return;
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectParcelas,
                       {{"Empresa", Inteiro(zyl::IdEmpresaSessao())}, {"IdDocumento", Inteiro(idDocumento)}});
  for (; !query->Eof(); query->Next()) {
    std::unique_ptr<TParcelaAPagar> parcela = zyl::NewRecord<TParcelaAPagar>();
    parcela->LoadFromDataSet(*query);
    parcela->Lista = this;
    Add(std::move(parcela));
  }
}

// Deep copy. Each copy is re-pointed at the target list, but the target's Documento and its
// QtdeParcela are not touched.
void TParcelasAPagar::CopiarPara(TParcelasAPagar& outra) const {
  outra.Clear();
  for (const TParcelaAPagar& parcela : *this) {
    std::unique_ptr<TParcelaAPagar> copia = TParcelaAPagar::CreateCopia(parcela);
    copia->Lista = &outra;
    outra.Add(std::move(copia));
  }
}

// ---- TContaPagar --------------------------------------------------------------------------------------

TContaPagar::TContaPagar(zyl::TCreateKey key, int8_t origem) : TActiveRecord(key), Origem(origem) {}

TContaPagar::~TContaPagar() = default;

// Creates or updates a fully paid document that mirrors a financial transaction, and returns its
// id.
int32_t TContaPagar::GravarDespesaDoLancamento(const TTransacaoFinanceira& lancamento) {
  std::unique_ptr<TContaPagar> conta = zyl::NewRecord<TContaPagar>(kContaPagarLancamento);
  if (lancamento.PagDocumento > 0) {
    try {
      // Load clears the record before querying. When it throws, the record is blank with
      // IdDocumento 0 and Novo set, so Save below inserts a new header.
      conta->Load(lancamento.PagDocumento);
    } catch (const zyl::ERecordNotFound&) {
      // Its document was removed meanwhile: a new one takes its place.
    }
  }
  conta->Origem = kContaPagarLancamento;
  conta->IdFornecedor = lancamento.IdFornecedor();
  conta->IdColaborador = lancamento.IdColaborador();
  conta->IdTipo = zyl::Parametro(zyl::TParametroEnum::ReqCompraTipoDocumento)->AsInteger();
  conta->IdFilial = lancamento.IdFilial;
  conta->SetIdTipoDespesa(lancamento.IdTipoDespesa());
  conta->IdCtaLancamento = lancamento.IdLancamento;
  conta->Complemento = lancamento.Complemento();
  // The transaction id padded to six digits becomes the document number; id 42 gives "000042".
  conta->Documento = zyl::Format("%.6d", lancamento.IdLancamento);
  conta->Emissao = lancamento.Data;
  conta->DataMovimento = lancamento.Data;
  conta->Valor = lancamento.Valor();
  // Pago equals Valor, so installment zero is written. This origin does not own an entry, so no
  // register entry or payment is written.
  conta->Pago = lancamento.Valor();
  conta->QtdeParcela = 1;
  conta->Save();
  return conta->IdDocumento;
}

// Branch defaults to the company id. The installment list and the payment are created here, and
// later methods dereference both without checks.
void TContaPagar::Initialize() {
  Empresa = zyl::IdEmpresaSessao();
  IdFilial = Empresa;
  IdTipo = zyl::Parametro(zyl::TParametroEnum::PagTipoDocumentoPadrao)->AsInteger();
  Emissao = zyl::DataDeTrabalho();
  DataMovimento = Emissao;
  parcelas_ = TParcelasAPagar::Create(this);
  pagamento_ = std::make_unique<TPagamento>(kOrigemPagamentoDespesa);
}

// Resets the record for another document. Origem, the dates, APagar, Observacao, IdPeriodo,
// IdRegistro, IdPedido and the link ids are not reset; a load overwrites them from the row.
void TContaPagar::Limpar() {
  parcelas_->Clear();
  fornecedor_.reset();
  // Another document's means must not be paid again.
  pagamento_->Clear();
  IdDocumento = 0;
  IdTipo = zyl::Parametro(zyl::TParametroEnum::PagTipoDocumentoPadrao)->AsInteger();
  idTipoDespesa_ = 0;
  IdFilial = zyl::IdEmpresaSessao();
  IdFornecedor = 0;
  Documento.clear();
  Complemento.clear();
  Valor = Pago = ValorDaNota = Desconto = Acrescimo = zyl::Currency();
  QtdeParcela = 0;
  IdRequisicao = 0;
  IdColaborador = 0;
  idRegistroGravado_ = 0;
  // Novo makes the next GravarCabecalho insert instead of update.
  Novo = true;
}

void TContaPagar::Load(int64_t idDocumento) {
  // Asking again for the id already loaded keeps the in-memory record, unsaved edits included.
  // Limpar runs before the query, so a failed load leaves a cleared record.
  if (idDocumento == IdDocumento && !Novo) return;
  Limpar();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectDocumento,
                       {{"Empresa", Inteiro(Empresa)}, {"IdDocumento", Inteiro(static_cast<int32_t>(idDocumento))}});
  // Callers such as GravarDespesaDoLancamento catch this to fall back to a new document.
  if (query.Eof())
    throw zyl::ERecordNotFound(
        zyl::Format("Conta a Pagar não encontrada (IdDocumento: %d)!!!", static_cast<int32_t>(idDocumento)));
  CarregarDoDataSet(query);
  FreeQuery();
}

// Without a matching row the record stays blank but is marked stored and not new. IdDocumento
// stays 0, so GravarCabecalho still takes the insert path and DesfazerAnterior finds nothing to
// undo.
void TContaPagar::CarregarPorLancamentoColaborador(int32_t idColLancamento) {
  Limpar();
  zyl::IQuery& query = GetQuery();
  zyl::AbrirComValores(query, kSelectPorColLancamento,
                       {{"Empresa", Inteiro(Empresa)}, {"IdColLancamento", Inteiro(idColLancamento)}});
  if (!query.Eof()) CarregarDoDataSet(query);
  FreeQuery();
  Novo = false;
  State = StatePersisted;
}

void TContaPagar::CarregarDoDataSet(zyl::IDataSet& dataSet) {
  LoadFromDataSet(dataSet);
  GetRateioPatrimonio().Carregar({kOrigemCCUContaPagar, IdDocumento});
  GetRateioCentroCusto().Carregar({kOrigemCCUContaPagar, IdDocumento});
  // The getters set ValorBase only when they first create an apportionment, so it is set again to
  // the loaded Valor.
  GetRateioPatrimonio().ValorBase = Valor;
  GetRateioCentroCusto().ValorBase = Valor;
  parcelas_->Carregar(IdDocumento);
  // Purchase and transaction documents do not own their entry, so the payment is read back only
  // for the other origins.
  if (TemRegistroProprio() && IdRegistro > 0) {
    pagamento_->IdRegistro = IdRegistro;
    pagamento_->IdPeriodo = IdPeriodo;
    pagamento_->CarregarDoRegistro();
  }
  Novo = false;
  State = StatePersisted;
}

void TContaPagar::LoadFromDataSet(zyl::IDataSet& dataSet) {
  // On an exhausted data set nothing is changed and the record is not marked loaded.
  if (dataSet.Eof()) return;
  Empresa = InteiroCampo(dataSet, "Empresa");
  IdDocumento = InteiroCampo(dataSet, "IdDocumento");
  IdTipo = InteiroCampo(dataSet, "IdTipo");
  SetIdTipoDespesa(InteiroCampo(dataSet, "IdTipoDespesa"));
  IdFilial = InteiroCampo(dataSet, "IdFilial");
  Documento = TextoCampo(dataSet, "Documento");
  // The code is trimmed before lookup; an unknown code becomes -1.
  Origem = TipoOrigemContaPagar(zyl::Trim(TextoCampo(dataSet, "Origem")));
  Emissao = DataCampo(dataSet, "Emissao");
  DataMovimento = DataCampo(dataSet, "dtMovimento");
  Valor = MoedaCampo(dataSet, "Valor");
  Pago = MoedaCampo(dataSet, "Pago");
  APagar = MoedaCampo(dataSet, "APagar");
  ValorDaNota = MoedaCampo(dataSet, "ValorDaNota");
  Desconto = MoedaCampo(dataSet, "Desconto");
  Acrescimo = MoedaCampo(dataSet, "Acrescimo");
  QtdeParcela = InteiroCampo(dataSet, "QtdeParcela");
  Complemento = TextoCampo(dataSet, "Complemento");
  Observacao = TextoCampo(dataSet, "Observacao");
  IdFornecedor = InteiroCampo(dataSet, "IdFornecedor");
  IdColaborador = InteiroCampo(dataSet, "IdColaborador");
  IdPeriodo = InteiroCampo(dataSet, "IdPeriodo");
  IdRegistro = InteiroCampo(dataSet, "IdRegistro");
  IdRequisicao = InteiroCampo(dataSet, "IdRequisicao");
  // Read back too, so that saving a loaded document keeps what made it.
  IdPedido = InteiroCampo(dataSet, "IdPedido");
  IdCtaLancamento = InteiroCampo(dataSet, "IdCtaLancamento");
  IdColLancamento = InteiroCampo(dataSet, "IdColLancamento");
  // Remembers the entry as stored, so DesfazerAnterior removes that one even if IdRegistro is
  // changed in memory.
  idRegistroGravado_ = IdRegistro;
  MarkLoaded();
}

bool TContaPagar::TemRegistroProprio() const {
  // Purchase and transaction origins leave the register entry and payment to their owning record.
  return Origem != kContaPagarCompra && Origem != kContaPagarLancamento;
}

// A false from the base Save stops here. Any failure while writing is re-raised as EErroContaPagar
// with the original message appended.
bool TContaPagar::Save() {
  if (!TActiveRecord::Save()) return false;
  if (State == StateNew || State == StatePersisted) {
    try {
      Gravar();
    } catch (const std::exception& erro) {
      throw EErroContaPagar(std::string("Não foi possível gravar a Conta a Pagar!!! \r\n") + erro.what());
    }
  }
  // The supplier credit check runs after the writes, so when it throws the rows have already been
  // written. Note-entry documents skip it.
  if (Origem != kContaPagarNotaEntrada && GetFornecedor().SaldoCreditoAtual() < 0)
    throw EErroContaPagar("Operação abortada !!!\r\nSaldo em crédito do fornecedor insuficiente.");
  return true;
}

void TContaPagar::Gravar() {
  // A stored document first undoes its previous entry, apportionments and collaborator postings,
  // so the writes below do not pile up.
  if (State == StatePersisted) DesfazerAnterior();
  // The entry comes before the header because the header stores its IdRegistro and IdPeriodo.
  if (Pago > zyl::Currency() && TemRegistroProprio()) GravarRegistro();
  GravarCabecalho();
  // Installments need the IdDocumento that GravarCabecalho assigns on insert.
  GravarParcelaZero();
  GravarParcelas();
  // The payment is saved after the header so it can point at IdDocumento.
  if (Pago > zyl::Currency() && TemRegistroProprio()) GravarPagamento();
  GravarRateios();
  GravarLancamentosColaborador();
}

void TContaPagar::DesfazerAnterior() {
  // Only an entry the document made itself is undone: a purchase's entry belongs to its payment.
  if (TemRegistroProprio() && idRegistroGravado_ > 0) {
    // The payment is aimed at the entry as it was stored, not at whatever IdRegistro now holds.
    pagamento_->IdRegistro = idRegistroGravado_;
    pagamento_->Estornar();
    // The reversal deleted the postings the payment read back: written again, they are new rows.
    for (int i = 0; i < pagamento_->Transacoes.GetCount(); ++i) {
      TTransacaoFinanceira& lancamento = pagamento_->Transacoes.GetTransacao(i);
      lancamento.IdLancamento = 0;
      lancamento.State = StateNew;
    }
  }
  // A document never stored has no apportionments or collaborator postings to remove.
  if (IdDocumento > 0) {
    RemoverRateio(kLancamentoPatrimonio, {kOrigemCCUContaPagar, IdDocumento});
    RemoverRateio(kLancamentoCentroCusto, {kOrigemCCUContaPagar, IdDocumento});
    zyl::ExecutarComValores(GetQuery(), kExcluirColaborador,
                            {{"Empresa", Inteiro(Empresa)}, {"IdDocumento", Inteiro(IdDocumento)}});
  }
  if (TemRegistroProprio() && idRegistroGravado_ > 0) {
    // Entry lines go first, then the entry itself. Clearing the ids afterwards lets GravarRegistro
    // make a fresh entry if something is still paid.
    for (const char* sql : kExcluirRegistro)
      zyl::ExecutarComValores(GetQuery(), sql,
                              {{"Empresa", Inteiro(Empresa)}, {"IdRegistro", Inteiro(idRegistroGravado_)}});
    idRegistroGravado_ = 0;
    IdRegistro = 0;
    IdPeriodo = 0;
  }
}

// The period comes from the session's active register only when the payment uses one; otherwise it
// is 0.
void TContaPagar::GravarRegistro() {
  std::unique_ptr<TRegistroFinanceiro> registro = zyl::NewRecord<TRegistroFinanceiro>(kRegistroContaPagar);
  registro->UsaRegistradora = pagamento_->UsaRegistradora;
  const TRegistradoraAtiva* registradora = RegistradoraAtivaSessao();
  registro->IdPeriodo = registro->UsaRegistradora && registradora ? registradora->GetIdPeriodo() : 0;
  registro->Valor = Pago;
  registro->Save();
  IdPeriodo = registro->IdPeriodo;
  IdRegistro = registro->IdRegistro;
}

// Builds the text for the searchable Completa column from document and supplier data.
// GetFornecedor reloads the supplier on each call.
std::string TContaPagar::Completa() {
  TFornecedor& fornecedor = GetFornecedor();
  const std::string texto = zyl::Format("%.6d %.6d %s %s %s %d %s %s %s", IdDocumento, IdRequisicao, Documento,
                                        Complemento, zyl::DisplayDate(Emissao), IdFornecedor, fornecedor.Nome,
                                        fornecedor.FantasiaOuNome(), fornecedor.CPFCNPJ);
  return std::string(zyl::Utf8Left(texto, kTamanhoCompleta));
}

// Column values shared by insert and update. Empresa, IdDocumento and Usuario are left out: the
// insert adds all three, while the update adds only the key, so the stored Usuario is kept. Text
// columns are cut to their column width.
zyl::TValoresSql TContaPagar::Colunas() {
  auto texto = [this](const char* coluna, const std::string& valor) {
    return zyl::Variant(zyl::CortadoParaColuna(Connection(), TableName(), coluna, valor));
  };
  return {{"IdFornecedor", Inteiro(IdFornecedor)},
          {"IdTipo", Inteiro(IdTipo)},
          {"IdTipoDespesa", Inteiro(idTipoDespesa_)},
          {"IdFilial", Inteiro(IdFilial)},
          {"Documento", texto("Documento", Documento)},
          {"Emissao", zyl::DataOuNulo(Emissao)},
          {"dtMovimento", zyl::DataOuNulo(DataMovimento)},
          {"Valor", zyl::Variant(Valor)},
          {"Pago", zyl::Variant(Pago)},
          {"APagar", zyl::Variant(APagar)},
          {"ValorDaNota", zyl::Variant(ValorDaNota)},
          {"Desconto", zyl::Variant(Desconto)},
          {"Acrescimo", zyl::Variant(Acrescimo)},
          {"QtdeParcela", Inteiro(QtdeParcela)},
          {"IdPeriodo", Inteiro(IdPeriodo)},
          {"IdRegistro", Inteiro(IdRegistro)},
          {"Origem", zyl::Variant(CodigoOrigemContaPagar(Origem))},
          {"IdColaborador", Inteiro(IdColaborador)},
          {"Complemento", texto("Complemento", Complemento)},
          {"Observacao", texto("Observacao", Observacao)},
          {"Completa", zyl::Variant(Completa())},
          {"IdPedido", Inteiro(IdPedido)},
          {"IdRequisicao", Inteiro(IdRequisicao)},
          {"IdCtaLancamento", Inteiro(IdCtaLancamento)},
          {"IdColLancamento", Inteiro(IdColLancamento)}};
}

void TContaPagar::GravarCabecalho() {
  zyl::IQuery& query = GetQuery();
  if (IdDocumento == 0 || Novo) {
    // The duplicate check runs only for inserts when the parameter is on, matching supplier and
    // document number. The query is closed because the insert below reuses it.
    if (zyl::Parametro(zyl::TParametroEnum::PagChecaDuplicidadeDeDocumento)->AsBoolean()) {
      zyl::AbrirComValores(query, kDocumentoExistente,
                           {{"Empresa", Inteiro(zyl::IdEmpresaSessao())},
                            {"IdFornecedor", Inteiro(IdFornecedor)},
                            {"Documento", zyl::Variant(Documento)}});
      const bool existe = !query.Eof();
      query.Close();
      if (existe)
        throw EErroContaPagar(zyl::Format("Já existe Conta a Pagar gravada para o Documento \"%s\"", Documento));
    }
    const std::string usuario = zyl::CortadoParaColuna(Connection(), TableName(), "Usuario", zyl::NomeUsuarioSessao());
    // The insert callable receives the id and stores it in IdDocumento before calling Colunas, so
    // Completa already shows the new id.
    IdDocumento = static_cast<int32_t>(zyl::InserirComProximoId(
        [this] { return NextId(TableName(), "IdDocumento", Empresa); },
        [&](int64_t id) {
          IdDocumento = static_cast<int32_t>(id);
          zyl::TValoresSql valores{
              {"Empresa", Inteiro(Empresa)}, {"IdDocumento", Inteiro(IdDocumento)}, {"Usuario", zyl::Variant(usuario)}};
          const zyl::TValoresSql colunas = Colunas();
          valores.insert(valores.end(), colunas.begin(), colunas.end());
          zyl::ExecutarComValores(query, zyl::TextoInsertComValores(TableName(), valores), valores);
        }));
  } else {
    const zyl::TValoresSql colunas = Colunas();
    const zyl::TValoresSql chave{{"Empresa", Inteiro(Empresa)}, {"IdDocumento", Inteiro(IdDocumento)}};
    zyl::TValoresSql todos = colunas;
    todos.insert(todos.end(), chave.begin(), chave.end());
    // The update text holds SET columns then the key, and the bound values are appended in that
    // same order.
    zyl::ExecutarComValores(query, zyl::TextoUpdateComValores(TableName(), colunas, chave), todos);
  }
  Novo = false;
  State = StatePersisted;
  // Keeps the remembered entry in step with the IdRegistro just written.
  idRegistroGravado_ = IdRegistro;
}

void TContaPagar::GravarParcelaZero() {
  zyl::IQuery& query = GetQuery();
  zyl::ExecutarComValores(query, kExcluirParcelaZero,
                          {{"Empresa", Inteiro(Empresa)}, {"IdDocumento", Inteiro(IdDocumento)}});
  // With nothing paid, installment zero stays deleted; with Pago at 50, one settled row of 50 is
  // inserted.
  if (Pago <= zyl::Currency()) return;
  zyl::InserirComProximoId([this] { return NextId("TPagParcela", "IdParcela", Empresa); },
                           [&](int64_t id) {
                             zyl::ExecutarComValores(query, kInserirParcelaZero,
                                                     {{"Empresa", Inteiro(Empresa)},
                                                      {"IdParcela", Inteiro(static_cast<int32_t>(id))},
                                                      {"IdDocumento", Inteiro(IdDocumento)},
                                                      {"IdCtaLancamento", Inteiro(IdCtaLancamento)},
                                                      {"IdColLancamento", Inteiro(IdColLancamento)},
                                                      {"Data", zyl::DataOuNulo(DataMovimento)},
                                                      {"Pago", zyl::Variant(Pago)}});
                           });
}

// Pairs installments by position between memory and the stored rows. With 3 stored and 2 in
// memory, positions 0–1 are updated and stored position 2 is deleted. With 3 stored and 4 in
// memory, position 3 is inserted as installment 4.
void TContaPagar::GravarParcelas() {
  std::unique_ptr<TParcelasAPagar> gravadas = TParcelasAPagar::Create(nullptr);
  gravadas->Carregar(IdDocumento);
  zyl::IQuery& query = GetQuery();
  const int quantidadeNovas = parcelas_->Count();
  const int maior = std::max(quantidadeNovas, gravadas->Count());
  for (int i = 0; i < maior; ++i) {
    if (i >= quantidadeNovas) {
      const TParcelaAPagar& gravada = gravadas->GetParcela(i);
      // A stored installment with any settlement cannot be dropped; the exception comes after
      // earlier positions were already written.
      if (gravada.ValorBaixado > zyl::Currency())
        throw zyl::ZylException(zyl::Format("Existem baixas para a parcela %d", gravada.IdParcela));
      zyl::ExecutarComValores(query, kExcluirParcela,
                              {{"Empresa", Inteiro(Empresa)}, {"IdParcela", Inteiro(gravada.IdParcela)}});
      continue;
    }
    TParcelaAPagar& nova = parcelas_->GetParcela(i);
    nova.Empresa = Empresa;
    nova.IdDocumento = IdDocumento;
    nova.IdCtaLancamento = IdCtaLancamento;
    nova.IdColLancamento = IdColLancamento;
    if (i >= gravadas->Count()) {
      // New rows are numbered by position, whatever Parcela held in memory.
      nova.Parcela = i + 1;
      nova.IdParcela = static_cast<int32_t>(
          zyl::InserirComProximoId([this] { return NextId("TPagParcela", "IdParcela", Empresa); },
                                   [&](int64_t id) {
                                     zyl::ExecutarComValores(query, kInserirParcela,
                                                             {{"Empresa", Inteiro(Empresa)},
                                                              {"IdParcela", Inteiro(static_cast<int32_t>(id))},
                                                              {"IdCtaLancamento", Inteiro(IdCtaLancamento)},
                                                              {"IdColLancamento", Inteiro(IdColLancamento)},
                                                              {"IdDocumento", Inteiro(IdDocumento)},
                                                              {"Parcela", Inteiro(nova.Parcela)},
                                                              {"Vencimento", zyl::DataOuNulo(nova.Vencimento)},
                                                              {"Valor", zyl::Variant(nova.Valor)},
                                                              {"ValorPendente", zyl::Variant(nova.ValorPendente)}});
                                   }));
    } else {
      const TParcelaAPagar& gravada = gravadas->GetParcela(i);
      // Updated rows keep the stored id, number and settled amount.
      nova.IdParcela = gravada.IdParcela;
      nova.Parcela = gravada.Parcela;
      nova.ValorBaixado = gravada.ValorBaixado;
      // A new value below the settled amount stops the save; for example, value 100 with 120
      // settled gives -20.
      if (nova.Valor - nova.ValorBaixado < zyl::Currency())
        throw zyl::ZylException(
            zyl::Format("O valor da parcela %.3d é menor que o valor já baixado\r\nVerifique !!!", nova.Parcela));
      zyl::ExecutarComValores(query, kAtualizarParcela,
                              {{"IdCtaLancamento", Inteiro(IdCtaLancamento)},
                               {"IdColLancamento", Inteiro(IdColLancamento)},
                               {"Vencimento", zyl::DataOuNulo(nova.Vencimento)},
                               {"Valor", zyl::Variant(nova.Valor)},
                               {"Empresa", Inteiro(Empresa)},
                               {"IdParcela", Inteiro(nova.IdParcela)}});
    }
    zyl::ExecutarComValores(query, kAtualizarSaldoParcela,
                            {{"Empresa", Inteiro(Empresa)}, {"IdParcela", Inteiro(nova.IdParcela)}});
    // Each written installment is marked stored so the in-memory list matches the table.
    nova.State = StatePersisted;
  }
}

// Fills the payment with the entry, period, document and supplier ids set by the earlier steps
// before saving it.
void TContaPagar::GravarPagamento() {
  TPagamento& pagamento = *pagamento_;
  TFornecedor& fornecedor = GetFornecedor();
  pagamento.IdPagDocumento = IdDocumento;
  pagamento.IdPeriodo = IdPeriodo;
  pagamento.IdRegistro = IdRegistro;
  pagamento.IdFornecedor = fornecedor.IdFornecedor;
  pagamento.NomeFornecedor = fornecedor.Nome;
  pagamento.IdTipoDespesa = idTipoDespesa_;
  pagamento.IdFilial = IdFilial;
  pagamento.DataMovimento = DataMovimento;
  pagamento.Save();
}

void TContaPagar::GravarRateios() {
  // Qualified with vexa:: so the free function is called rather than this member. Apportionments
  // never requested are passed as null pointers.
  vexa::GravarRateios(rateioPatrimonio_.get(), rateioCentroCusto_.get(), [this] {
    return TDadosRateio{
        {kOrigemCCUContaPagar, IdDocumento}, GetFornecedor().NomeComFantasia(), Complemento, DataMovimento, Valor};
  });
}

void TContaPagar::GravarLancamentosColaborador() {
  // Only documents with a collaborator and of payment, requisition or register origin get
  // postings.
  if (IdColaborador <= 0) return;
  if (Origem != kContaPagarPagamento && Origem != kContaPagarRequisicao && Origem != kContaPagarRegistro) return;
  auto lancar = [this](zyl::TDateTime data, zyl::Currency valor, const std::string& complemento) {
    std::unique_ptr<TLancamentoColaborador> lancamento = zyl::NewRecord<TLancamentoColaborador>();
    lancamento->SetIdFornecedor(IdColaborador);
    lancamento->Origem = kLancamentoColaboradorPagar;
    lancamento->IdPagDocumento = IdDocumento;
    lancamento->Tipo = 'D';
    lancamento->SetIdDespesaTipo(idTipoDespesa_);
    lancamento->IdFilial = IdFilial;
    lancamento->Data = data;
    lancamento->DataCredito = data;
    lancamento->Competencia = zyl::MonthYearOf(data);
    lancamento->Valor = valor;
    lancamento->Complemento = complemento;
    lancamento->Save();
  };
  // One posting for the whole value when the parameter asks for it or there are no installments.
  // Otherwise there is one posting for the upfront amount, then one per installment; Pago 50 with
  // two installments gives three postings, the last labelled "Parcela 02/02 ".
  if (zyl::Parametro(zyl::TParametroEnum::PagLancamentoUnicoColaborador)->AsBoolean() || parcelas_->Count() == 0) {
    lancar(DataMovimento, Valor, Complemento);
    return;
  }
  if (Pago > zyl::Currency()) lancar(DataMovimento, Pago, "Valor pago a vista / " + Complemento);
  const int quantidade = parcelas_->Count();
  for (const TParcelaAPagar& parcela : *parcelas_)
    lancar(parcela.Vencimento, parcela.Valor,
           zyl::Format("Parcela %s/%s ", zyl::Format("%.2d", parcela.Parcela), zyl::Format("%.2d", quantidade)) +
               Complemento);
}

// Cancels only installments flagged CancelarPendente that still have a pending amount, and mirrors
// the change in memory. It uses the session company, not Empresa.
void TContaPagar::GravarParcelasCanceladas() {
  zyl::IQuery& query = GetQuery();
  for (TParcelaAPagar& parcela : *parcelas_) {
    if (!parcela.CancelarPendente || parcela.ValorPendente <= zyl::Currency()) continue;
    zyl::ExecutarComValores(
        query, kCancelarParcela,
        {{"IdEmpresa", Inteiro(zyl::IdEmpresaSessao())}, {"IdParcela", Inteiro(parcela.IdParcela)}});
    parcela.Cancelado = true;
    parcela.ValorPendente = zyl::Currency();
  }
}

zyl::TPrimaryKey TContaPagar::GetPrimaryKey() const {
  return zyl::MakePrimaryKey({"Empresa", Empresa, "IdDocumento", IdDocumento});
}

// Copies the header fields and the installment list. Supplier, expense type, apportionments and
// payment are not copied.
void TContaPagar::AssignTo(zyl::TActiveRecord& target) const {
  auto* outra = dynamic_cast<TContaPagar*>(&target);
  if (!outra) {
    TActiveRecord::AssignTo(target);
    return;
  }
  if (outra == this) return;
  outra->State = State;
  outra->Novo = Novo;
  outra->Empresa = Empresa;
  outra->IdDocumento = IdDocumento;
  outra->IdTipo = IdTipo;
  outra->idTipoDespesa_ = idTipoDespesa_;
  outra->IdFilial = IdFilial;
  outra->Documento = Documento;
  outra->Origem = Origem;
  outra->Emissao = Emissao;
  outra->DataMovimento = DataMovimento;
  outra->Valor = Valor;
  outra->Pago = Pago;
  outra->APagar = APagar;
  outra->ValorDaNota = ValorDaNota;
  outra->Desconto = Desconto;
  outra->Acrescimo = Acrescimo;
  outra->QtdeParcela = QtdeParcela;
  outra->Complemento = Complemento;
  outra->Observacao = Observacao;
  outra->IdFornecedor = IdFornecedor;
  outra->IdColaborador = IdColaborador;
  outra->IdPeriodo = IdPeriodo;
  outra->IdRegistro = IdRegistro;
  outra->IdRequisicao = IdRequisicao;
  outra->IdPedido = IdPedido;
  outra->IdCtaLancamento = IdCtaLancamento;
  outra->IdColLancamento = IdColLancamento;
  outra->idRegistroGravado_ = idRegistroGravado_;
  parcelas_->CopiarPara(*outra->parcelas_);
}

// The new record keeps the same origin. AssignTo then fills it, relying on the new record already
// having a list in parcelas_.
std::unique_ptr<IContaPagar> TContaPagar::Copiar() const {
  std::unique_ptr<TContaPagar> copia = zyl::NewRecord<TContaPagar>(Origem);
  AssignTo(*copia);
  return copia;
}

// Reloads the cached expense type only if GetTipoDeDespesa already created it; otherwise the id is
// just stored for later.
void TContaPagar::SetIdTipoDespesa(int32_t id) {
  idTipoDespesa_ = id;
  if (tipoDespesa_) tipoDespesa_->Load(id);
}

// Reloads on every call so it follows changes to IdFornecedor. Save, Completa, GravarPagamento and
// GravarRateios each trigger a load.
TFornecedor& TContaPagar::GetFornecedor() {
  if (!fornecedor_) fornecedor_ = zyl::NewRecord<TFornecedor>();
  fornecedor_->Load(IdFornecedor);
  return *fornecedor_;
}

// Loaded once on first use; later id changes reach it through SetIdTipoDespesa.
TTipoDeDespesa& TContaPagar::GetTipoDeDespesa() {
  if (!tipoDespesa_) {
    tipoDespesa_ = zyl::NewRecord<TTipoDeDespesa>();
    tipoDespesa_->Load(idTipoDespesa_);
  }
  return *tipoDespesa_;
}

// Created on first use with the current Valor as base. CarregarDoDataSet sets the base again after
// a load.
TLancamentosCentroCusto& TContaPagar::GetRateioCentroCusto() {
  if (!rateioCentroCusto_) {
    rateioCentroCusto_ = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoCentroCusto);
    rateioCentroCusto_->ValorBase = Valor;
  }
  return *rateioCentroCusto_;
}

TLancamentosCentroCusto& TContaPagar::GetRateioPatrimonio() {
  if (!rateioPatrimonio_) {
    rateioPatrimonio_ = zyl::NewRecord<TLancamentosCentroCusto>(kLancamentoPatrimonio);
    rateioPatrimonio_->ValorBase = Valor;
  }
  return *rateioPatrimonio_;
}

}  // namespace vexa
