/*
 * Records a receipt's means of payment and the change handed back, and writes both under one
 * register entry. The receipt template keeps one amount field or list per means; its Adicionar and
 * Set methods update these and raise Modificado. Save writes each means in a fixed order under the
 * IdRegistro and IdPeriodo the caller set, then saves the change last. The change writes its
 * negative lines through IDonoTroco, which routes them to the receipt's own GravarFormaRegistro,
 * so its lines and postings carry the receipt's entry, links and origin. CarregarFormasDoRegistro
 * reads an entry's lines back into the fields.
 */
#include "finance/receivables/Recebimento.h"

#include "finance/cash/FormasRegistro.h"
#include "finance/receivables/Crediario.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/DataDeTrabalho.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

// Adds up the Valor of every item; an empty list gives a zero amount.
template <class T>
zyl::Currency Soma(const std::vector<T>& itens) {
  zyl::Currency total;
  for (const T& item : itens) total += item.Valor;
  return total;
}

const zyl::Currency kZero;

// Form codes (TipoForma, TipoValor) of the receipt's own lines.
constexpr uint8_t kFormaCheque = 2;
constexpr uint8_t kFormaCredito = 5;
constexpr uint8_t kFormaValeTroco = 7;
constexpr uint8_t kFormaConvenio = 10;
constexpr uint8_t kFormaTicket = 13;
// These value codes tell a credit line that used the customer's credit from one that left change
// as credit, both when lines are written and when they are read back.
constexpr uint8_t kValorCreditoUtilizado = 10;
constexpr uint8_t kValorCreditoDeixado = 11;
constexpr uint8_t kMovimentoChequeTroco = 2;

// The posting gets the entry, the settlement links and the origin, and is saved.
void GravarLancamento(TTransacaoFinanceira& lancamento, int32_t idPeriodo, int32_t idRegistro, int32_t idRecBaixa,
                      int32_t idQuitacao, const std::string& origem) {
  lancamento.IdPeriodo = idPeriodo;
  lancamento.IdRegistro = idRegistro;
  lancamento.IdRecBaixa = idRecBaixa;
  lancamento.IdQuitacao = idQuitacao;
  lancamento.Origem = origem;
  lancamento.Save();
}

// The sign of valor sets the direction: the receipt passes the used credit negated, and the change
// passes the credit left behind as a positive amount.
void GravarCreditoPessoa(uint8_t tipo, int32_t idPessoa, zyl::Currency valor, int32_t idRegistro, int32_t idPedido,
                         const std::string& descricao) {
  TMovimentoCreditoPessoa movimento;
  movimento.TipoMovimento = tipo;
  movimento.IdPessoa = idPessoa;
  movimento.Valor = valor;
  movimento.IdRegistro = idRegistro;
  movimento.IdPedido = idPedido;
  movimento.Descricao = descricao;
  ServicoFinanceiro(ServicosFinanceiros().GravarCreditoPessoa, "GravarCreditoPessoa")(movimento);
}

TChequeRecebido ChequeRecebidoDe(const TCheque& cheque) {
  TChequeRecebido recebido;
  recebido.Vencimento = cheque.Vencimento;
  // Any cheque kind other than "P" is recorded with situation 'V'.
  recebido.Situacao = cheque.Tipo == "P" ? 'P' : 'V';
  recebido.Valor = cheque.Valor;
  recebido.Terceiro = cheque.Terceiro;
  // The holder is rebuilt from the cheque's customer id, name and CPF/CNPJ.
  recebido.Titular = CriarClienteRec(cheque.Titular.IdCliente, cheque.Titular.Titular, cheque.Titular.CpfCnpj);
  recebido.TitularTelefone = cheque.Titular.Telefone;
  recebido.TitularRGIE = cheque.Titular.RGIE;
  return recebido;
}

}  // namespace

// ---- the change ------------------------------------------------------------------------------------------

