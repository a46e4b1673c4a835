#pragma once

// What orders call of finance, which is built above them: receipts and payments, instalment plans and
// suppliers as interfaces, and a registry of factories that finance fills at start-up. Asking for a
// service nobody registered fails naming it.

#include "catalog/parties/Destinatario.h"
#include "catalog/parties/Pessoa.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "orders/TransacaoCartao.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

class TCliente;
class TCondicaoPagto;

// The financial record of an order: a receipt for sales, a payment for purchases and returns.
class IFinanceiro {
public:
  virtual ~IFinanceiro() = default;
  // The amount still to receive or pay.
  virtual zyl::Currency GetValor() const = 0;
  virtual void SetValor(zyl::Currency valor) = 0;
  // Received without a financial entry; when positive it is posted as the form "Recebimento sem financeiro".
  virtual zyl::Currency GetValorSemFinanceiro() const = 0;
  virtual void SetValorSemFinanceiro(zyl::Currency valor) = 0;
  // The register entry the record was posted under (0: none).
  virtual int32_t GetIdRegistro() const = 0;
  virtual void SetIdRegistro(int32_t idRegistro) = 0;
  // The cash period.
  virtual int32_t GetIdPeriodo() const = 0;
  virtual void SetIdPeriodo(int32_t idPeriodo) = 0;
  // Empties every form; the amount and the amount without financial entry become 0.
  virtual void Clear() = 0;
  // Reverses the postings of the record's register entry.
  virtual void Estornar() = 0;
  virtual bool Save() = 0;
};

// The kind of a cheque due then: 'P' (post-dated) when the due moment is after the clock's today, so a
// moment later today counts as post-dated; 'V' (at sight) otherwise.
char TipoChequePorVencimento(zyl::TDateTime vencimento);

// A cheque received by a receipt.
struct TChequeRecebido {
  zyl::TDateTime Vencimento;
  char Situacao = 'V';  // 'V' at sight, 'P' post-dated
  zyl::Currency Valor;
  bool Terceiro = false;        // a cheque of another person
  bool LancadoNaVenda = false;  // entered by a sale
  TClienteRec Titular;
  std::string TitularTelefone;
  std::string TitularRGIE;

  // Sets the due date and the kind by TipoChequePorVencimento.
  void SetVencimento(zyl::TDateTime vencimento);
  // The customer as holder: name, document, RG or IE, and the main address's phone (its mobile when the
  // phone is empty).
  void DefinirTitularCliente(const TCliente& cliente);
};

// A receivable instalment of a store-credit sale.
struct TParcelaCrediario {
  int Numero = 0;  // 1, 2, ... in the order added
  zyl::Currency Valor;
  zyl::TDateTime Vencimento;
};

// A PIX payment to post into a receipt: the posting's operation and text, and its PIX transaction, either
// one already saved (IdTransacaoPix) or a new one of the fields below.
struct TLancamentoPix {
  int32_t IdOperacao = 0;
  std::string Complemento;
  std::string IdTransacaoPix;
  int32_t IdPSP = 0;
  int32_t IdConta = 0;
  std::string TxId;
  std::string ChavePix;
  zyl::Currency Valor;
  std::string TextoQrCode;
  std::string Location;  // a dynamic charge's payload address
};

// The ledger postings of a receipt, among them PIX charges.
class ITransacoesFinanceiras {
public:
  virtual ~ITransacoesFinanceiras() = default;
  virtual int GetCount() const = 0;
  virtual bool EhPix(int indice) const = 0;
  // The first posting is a PIX posting of a dynamic charge.
  virtual bool PossuiCobrancaPix() const = 0;
  virtual zyl::Currency GetTotalPix() const = 0;
  // Cancels each charge at its provider; removes the postings it could cancel.
  virtual void CancelarCobrancasPix() = 0;
  // A new list with copies of the postings and totals.
  virtual std::unique_ptr<ITransacoesFinanceiras> CreateCopia() const = 0;
  // Appends a copy of the other list's posting.
  virtual void AdicionarCopia(const ITransacoesFinanceiras& outra, int indice) = 0;
  // Appends a PIX posting of that payment; its amount goes to the PIX total.
  virtual void AdicionarLancamentoPix(const TLancamentoPix& lancamento) = 0;
};

