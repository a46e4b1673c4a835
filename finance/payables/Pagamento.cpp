/*
 * Saves a payment and the change given back for it as payment-form lines, postings, cheque
 * movements and supplier-credit movements, and reloads them from a register entry.
 * TPagamento::Save writes the payment's cash, cheques handed over, transfers and supplier credit,
 * then has its TTrocoPagamento write the change, then calls the optional extension's AposGravar.
 * The payment's form lines go out negative and the change's go in positive. Every posting of the
 * payment gets its links through PrepararLancamento. CarregarDoRegistro rebuilds the amounts from
 * the rows filed under IdRegistro, so the caller sets that id first.
 */
#include "finance/payables/Pagamento.h"

#include "finance/cash/FormasRegistro.h"
#include "finance/ledger/TransacaoFinanceira.h"
#include "finance/payables/CreditoFornecedorMovimento.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <array>

namespace vexa {

namespace {

const zyl::Currency kZero;

// The form kind and value kind of supplier-credit lines, always passed together to
// GravarFormaRegistro.
constexpr uint8_t kFormaCredito = 5;
constexpr uint8_t kValorCredito = 10;
// The cheque movement kind for cheques handed over; the two below are for cheques received as
// change, picked by UsaRegistradora.
constexpr uint8_t kMovimentoChequeUtilizado = 22;
constexpr uint8_t kMovimentoChequeTrocoRegistradora = 1;
constexpr uint8_t kMovimentoChequeTrocoCaixa = 25;

// The history of a payment kind: its text, formatted with the kind's number and the supplier's name.
struct THistoricoTipo {
  uint8_t Tipo;
  const char* Texto;
  // A pointer to member picks which id of the payment fills the %.6d, so kinds 7 and 8 both print
  // IdPagDocumento.
  int32_t TPagamento::*Numero;
};

// Historico scans this by TipoOrigem and takes the first match; a kind not listed gives an empty
// history. Example: kind 4, IdPagBaixa 42, supplier "ABC" gives "Pagamento Nr: 000042 [ABC]".
const std::array<THistoricoTipo, 6> kHistoricos{{
    {2, "Devolução de venda nr: %.6d [%s]", &TPagamento::IdDevolucao},
    {4, "Pagamento Nr: %.6d [%s]", &TPagamento::IdPagBaixa},
    {7, "Lançamento de despesa conforme documento Nr: %.6d [%s]", &TPagamento::IdPagDocumento},
    {8, "Requisição de compra de mercadorias conforme documento Nr: %.6d [%s]", &TPagamento::IdPagDocumento},
    {14, "Pagto distrato de venda nr: %.6d [%s]", &TPagamento::IdDistrato},
    {15, "Repasse médico nr: %.6d [%s]", &TPagamento::IdRepasse},
}};

// Every posting of the entry in id order; CarregarDoRegistro splits them by account and type.
constexpr char kLancamentosDoRegistro[] =
    "SELECT Lct.IdLancamento, Lct.IdConta, Lct.Tipo, Lct.Dinheiro FROM TCtaLancamento Lct WHERE Lct.Empresa = "
    ":Empresa AND Lct.IdRegistro = :IdRegistro ORDER BY Lct.IdLancamento";
// Only valid credit movements of the entry; CarregarDoRegistro reads negative values as credit
// used and positive ones as credit left as change.
constexpr char kCreditosDoRegistro[] =
    "SELECT Valor FROM TPagCreditoMovimento WHERE Empresa = :Empresa AND IdRegistro = :IdRegistro AND Valido = 'S'";

int32_t ParametroInteiro(zyl::TParametroEnum parametro) {
  return zyl::Parametro(parametro)->AsInteger();
}

// The sign of valor sets Debito and the stored Valor is its absolute value. Example: -30 gives
// Debito true and Valor 30; +30 gives Debito false and Valor 30; zero gives Debito false and Valor
// 0.
void GravarCreditoFornecedor(uint8_t tipo, int32_t idFornecedor, zyl::Currency valor, int32_t idRegistro,
                             int32_t idBaixa, int32_t idDocumento, const std::string& descricao) {
  std::unique_ptr<TCreditoFornecedorMovimento> movimento = zyl::NewRecord<TCreditoFornecedorMovimento>();
  movimento->TipoMovimento = tipo;
  movimento->IdFornecedor = idFornecedor;
  movimento->Debito = valor < kZero;
  movimento->Valor = movimento->Debito ? -valor : valor;
  movimento->IdRegistro = idRegistro;
  movimento->IdBaixa = idBaixa;
  movimento->IdDocumento = idDocumento;
  movimento->Descricao = descricao;
  movimento->Save();
}

}  // namespace

// ---- the change ------------------------------------------------------------------------------------------

namespace {

// The change reads the payment's own fields, so construction throws for any other TFinanceiro.
TPagamento& PagamentoDoTroco(TFinanceiro& financeiro) {
  auto* pagamento = dynamic_cast<TPagamento*>(&financeiro);
  if (!pagamento) throw zyl::ZylException("Esperado financeiro do tipo pagamento");
  return *pagamento;
}

}  // namespace

TTrocoPagamento::TTrocoPagamento(TFinanceiro& pagamento) : pagamento_(PagamentoDoTroco(pagamento)) {}

TTrocoPagamento::~TTrocoPagamento() = default;

// Built on first use, so a payment with no cheques received never creates the list.
TChequesRecebidos& TTrocoPagamento::ChequesRecebidos() {
  if (!chequesRecebidos_) chequesRecebidos_ = zyl::NewCollection<TChequesRecebidos>();
  return *chequesRecebidos_;
}

// Const and does not create the list: zero until ChequesRecebidos has been called.
zyl::Currency TTrocoPagamento::TotalChequesRecebidos() const {
  return chequesRecebidos_ ? chequesRecebidos_->Total : kZero;
}

std::string TTrocoPagamento::Descricao() const {
  return zyl::Format("TROCO FORNECEDOR: %.5d-%s", pagamento_.IdFornecedor, pagamento_.NomeFornecedor);
}

zyl::Currency TTrocoPagamento::ValorTotal() const {
  return TTroco::ValorTotal() + TotalChequesRecebidos();
}

void TTrocoPagamento::Clear() {
  TTroco::Clear();
  if (chequesRecebidos_) chequesRecebidos_->Clear();
}

// Change comes back into the business, so these lines are positive, the opposite sign of
// TPagamento::GravarDinheiro. Register cash uses kFormaDinheiro for both the form and the value
// kind.
void TTrocoPagamento::GravarDinheiro() {
  if (DinheiroRegistradora > kZero)
    pagamento_.GravarFormaRegistro(kFormaDinheiro, kFormaDinheiro, "Dinheiro recebido como troco (registradora)",
                                   DinheiroRegistradora);
  if (DinheiroCaixa > kZero)
    pagamento_.GravarFormaRegistro(kFormaContaFinanceira, kValorContaFinanceira,
                                   "Dinheiro recebido como troco (caixa padrão)", DinheiroCaixa);
}

// Skips when nothing was received. The entry, period, date and origin are copied from the payment
// just before Gravar, so the payment's IdRegistro must already be set.
void TTrocoPagamento::GravarCheques() {
  if (TotalChequesRecebidos() <= kZero) return;
  TChequesRecebidos& cheques = ChequesRecebidos();
  cheques.IdPeriodo = pagamento_.IdPeriodo;
  cheques.IdRegistro = pagamento_.IdRegistro;
  cheques.IdMovimentoTipo =
      pagamento_.UsaRegistradora ? kMovimentoChequeTrocoRegistradora : kMovimentoChequeTrocoCaixa;
  cheques.Origem = CodigoTipoOrigem(pagamento_.TipoOrigem);
  cheques.DescricaoForma = "Troco recebido";
  // Historico is the change's own field, which TPagamento::Save fills from the payment's history
  // before Troco.Save.
  cheques.Historico = zyl::Format("Cheque(s) recebido(s) como troco, %s [%s]", Historico, pagamento_.NomeFornecedor);
  cheques.DataMovimento = pagamento_.DataMovimento;
  cheques.Gravar();
}

// Each change posting gets a positive line, then only the period, entry, payable discharge,
// document and origin of the payment before it is saved.
void TTrocoPagamento::GravarLancamentos() {
  for (int i = 0; i < Lancamentos.GetCount(); ++i) {
    TTransacaoFinanceira& lancamento = Lancamentos.GetTransacao(i);
    pagamento_.GravarFormaRegistro(kFormaContaFinanceira, kValorContaFinanceira,
                                   "Troco do fornecedor com conta financeira", lancamento.Valor());
    lancamento.IdPeriodo = pagamento_.IdPeriodo;
    lancamento.IdRegistro = pagamento_.IdRegistro;
    lancamento.IdPagBaixa = pagamento_.IdPagBaixa;
    lancamento.PagDocumento = pagamento_.IdPagDocumento;
    lancamento.Origem = CodigoTipoOrigem(pagamento_.TipoOrigem);
    lancamento.Save();
  }
}

// A positive amount, so GravarCreditoFornecedor stores the movement with Debito false;
// CarregarDoRegistro reads such values back into ValorCredito.
void TTrocoPagamento::GravarCredito() {
  if (ValorCredito <= kZero) return;
  pagamento_.GravarFormaRegistro(kFormaCredito, kValorCredito, "Troco deixado como crédito", ValorCredito);
  GravarCreditoFornecedor(kCreditoFornecedorTroco, pagamento_.IdFornecedor, ValorCredito, pagamento_.IdRegistro,
                          pagamento_.IdPagBaixa, pagamento_.IdPagDocumento,
                          zyl::Format("Troco deixado como crédito, %s [%s]", Historico, pagamento_.NomeFornecedor));
}

// ---- the payment -----------------------------------------------------------------------------------------

TPagamento::TPagamento(uint8_t tipoOrigem) : TFinanceiro(tipoOrigem), IdFilial(zyl::IdEmpresaSessao()) {}

TPagamento::~TPagamento() = default;

// Built on first use, like the change's cheques received.
TChequesUtilizados& TPagamento::ChequesUtilizados() {
  if (!chequesUtilizados_) chequesUtilizados_ = std::make_unique<TChequesUtilizados>();
  return *chequesUtilizados_;
}

zyl::Currency TPagamento::TotalChequesUtilizados() const {
  return chequesUtilizados_ ? chequesUtilizados_->Total() : kZero;
}

// Example: cheques 100, register cash 50, cash box 0, transfers 200, credit used 30, no extension
// and change 20 give 360.
zyl::Currency TPagamento::ValorTotal() const {
  const zyl::Currency adicional = extensao_ ? extensao_->ValorAdicional() : kZero;
  return TotalChequesUtilizados() + DinheiroRegistradora + DinheiroCaixa + Transacoes.Total() + CreditoUtilizado +
         adicional - Troco.ValorTotal();
}

zyl::Currency TPagamento::Saldo() const {
  return TFinanceiro::Saldo();
}

std::string TPagamento::Historico() const {
  if (!HistoricoFixo.empty()) return HistoricoFixo;
  for (const THistoricoTipo& historico : kHistoricos)
    if (historico.Tipo == TipoOrigem) return zyl::Format(historico.Texto, this->*historico.Numero, NomeFornecedor);
  return {};
}

std::string TPagamento::HistoricoFornecedor() const {
  return zyl::Format("PGTO FORNECEDOR: %.5d-%s", IdFornecedor, NomeFornecedor);
}

// For a sales return the person is the customer; for every other kind, the supplier.
int32_t TPagamento::GetIdPessoa() const {
  return TipoOrigem == kOrigemDevolucaoVenda ? IdCliente : IdFornecedor;
}

void TPagamento::SetIdPessoa(int32_t idPessoa) {
  (TipoOrigem == kOrigemDevolucaoVenda ? IdCliente : IdFornecedor) = idPessoa;
}

// For a sales return the order number is also the return's number, which its history prints.
void TPagamento::SetIdPedido(int32_t idPedido) {
  IdPedido = idPedido;
  if (TipoOrigem == kOrigemDevolucaoVenda) IdDevolucao = idPedido;
}

// Called on every posting this payment writes, so each carries the same discharge, people, branch,
// expense type, document, entry, period, origin and date.
void TPagamento::PrepararLancamento(TTransacaoFinanceira& lancamento) const {
  lancamento.IdPagBaixa = IdPagBaixa;
  lancamento.SetIdFornecedor(IdFornecedor);
  lancamento.SetIdCliente(IdCliente);
  lancamento.IdFilial = IdFilial;
  lancamento.SetIdTipoDespesa(IdTipoDespesa);
  lancamento.PagDocumento = IdPagDocumento;
  lancamento.IdPeriodo = IdPeriodo;
  lancamento.IdRegistro = IdRegistro;
  lancamento.Origem = CodigoTipoOrigem(TipoOrigem);
  lancamento.Data = DataMovimento;
}

// The payment's lines are negative. A cash-box posting then nets the cash paid from the box
// against the change cash returned to it.
void TPagamento::GravarDinheiro() {
  if (DinheiroRegistradora > kZero)
    GravarFormaRegistro(kFormaDinheiro, kFormaDinheiro, DescricaoOrigem() + " em dinheiro (registradora)",
                        -DinheiroRegistradora);
  if (DinheiroCaixa > kZero)
    GravarFormaRegistro(kFormaContaFinanceira, kValorContaFinanceira, DescricaoOrigem() + " em dinheiro (caixa padrao)",
                        -DinheiroCaixa);
  // Example: cash box 100 and change cash 30 give 70, a debit with 70 in cash; cash box 20 and
  // change cash 50 give -30, a credit of 30.
  const zyl::Currency liquido = DinheiroCaixa - Troco.DinheiroCaixa;
  const zyl::Currency cheques = TotalChequesUtilizados();
  const int32_t caixa = ParametroInteiro(zyl::TParametroEnum::GerCaixaPadrao);
  // One debit carries both the cheques and the net cash, with cash held at zero when the net is
  // not positive, so cheques alone still post a debit.
  if (liquido > kZero || cheques > kZero) {
    std::unique_ptr<TTransacaoFinanceira> debito = zyl::NewRecord<TTransacaoFinanceira>();
    debito->SetIdConta(caixa);
    debito->SetIdOperacao(ParametroInteiro(zyl::TParametroEnum::PagOperacaoPadrao));
    debito->Tipo = 'D';
    PrepararLancamento(*debito);
    debito->SetComplemento(zyl::UpperCase(Historico()));
    debito->SetCheque(cheques);
    debito->SetDinheiro(liquido > kZero ? liquido : kZero);
    debito->Save();
  }
  // The change returned to the box exceeded what the box paid: the difference goes back in as a
  // credit under the change operation.
  if (liquido < kZero) {
    std::unique_ptr<TTransacaoFinanceira> credito = zyl::NewRecord<TTransacaoFinanceira>();
    credito->SetIdConta(caixa);
    credito->SetIdOperacao(ParametroInteiro(zyl::TParametroEnum::PagOperacaoPadraoTroco));
    credito->Tipo = 'C';
    PrepararLancamento(*credito);
    credito->SetComplemento("TROCO RECEBIDO, " + zyl::UpperCase(Historico()));
    credito->SetCheque(kZero);
    credito->SetDinheiro(-liquido);
    credito->Save();
  }
}

// Skips when none were handed over, so the list is not created just to write nothing.
void TPagamento::GravarCheques() {
  if (TotalChequesUtilizados() <= kZero) return;
  TChequesUtilizados& cheques = ChequesUtilizados();
  cheques.IdMovimentoTipo = kMovimentoChequeUtilizado;
  cheques.DescricaoForma = DescricaoOrigem();
  cheques.Historico = "Cheque utilizado, " + Historico();
  cheques.IdPeriodo = IdPeriodo;
  cheques.IdRegistro = IdRegistro;
  cheques.DataMovimento = DataMovimento;
  cheques.Gravar();
}

// Nothing is written when the transfers total zero or less. Each line is negative, PIX or
// financial account by EhPix, and the payment's links overwrite the posting's before it is saved.
void TPagamento::GravarTransacoes() {
  if (Transacoes.Total() <= kZero) return;
  for (int i = 0; i < Transacoes.GetCount(); ++i) {
    TTransacaoFinanceira& lancamento = Transacoes.GetTransacao(i);
    if (lancamento.EhPix())
      GravarFormaRegistro(kFormaPix, kValorPix, Historico() + " transferência com PIX", -lancamento.Valor());
    else
      GravarFormaRegistro(kFormaContaFinanceira, kValorContaFinanceira, Historico() + " com conta financeira",
                          -lancamento.Valor());
    PrepararLancamento(lancamento);
    lancamento.Save();
  }
}

// An extension that answers true takes over the whole credit step and the built-in one is skipped.
void TPagamento::RegistrarCreditoFornecedor() {
  if (extensao_ && extensao_->RegistrarCreditoFornecedor(*this)) return;
  if (CreditoUtilizado <= kZero) return;
  GravarFormaRegistro(kFormaCredito, kValorCredito, "Pagamento utilizando crédito do fornecedor", -CreditoUtilizado);
  // The negated amount makes the movement a debit; no discharge id is passed here.
  GravarCreditoFornecedor(kCreditoFornecedorUtilizado, IdFornecedor, -CreditoUtilizado, IdRegistro, 0, IdPagDocumento,
                          Historico());
}

// The change's history must be set before Troco.Save, since its cheques and credit texts read it.
// The extension runs last, after everything is written. Always returns true; failures come as
// exceptions.
bool TPagamento::Save() {
  GravarDinheiro();
  GravarCheques();
  GravarTransacoes();
  RegistrarCreditoFornecedor();
  Troco.Historico = Historico();
  Troco.Save();
  if (extensao_) extensao_->AposGravar(*this);
  return true;
}

// Resets each amount before accumulating so a second load does not add to the first.
void TPagamento::CarregarDoRegistro() {
  DinheiroCaixa = Troco.DinheiroCaixa = kZero;
  Transacoes.Clear();
  const zyl::TValoresSql chave{{"Empresa", zyl::Variant(zyl::IdEmpresaSessao())},
                               {"IdRegistro", zyl::Variant(IdRegistro)}};
  const int32_t caixa = ParametroInteiro(zyl::TParametroEnum::GerCaixaPadrao);
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kLancamentosDoRegistro, chave);
  for (; !query->Eof(); query->Next()) {
    const zyl::Currency dinheiro = query->FieldByName("Dinheiro").AsCurrency();
    if (dinheiro <= kZero) continue;
    const std::string tipo = query->FieldByName("Tipo").AsString();
    // On the default cash box a debit's cash is cash paid and a credit's is change returned. On
    // other accounts only debits count, reloaded by id as transfers. Rows with no positive cash
    // were skipped above.
    if (query->FieldByName("IdConta").AsInteger() == caixa) {
      if (tipo == "D") DinheiroCaixa += dinheiro;
      if (tipo == "C") Troco.DinheiroCaixa += dinheiro;
    } else if (tipo == "D") {
      std::unique_ptr<TTransacaoFinanceira> lancamento =
          TTransacaoFinanceira::LocalizarPorId(query->FieldByName("IdLancamento").AsInteger());
      // A posting that cannot be found is left out of the transfers.
      if (lancamento) Transacoes.AdicionarTransacao(std::move(lancamento));
    }
  }
  ChequesUtilizados().CarregarPorRegistro(IdRegistro);
  CreditoUtilizado = Troco.ValorCredito = kZero;
  // The same query and key serve the credit movements.
  zyl::AbrirComValores(*query, kCreditosDoRegistro, chave);
  for (; !query->Eof(); query->Next()) {
    const zyl::Currency valor = query->FieldByName("Valor").AsCurrency();
    if (valor < kZero) CreditoUtilizado += -valor;
    if (valor > kZero) Troco.ValorCredito += valor;
  }
  // The change's cheques list is created if needed, emptied, then reloaded by entry.
  TChequesRecebidos& recebidos = Troco.ChequesRecebidos();
  recebidos.Clear();
  recebidos.IdRegistro = IdRegistro;
  recebidos.CarregarPorRegistro();
}