std::string TTrocoRecebimento::Descricao() const {
  const TClienteRec& cliente = recebimento_.ClienteDoTroco();
  return zyl::Format("TROCO CONCEDIDO AO CLIENTE: %.5d-%s", cliente.IdCliente, cliente.Nome);
}

TChequesUtilizados& TTrocoRecebimento::ChequesUtilizados() {
  // Created on the first call; code that must not create the list reads it through
  // TotalChequesUtilizados instead.
  if (!chequesUtilizados_) chequesUtilizados_ = std::make_unique<TChequesUtilizados>();
  return *chequesUtilizados_;
}

zyl::Currency TTrocoRecebimento::TotalChequesUtilizados() const {
  // Zero while the list has never been made, so totalling the change never creates it.
  return chequesUtilizados_ ? chequesUtilizados_->Total() : zyl::Currency();
}

zyl::Currency TTrocoRecebimento::ValorTotal() const {
  return TTroco::ValorTotal() + TotalChequesUtilizados();
}

void TTrocoRecebimento::Clear() {
  TTroco::Clear();
  // The list object survives a clear; only its cheques are dropped.
  if (chequesUtilizados_) chequesUtilizados_->Limpar();
}

void TTrocoRecebimento::GravarDinheiro() {
  // Change lines carry negative amounts, so they offset the receipt's positive lines under the
  // same entry. A zero or negative change amount writes nothing.
  if (DinheiroCaixa > kZero)
    recebimento_.GravarFormaDoTroco(kFormaContaFinanceira, kValorContaFinanceira, "Troco em dinheiro (Caixa Padrão)",
                                    -DinheiroCaixa);
  if (DinheiroRegistradora > kZero)
    recebimento_.GravarFormaDoTroco(kFormaDinheiro, kFormaDinheiro, "Troco em dinheiro (Registradora)",
                                    -DinheiroRegistradora);
}

void TTrocoRecebimento::GravarCheques() {
  // Nothing is written, and the list is not created, unless the cheques handed over total more
  // than zero.
  if (TotalChequesUtilizados() <= kZero) return;
  TChequesUtilizados& cheques = ChequesUtilizados();
  cheques.IdPeriodo = recebimento_.IdPeriodoDoTroco();
  cheques.IdRegistro = recebimento_.IdRegistroDoTroco();
  cheques.IdMovimentoTipo = kMovimentoChequeTroco;
  cheques.DescricaoForma = recebimento_.DescricaoOrigemDoTroco();
  cheques.Historico = "Cheque(s) utilizado(s) como troco, " + Historico;
  cheques.Gravar();
}

void TTrocoRecebimento::GravarLancamentos() {
  // The check is on the sum of the postings. When it passes, each posting writes its negative line
  // and is then saved with the receipt's links and origin.
  if (Lancamentos.Total() <= kZero) return;
  for (int i = 0; i < Lancamentos.GetCount(); ++i) {
    TTransacaoFinanceira& lancamento = Lancamentos.GetTransacao(i);
    recebimento_.GravarFormaDoTroco(kFormaContaFinanceira, kValorContaFinanceira,
                                    "Troco do cliente com conta financeira", -lancamento.Valor());
    GravarLancamento(lancamento, recebimento_.IdPeriodoDoTroco(), recebimento_.IdRegistroDoTroco(),
                     recebimento_.IdRecBaixaDoTroco(), recebimento_.IdQuitacaoDoTroco(), recebimento_.OrigemDoTroco());
  }
}

void TTrocoRecebimento::GravarCredito() {
  if (ValorCredito <= kZero) return;
  recebimento_.GravarFormaDoTroco(kFormaCredito, kValorCreditoDeixado, "Troco deixado como crédito", -ValorCredito);
  // The customer gets a positive credit movement of the receipt's credit kind, after the negative
  // line that takes the amount out of the receipt.
  GravarCreditoPessoa(recebimento_.TipoCreditoDoTroco(), recebimento_.ClienteDoTroco().IdCliente, ValorCredito,
                      recebimento_.IdRegistroDoTroco(), recebimento_.IdPedidoDoTroco(),
                      "Troco deixado como crédito, " + Historico);
}