// A receipt: the means by which an amount is received.
class IRecebimento : public IFinanceiro {
public:
  // The allowed finalisers, a bit set.
  virtual int32_t GetFinalizadoras() const = 0;
  virtual void SetFinalizadoras(int32_t finalizadoras) = 0;
  virtual void SetUsaRegistradora(bool usa) = 0;
  virtual void SetCliente(const TClienteRec& cliente) = 0;
  virtual const TClienteRec& GetCliente() const = 0;
  virtual zyl::Currency GetCreditoDisponivel() const = 0;
  virtual void SetCreditoDisponivel(zyl::Currency credito) = 0;
  virtual zyl::Currency GetValorDinheiro() const = 0;
  // Sets the cash amount and marks the receipt modified.
  virtual void SetValorDinheiro(zyl::Currency valor) = 0;
  virtual zyl::Currency GetValorConvenio() const = 0;
  // The agreement's share (paid by a third party), marking the receipt modified.
  virtual void SetValorConvenio(zyl::Currency valor) = 0;
  virtual void AdicionarCheque(const TChequeRecebido& cheque) = 0;
  virtual const std::vector<TChequeRecebido>& GetCheques() const = 0;
  virtual zyl::Currency GetTotalCheques() const = 0;
  virtual void AdicionarTransacaoCartao(const TTransacaoCartao& transacao) = 0;
  virtual const std::vector<TTransacaoCartao>& GetTransacoesCartao() const = 0;
  virtual zyl::Currency GetTotalCartao() const = 0;
  // Appends the store-credit instalment, numbered with the new count.
  virtual void AdicionarParcelaCrediario(zyl::Currency valor, zyl::TDateTime vencimento) = 0;
  virtual const std::vector<TParcelaCrediario>& GetParcelasCrediario() const = 0;
  virtual zyl::Currency GetTotalCrediario() const = 0;
  virtual ITransacoesFinanceiras& GetTransacoes() = 0;
  // The forms of the register entry's payment-form lines.
  virtual void CarregarFormasDoRegistro(int32_t idRegistro) = 0;
};

// The receipt of an order.
class IRecebimentoPedido : public IRecebimento {
public:
  virtual int32_t GetIdPedido() const = 0;
  virtual void SetIdPedido(int32_t idPedido) = 0;
  // The order's TVdaPedidoForma rows into the receipt.
  virtual void CarregarFormasPedido(int32_t idPedido) = 0;
  // Deletes and rewrites the order's TVdaPedidoForma rows from the receipt.
  virtual void GravarFormasPedido() = 0;
};

// A payable document with its instalments, as the purchase kinds make it.
class IContaPagar {
public:
  virtual ~IContaPagar() = default;
  // The origin kind: 1 a purchase return, 5 a purchase payment.
  virtual uint8_t GetTipo() const = 0;
  virtual zyl::Currency GetValor() const = 0;
  virtual void SetValor(zyl::Currency valor) = 0;
  virtual int32_t GetIdPeriodo() const = 0;
  virtual void SetIdPeriodo(int32_t idPeriodo) = 0;
  virtual int32_t GetIdRegistro() const = 0;
  virtual void SetIdRegistro(int32_t idRegistro) = 0;
  virtual bool Save() = 0;
  // Records the cancellation of every instalment marked cancelled with a positive amount.
  virtual void GravarParcelasCanceladas() = 0;
  // An independent copy, instalments included.
  virtual std::unique_ptr<IContaPagar> Copiar() const = 0;
};

