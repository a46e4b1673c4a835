#pragma once

// What orders call of finance, which is built above them: receipts and payments, instalment plans and
// suppliers as interfaces, and a registry of factories that finance fills at start-up. Asking for a
// service nobody registered fails naming it.

#include "catalog/Destinatario.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexa {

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

struct TServicosFinanceiros {
  // A receipt of that origin kind (1: an order's receipt; 18: the return receipt).
  std::function<std::unique_ptr<IFinanceiro>(uint8_t origem)> CriarRecebimento;
  // A payment of that kind.
  std::function<std::unique_ptr<IFinanceiro>(uint8_t tipo)> CriarPagamento;
  // A plan over the condition; the condition outlives the plan.
  std::function<std::unique_ptr<IParcelamento>(const TCondicaoPagto& condicao)> CriarParcelamento;
  std::function<std::unique_ptr<IFornecedor>()> CriarFornecedor;
  // Writes one audit line (TGerAuditoria) with the current user, terminal, version and company.
  std::function<void(const std::string& descricao)> RegistrarAuditoria;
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

}  // namespace vexa