// ---- the receipt -----------------------------------------------------------------------------------------

template <class Porta>
TRecebimentoSobre<Porta>::TRecebimentoSobre(uint8_t tipoOrigem)
    : TFinanceiroSobre<Porta>(tipoOrigem), DataLancamento(zyl::DataDeTrabalho()) {}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::ValorTotal() const {
  // Change counts against the total, so 100.00 in cash with 30.00 of change totals 70.00. The card
  // and cheque amounts are summed from their lists on each call.
  return ValorDinheiroCaixa + ValorDinheiroRegistradora + GetTotalCheques() + GetTotalCartao() + Lancamentos.Total() +
         GetTotalCrediario() + ValorConvenio + ValorCreditoUtilizado + ValorValeTroco + ValorTicket +
         this->ValorSemFinanceiro + this->ValorOutros - Troco.ValorTotal();
}

template <class Porta>
std::string TRecebimentoSobre<Porta>::Historico() const {
  return HistoricoCliente();
}

template <class Porta>
std::string TRecebimentoSobre<Porta>::HistoricoCliente() const {
  return zyl::Format("%s CLIENTE: %.5d-%s", this->DescricaoOrigem(), cliente_.IdCliente, cliente_.Nome);
}

template <class Porta>
void TRecebimentoSobre<Porta>::FillRegistro(TFormaRegistro& forma) {
  forma.IdPedido = IdPedido;
}

template <class Porta>
void TRecebimentoSobre<Porta>::Clear() {
  TFinanceiroSobre<Porta>::Clear();
  ValorDinheiroCaixa = ValorDinheiroRegistradora = zyl::Currency();
  ValorCreditoUtilizado = ValorValeTroco = ValorTicket = ValorConvenio = zyl::Currency();
  this->ValorSemFinanceiro = zyl::Currency();
  cheques_.clear();
  Cartoes.Clear();
  crediario_.clear();
  Lancamentos.Clear();
  Troco.Clear();
}

template <class Porta>
bool TRecebimentoSobre<Porta>::Save() {
  // A card refused after the cash lines would leave them written without their cards.
  Cartoes.Validar();
  // In this class the cash box gets a line and a posting, while the register's cash below gets
  // only its line.
  RegistrarDinheiro();
  if (ValorDinheiroRegistradora > kZero)
    this->GravarFormaRegistro(kFormaDinheiro, kFormaDinheiro, "Dinheiro (Registradora)", ValorDinheiroRegistradora);
  GravarCheques();
  // Cards are written only when their summed amount is positive, after taking the receipt's entry,
  // order, document, history and origin.
  if (GetTotalCartao() > kZero) {
    Cartoes.IdRegistro = this->IdRegistro;
    Cartoes.IdPedido = IdPedido;
    Cartoes.DocumentoOrigem = DocumentoOrigem();
    Cartoes.Historico = "Cartão recebido, " + Historico();
    Cartoes.Origem = CodigoTipoOrigem(this->TipoOrigem);
    Cartoes.Gravar();
  }
  GravarCrediario();
  if (ValorConvenio > kZero) this->GravarFormaRegistro(kFormaConvenio, 16, "Convênio", ValorConvenio);
  if (ValorValeTroco > kZero) this->GravarFormaRegistro(kFormaValeTroco, 13, "Vale Troco", ValorValeTroco);
  if (ValorTicket > kZero) this->GravarFormaRegistro(kFormaTicket, 19, "Ticket", ValorTicket);
  this->RegistrarSemFinanceiro();
  GravarLancamentos();
  GravarCreditoUtilizado();
  // The change takes the receipt's history before saving, since its cheque and credit histories
  // append it.
  Troco.Historico = Historico();
  Troco.Save();
  return true;
}