// A register entry of the current company (TRegRegistro): the financial record an operation is posted under.
class IRegistroFinanceiro {
public:
  virtual ~IRegistroFinanceiro() = default;
  // The entry kind (3: a purchase return).
  virtual uint8_t GetTipo() const = 0;
  // 0 until saved.
  virtual int32_t GetIdRegistro() const = 0;
  // The cash period and the date of the entry, as saved.
  virtual int32_t GetIdPeriodo() const = 0;
  virtual zyl::TDateTime GetData() const = 0;
  virtual zyl::Currency GetValor() const = 0;
  virtual void SetValor(zyl::Currency valor) = 0;
  virtual bool Save() = 0;
  // An independent copy.
  virtual std::unique_ptr<IRegistroFinanceiro> Copiar() const = 0;
};

// The receipt of a purchase return (origin kind 18): what the supplier gives back for the goods returned.
class IRecebimentoDevolucao : public IFinanceiro {
public:
  virtual void SetIdPedido(int32_t idPedido) = 0;
  // The return's invoice number.
  virtual void SetNota(int32_t nota) = 0;
  virtual void SetData(zyl::TDateTime data) = 0;
  virtual void SetIdFornecedor(int32_t idFornecedor) = 0;
  virtual void SetNomeFornecedor(const std::string& nome) = 0;
  // Every means of settlement less the change.
  virtual zyl::Currency ValorTotal() const = 0;
  // An independent copy.
  virtual std::unique_ptr<IRecebimentoDevolucao> Copiar() const = 0;
};

// One instalment of a plan.
struct TParcela {
  std::string Numero;  // "001", "002", ...
  uint8_t Tipo = 0;    // 1 store credit, 3 cheque, others
  zyl::Currency Valor;
  zyl::TDateTime Vencimento;
};

// The instalments of an amount over a payment condition.
class IParcelamento {
public:
  virtual ~IParcelamento() = default;
  virtual void Clear() = 0;
  // Rebuilds the instalments for the amount, unless it differs by at most 0.009 from the last build's.
  virtual void GerarParcelas(zyl::Currency valor) = 0;
  // Spreads the amount over the first `quantidade` instalments (-1: all), rounded to cents.
  virtual void DistribuirValor(int quantidade, zyl::Currency valor) = 0;
  virtual int GetQtdeParcelas() const = 0;
  virtual const TParcela& GetParcela(int indice) const = 0;
  virtual zyl::Currency GetTotal() const = 0;
  // Appends copies (number, kind, amount, due date) of the other plan's instalments.
  virtual void CopiarParcelas(const IParcelamento& outro) = 0;
};

// A supplier as the orders see it: the recipient of purchase documents, with its names and credit.
class IFornecedor : public IDestinatario {
public:
  // Reads the supplier of that id; false when there is none.
  virtual bool Carregar(int32_t idFornecedor) = 0;
  // The trade name, or the name when the trade name is empty.
  virtual std::string FantasiaOuNome() const = 0;
  // "<name> (<trade name>)" when the trade name is set and differs.
  virtual std::string NomeComFantasia() const = 0;
  // The supplier's credit balance.
  virtual zyl::Currency SaldoCredito() const = 0;
};

class IExtensaoPagamento;