void TPagamento::Clear() {
  TFinanceiro::Clear();
  HistoricoFixo.clear();
  CreditoUtilizado = DinheiroCaixa = DinheiroRegistradora = kZero;
  ValorSemFinanceiro = kZero;
  Transacoes.Clear();
  // The cheques list stays allocated and is only emptied.
  if (chequesUtilizados_) chequesUtilizados_->Limpar();
  Troco.Clear();
}

// The base fields come from Assign, then the payment's own fields are copied one by one.
void TPagamento::AssignTo(TPagamento& outro) const {
  outro.Assign(*this);
  outro.HistoricoFixo = HistoricoFixo;
  outro.CreditoUtilizado = CreditoUtilizado;
  outro.NomeFornecedor = NomeFornecedor;
  outro.IdFornecedor = IdFornecedor;
  outro.IdCliente = IdCliente;
  outro.DinheiroCaixa = DinheiroCaixa;
  outro.DinheiroRegistradora = DinheiroRegistradora;
  outro.IdPagDocumento = IdPagDocumento;
  outro.IdPagBaixa = IdPagBaixa;
  outro.IdDevolucao = IdDevolucao;
  outro.IdDistrato = IdDistrato;
  outro.IdRepasse = IdRepasse;
  outro.IdTipoDespesa = IdTipoDespesa;
  outro.IdFilial = IdFilial;
  outro.IdPedido = IdPedido;
}

}  // namespace vexa