template <class Porta>
void TRecebimentoSobre<Porta>::RegistrarDinheiro() {
  if (ValorDinheiroCaixa > kZero)
    this->GravarFormaRegistro(kFormaDinheiro, kFormaDinheiro, "Dinheiro (Caixa Padrão)", ValorDinheiroCaixa);
  // The net of the cash box goes to the default cash account: in as a credit, out (change) as a debit.
  const zyl::Currency liquido = ValorDinheiroCaixa - Troco.DinheiroCaixa;
  if (liquido == kZero) return;
  std::unique_ptr<TTransacaoFinanceira> lancamento = zyl::NewRecord<TTransacaoFinanceira>();
  lancamento->SetIdConta(zyl::Parametro(zyl::TParametroEnum::GerCaixaPadrao)->AsInteger());
  lancamento->Data = DataLancamento;
  lancamento->SetIdFornecedor(IdFornecedor);
  if (liquido > kZero) {
    lancamento->SetIdOperacao(zyl::Parametro(zyl::TParametroEnum::RecOperacaoPadrao)->AsInteger());
    lancamento->Tipo = 'C';
    lancamento->SetComplemento(Historico());
    lancamento->SetDinheiro(liquido);
    // Subclasses may alter the posting through these hooks before it is saved.
    PrepararLancamentoEntrada(*lancamento);
  } else {
    lancamento->SetIdOperacao(zyl::Parametro(zyl::TParametroEnum::RecOperacaoPadraoTroco)->AsInteger());
    lancamento->Tipo = 'D';
    lancamento->SetComplemento(zyl::Format("TROCO CONCEDIDO AO CLIENTE: [%s]", cliente_.Nome));
    lancamento->SetDinheiro(-liquido);
    PrepararLancamentoSaida(*lancamento);
  }
  lancamento->SetCheque(kZero);
  GravarLancamento(*lancamento, this->IdPeriodo, this->IdRegistro, IdRecBaixa, IdQuitacao,
                   CodigoTipoOrigem(this->TipoOrigem));
}

template <class Porta>
void TRecebimentoSobre<Porta>::GravarCheques() {
  if (GetTotalCheques() <= kZero) return;
  std::unique_ptr<TChequesRecebidos> cheques = zyl::NewCollection<TChequesRecebidos>();
  // Each held cheque becomes a cheque record in a fresh collection. The collection takes the
  // receipt's entry, customer, origin and history before it is written.
  for (const TChequeRecebido& cheque : cheques_) cheques->AdicionarCheque(TCheque::CreateDoChequeRecebido(cheque));
  cheques->IdPeriodo = this->IdPeriodo;
  cheques->IdRegistro = this->IdRegistro;
  // This is 0 unless a subclass overrides TipoMovimentoCheque.
  cheques->IdMovimentoTipo = TipoMovimentoCheque();
  cheques->DescricaoForma = this->DescricaoOrigem();
  cheques->IdCliente = cliente_.IdCliente;
  cheques->Origem = CodigoTipoOrigem(this->TipoOrigem);
  cheques->Historico = "Cheque recebido, " + Historico();
  cheques->DataMovimento = this->DataMovimento;
  cheques->Gravar();
}

template <class Porta>
void TRecebimentoSobre<Porta>::GravarCrediario() {
  if (GetTotalCrediario() <= kZero) return;
  std::unique_ptr<TCrediario> crediario = zyl::NewCollection<TCrediario>();
  for (const TParcelaCrediario& parcela : crediario_)
    crediario->AdicionarParcela(TParcelaReceber::CreateComValor(parcela.Vencimento, parcela.Valor));
  crediario->IdPedido = IdPedido;
  crediario->IdRegistro = this->IdRegistro;
  crediario->IdCliente = cliente_.IdCliente;
  crediario->Documento = DocumentoOrigem();
  crediario->Complemento = Historico();
  crediario->Origem = CodigoTipoOrigem(this->TipoOrigem);
  crediario->Gravar();
}