// A payment: money going out for one operation (a purchase, a sales return's refund, ...). Finance implements
// it; an order kind extends it through an IExtensaoPagamento.
class IPagamento : public IFinanceiro {
public:
  // The person paid (supplier or customer) and its name.
  virtual int32_t GetIdPessoa() const = 0;
  virtual void SetIdPessoa(int32_t idPessoa) = 0;
  virtual std::string GetNomePessoa() const = 0;
  virtual void SetNomePessoa(const std::string& nome) = 0;
  virtual int32_t GetIdPedido() const = 0;
  virtual void SetIdPedido(int32_t idPedido) = 0;
  // The history text of the postings: the fixed one when set, else the one of the payment kind.
  virtual std::string GetHistorico() const = 0;
  // A fixed history text; empty goes back to the kind's.
  virtual void SetHistorico(const std::string& historico) = 0;
  // Every means of paying less the change, plus the extension's amount.
  virtual zyl::Currency ValorTotal() const = 0;
  // GetValor less ValorTotal, rounded to cents.
  virtual zyl::Currency Saldo() const = 0;
  // Writes one payment-form line (TRegRegistroForma) under the payment's register entry; money going out is
  // negative.
  virtual void GravarFormaRegistro(uint8_t tipoForma, uint8_t tipoValor, const std::string& descricao,
                                   zyl::Currency valor) = 0;
  // The credit step of Save: the supplier credit used, unless the extension answers it.
  virtual void RegistrarCreditoFornecedor() = 0;
  // The order kind's part of the payment (not owned; null for none).
  virtual void SetExtensao(IExtensaoPagamento* extensao) = 0;
  // The credit balance the person holds, which may pay part of it.
  virtual zyl::Currency GetSaldoCredito() const = 0;
  virtual void SetSaldoCredito(zyl::Currency saldo) = 0;
  // The working date of the payment, which its postings take too.
  virtual zyl::TDateTime GetDataMovimento() const = 0;
  virtual void SetDataMovimento(zyl::TDateTime data) = 0;
};

// What an order kind adds to finance's payment: an amount in the total, its own credit step and the steps
// after the payment's Save.
class IExtensaoPagamento {
public:
  virtual ~IExtensaoPagamento() = default;
  // Added to the payment's ValorTotal.
  virtual zyl::Currency ValorAdicional() const = 0;
  // Runs in place of the payment's supplier-credit step; false lets that step run.
  virtual bool RegistrarCreditoFornecedor(IPagamento& pagamento) = 0;
  // Runs at the end of the payment's Save, in its transaction.
  virtual void AposGravar(IPagamento& pagamento) = 0;
};

// One instalment a receivables settlement settled.
struct TParcelaBaixada {
  int32_t IdParcela = 0;
  bool Parcial = false;  // settled in part: an amount stays pending
  zyl::Currency ValorPendente;
};

// A settlement of receivable instalments (TRecBaixa); the cash register chooses what it settles.
class IBaixaDeContaReceber {
public:
  virtual ~IBaixaDeContaReceber() = default;
  // "BAIXA" unless changed.
  virtual std::string GetOrigem() const = 0;
  virtual void SetOrigem(const std::string& origem) = 0;
  virtual void SetCliente(const TCliente& cliente) = 0;
  virtual int32_t GetIdCliente() const = 0;
  virtual int32_t GetIdRegistro() const = 0;
  virtual void SetIdRegistro(int32_t idRegistro) = 0;
  // Writes the settlement and its settled instalments and publishes the settlement event.
  virtual void GravarBaixa() = 0;
  virtual const std::vector<TParcelaBaixada>& GetParcelasBaixadas() const = 0;
};

// A movement of a customer's credit (TRecCreditoMovimento); kind 1 grants credit.
struct TMovimentoCreditoPessoa {
  uint8_t TipoMovimento = 1;
  int32_t IdPessoa = 0;
  zyl::Currency Valor;
  int32_t IdRegistro = 0;
  int32_t IdPedido = 0;
  std::string Descricao;
};

// A receivable instalment as orders read it.
struct TDadosParcelaReceber {
  int32_t IdParcela = 0;
  int32_t IdDocumento = 0;
  int32_t IdTipoDocumento = 0;
  int32_t IdPedido = 0;
  zyl::Currency Valor;
  zyl::Currency ValorPendente;
};

// A bank slip (boleto) of an instalment; situation 1 is cancelled.
struct TDadosBoleto {
  int32_t IdBoleto = 0;
  int32_t IdParcela = 0;
  int32_t IdTipoDocumento = 0;
  uint8_t Situacao = 0;
  zyl::Currency Valor;
};

