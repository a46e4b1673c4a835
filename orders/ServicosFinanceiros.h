#pragma once

// What orders call of finance, which is built above them: receipts and payments, instalment plans and
// suppliers as interfaces, and a registry of factories that finance fills at start-up. Asking for a
// service nobody registered fails naming it.

#include "catalog/Destinatario.h"
#include "catalog/Pessoa.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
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

// A cheque received by a receipt.
struct TChequeRecebido {
  zyl::TDateTime Vencimento;
  char Situacao = 'V';  // 'V' at sight, 'P' post-dated
  zyl::Currency Valor;
  bool Terceiro = false;        // a cheque of another person
  bool LancadoNaVenda = false;  // entered by a sale
  TClienteRec Titular;
  std::string TitularTelefone;

  // Sets the due date: 'P' when due after today (the clock's), else 'V'.
  void SetVencimento(zyl::TDateTime vencimento);
  // The customer as holder: name, document and phone.
  void DefinirTitularCliente(const TCliente& cliente);
};

// A card transaction of a receipt; one made from an amount carries the brand "other brands" and no acquirer.
struct TTransacaoCartao {
  uint8_t ModoCaptura = 0;
  zyl::Currency Valor;
  int QtdeParcela = 1;
  bool Informada = false;  // entered already, as one read back from the database

  static TTransacaoCartao CreateComValor(uint8_t modoCaptura, zyl::Currency valor);
  // At least 1.
  void SetQtdeParcela(int quantidade);
};

// A receivable instalment of a store-credit sale.
struct TParcelaCrediario {
  int Numero = 0;  // 1, 2, ... in the order added
  zyl::Currency Valor;
  zyl::TDateTime Vencimento;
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
  // A payment of that kind.
  std::function<std::unique_ptr<IFinanceiro>(uint8_t tipo)> CriarPagamento;
  // A plan over the condition; the condition outlives the plan.
  std::function<std::unique_ptr<IParcelamento>(const TCondicaoPagto& condicao)> CriarParcelamento;
  std::function<std::unique_ptr<IFornecedor>()> CriarFornecedor;
  // Writes one audit line (TGerAuditoria) with the current user, terminal, version and company.
  std::function<void(const std::string& descricao)> RegistrarAuditoria;
  // The totals by kind of the register entry's payment-form lines (company, entry); false, with every total
  // 0, when the entry has no lines.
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