template <class Porta>
void TRecebimentoSobre<Porta>::GravarLancamentos() {
  if (Lancamentos.Total() <= kZero) return;
  for (int i = 0; i < Lancamentos.GetCount(); ++i) {
    TTransacaoFinanceira& lancamento = Lancamentos.GetTransacao(i);
    std::unique_ptr<TFormaRegistro> forma = zyl::NewRecord<TFormaRegistro>();
    // A Pix posting with a transaction attached saves that transaction first, so the line can take
    // its data; every other posting gets a financial-account line.
    if (lancamento.EhPix() && lancamento.TransacaoPix()) {
      lancamento.GravarTransacaoPixNova();
      forma->SetTransacaoPix(*lancamento.TransacaoPix());
      forma->Valor = lancamento.Valor();
    } else {
      forma->TipoForma = kFormaContaFinanceira;
      forma->TipoValor = kValorContaFinanceira;
      forma->Valor = lancamento.Valor();
    }
    forma->IdRegistro = this->IdRegistro;
    forma->Descricao = lancamento.ToString();
    // FillRegistro puts the receipt's order id on the line.
    FillRegistro(*forma);
    forma->Save();
    // The line is saved before its posting, and both fall under the same entry.
    GravarLancamento(lancamento, this->IdPeriodo, this->IdRegistro, IdRecBaixa, IdQuitacao,
                     CodigoTipoOrigem(this->TipoOrigem));
  }
}

template <class Porta>
void TRecebimentoSobre<Porta>::GravarCreditoUtilizado() {
  if (ValorCreditoUtilizado <= kZero) return;
  this->GravarFormaRegistro(kFormaCredito, kValorCreditoUtilizado, "Crédito do cliente utilizado",
                            ValorCreditoUtilizado);
  // Used credit leaves the customer's balance, so the movement carries the negated amount.
  GravarCreditoPessoa(TipoCredito, cliente_.IdCliente, -ValorCreditoUtilizado, this->IdRegistro, IdPedido,
                      "Crédito utilizado, " + Historico());
}

template <class Porta>
void TRecebimentoSobre<Porta>::CarregarFormasDoRegistro(int32_t idRegistro) {
  // The receipt is cleared first, so loading replaces any means held before.
  Clear();
  TFormasRegistro formas;
  formas.CarregarPorRegistro(idRegistro);
  for (int i = 0; i < formas.Count(); ++i) {
    const TFormaRegistro& forma = formas.GetItem(i);
    switch (forma.TipoForma) {
      case kFormaDinheiro:
        // Cash lands in the register or the cash-box field according to the current
        // UsaRegistradora, not where it was first written. Negative cash lines, such as change,
        // are skipped.
        if (forma.Valor > kZero)
          (this->UsaRegistradora ? ValorDinheiroRegistradora : ValorDinheiroCaixa) += forma.Valor;
        break;
      case kFormaCheque:
        if (forma.IdCheque > 0) cheques_.push_back(ChequeRecebidoDe(*TCheque::LocalizarPorId(forma.IdCheque)));
        break;
      case kFormaCartao:
        Cartoes.AdicionarTransacao(TTransacaoCartao::CreateComDados(forma.Cartao));
        break;
      case kFormaCrediario:
        // Store-credit instalments are renumbered from 1, in the order their lines arrive.
        crediario_.push_back({static_cast<int>(crediario_.size()) + 1, forma.Valor, forma.Vencimento});
        break;
      // Credit left as change goes back to the change's field; any other credit line counts as
      // credit used.
      case kFormaCredito:
        (forma.TipoValor == kValorCreditoDeixado ? Troco.ValorCredito : ValorCreditoUtilizado) += forma.Valor;
        break;
      case kFormaConvenio:
        ValorConvenio += forma.Valor;
        break;
      // Form codes without a case above are not loaded into any field.
      default:
        break;
    }
  }
}