// The totals of a register entry's payment-form lines by kind. Card lines of any kind but credit count as
// debit.
struct TTotaisFormasRegistro {
  zyl::Currency Dinheiro;
  zyl::Currency Pix;
  zyl::Currency Convenio;
  zyl::Currency Crediario;
  zyl::Currency CartaoCredito;
  zyl::Currency CartaoDebito;
  zyl::Currency ChequePrazo;
  zyl::Currency ChequeVista;
};

struct TServicosFinanceiros {
  // A receipt of that origin kind (1: an order's receipt; 18: the return receipt).
  std::function<std::unique_ptr<IFinanceiro>(uint8_t origem)> CriarRecebimento;
  // An empty order receipt, which the order binds to itself.
  std::function<std::unique_ptr<IRecebimentoPedido>()> CriarRecebimentoPedido;
  // A payment of that origin kind (2: a sales return's refund, 9: a purchase).
  std::function<std::unique_ptr<IPagamento>(uint8_t tipo)> CriarPagamento;
  // A plain receipt, with no order of its own.
  std::function<std::unique_ptr<IRecebimento>()> CriarRecebimentoSimples;
  // A plain financial record, which settles nothing of its own.
  std::function<std::unique_ptr<IFinanceiro>()> CriarFinanceiroSimples;
  // An empty settlement of receivables.
  std::function<std::unique_ptr<IBaixaDeContaReceber>()> CriarBaixaDeContaReceber;
  // Writes a customer credit movement.
  std::function<void(const TMovimentoCreditoPessoa& movimento)> GravarCreditoPessoa;
  // The receivable instalment of that id, or none.
  std::function<std::optional<TDadosParcelaReceber>(int32_t idParcela)> LocalizarParcelaReceber;
  // The company's latest slip of the instalment for the document type that is not cancelled, or none.
  std::function<std::optional<TDadosBoleto>(int32_t empresa, int32_t idParcela, int32_t idTipoDocumento)>
      LocalizarBoletoAtivoDaParcela;
  // Cancels the slip (situation 1).
  std::function<void(const TDadosBoleto& boleto)> CancelarBoleto;
  // Issues and saves a new slip for the instalment and document type.
  std::function<TDadosBoleto(int32_t idParcela, int32_t idTipoDocumento)> GerarBoletoParaParcela;
  // A plan over the condition; the condition outlives the plan.
  std::function<std::unique_ptr<IParcelamento>(const TCondicaoPagto& condicao)> CriarParcelamento;
  std::function<std::unique_ptr<IFornecedor>()> CriarFornecedor;
  // Writes one audit line (TGerAuditoria) with the current user, terminal, version and company.
  std::function<void(const std::string& descricao)> RegistrarAuditoria;
  // An empty payable of that origin kind for the current company.
  std::function<std::unique_ptr<IContaPagar>(uint8_t tipo)> CriarContaPagar;
  // An empty register entry of that kind for the current company.
  std::function<std::unique_ptr<IRegistroFinanceiro>(uint8_t tipo)> CriarRegistroFinanceiro;
  // An empty return receipt (origin kind 18).
  std::function<std::unique_ptr<IRecebimentoDevolucao>()> CriarRecebimentoDevolucao;
  // The totals by kind of the register entry's payment-form lines (company, entry); an entry without lines
  // answers true with every total 0.
  std::function<bool(int32_t empresa, int32_t idRegistro, TTotaisFormasRegistro& totais)> TotaisFormasRegistroPorTipo;
};

// The process's registry, filled at start-up (tests install fakes and put the previous set back).
TServicosFinanceiros& ServicosFinanceiros();

namespace detail {
[[noreturn]] void ServicoFinanceiroAusente(const char* nome);
}

// The registered factory, or ZylException "Serviço financeiro não registrado: <name>".
template <class F>
const F& ServicoFinanceiro(const F& servico, const char* nome) {
  if (!servico) detail::ServicoFinanceiroAusente(nome);
  return servico;
}

// A new order receipt from the registry, bound to the order.
std::unique_ptr<IRecebimentoPedido> NovoRecebimentoPedido(int32_t idPedido);

}  // namespace vexa