template <class Porta>
void TRecebimentoSobre<Porta>::AssignRecebimento(const TRecebimentoSobre& outro) {
  // Base fields come through Assign; the rest are copied one by one below.
  this->Assign(outro);
  DataLancamento = outro.DataLancamento;
  ValorCreditoUtilizado = outro.ValorCreditoUtilizado;
  ValorTicket = outro.ValorTicket;
  ValorValeTroco = outro.ValorValeTroco;
  ValorConvenio = outro.ValorConvenio;
  ValorDinheiroRegistradora = outro.ValorDinheiroRegistradora;
  ValorDinheiroCaixa = outro.ValorDinheiroCaixa;
  IdFornecedor = outro.IdFornecedor;
  IdRecBaixa = outro.IdRecBaixa;
  IdPedido = outro.IdPedido;
  IdQuitacao = outro.IdQuitacao;
  TipoCredito = outro.TipoCredito;
  // Emptied first, then filled from the other receipt's cards.
  Cartoes.Clear();
  Cartoes.Assign(outro.Cartoes);
  // The change is copied field by field; its owner reference and its list of cheques handed over
  // stay this receipt's own.
  Troco.DinheiroRegistradora = outro.Troco.DinheiroRegistradora;
  Troco.DinheiroCaixa = outro.Troco.DinheiroCaixa;
  Troco.ValorCredito = outro.Troco.ValorCredito;
  Troco.Lancamentos = outro.Troco.Lancamentos;
  Troco.Historico = outro.Troco.Historico;
  finalizadoras_ = outro.finalizadoras_;
  cliente_ = outro.cliente_;
  creditoDisponivel_ = outro.creditoDisponivel_;
  cheques_ = outro.cheques_;
  crediario_ = outro.crediario_;
  Lancamentos = outro.Lancamentos;
}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::GetValorDinheiro() const {
  // The field read depends on UsaRegistradora at the time of the call, and the setter below
  // follows the same rule.
  return this->UsaRegistradora ? ValorDinheiroRegistradora : ValorDinheiroCaixa;
}

template <class Porta>
void TRecebimentoSobre<Porta>::SetValorDinheiro(zyl::Currency valor) {
  (this->UsaRegistradora ? ValorDinheiroRegistradora : ValorDinheiroCaixa) = valor;
  Modificado = true;
}

template <class Porta>
void TRecebimentoSobre<Porta>::AdicionarCheque(const TChequeRecebido& cheque) {
  cheques_.push_back(cheque);
  Modificado = true;
}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::GetTotalCheques() const {
  return Soma(cheques_);
}

template <class Porta>
void TRecebimentoSobre<Porta>::AdicionarTransacaoCartao(const TTransacaoCartao& transacao) {
  Cartoes.AdicionarTransacao(transacao);
  Modificado = true;
}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::GetTotalCartao() const {
  // Summed here: cards read back from an order are appended without recomputing the list's totals.
  return Soma(Cartoes.Itens());
}

template <class Porta>
void TRecebimentoSobre<Porta>::AdicionarParcelaCrediario(zyl::Currency valor, zyl::TDateTime vencimento) {
  // Numbers are 1-based positions in the list at the time of adding.
  crediario_.push_back({static_cast<int>(crediario_.size()) + 1, valor, vencimento});
  Modificado = true;
}

template <class Porta>
zyl::Currency TRecebimentoSobre<Porta>::GetTotalCrediario() const {
  return Soma(crediario_);
}

// Explicit instantiations for the two interfaces, matching the extern declarations in the header.
template class TRecebimentoSobre<IRecebimento>;
template class TRecebimentoSobre<IRecebimentoPedido>;

}  // namespace vexa
