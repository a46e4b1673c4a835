#pragma once

// A receipt: the means by which an amount came in (cash into the register or the default cash box,
// cheques, cards, store credit, postings, agreement, vouchers, tickets, the customer's credit) and the
// change given back. This build holds them in memory; writing them under a register entry and reading
// them back from one belong to the classes that complete it.

#include "finance/Financeiro.h"
#include "finance/TransacoesFinanceiras.h"

#include <vector>

namespace vexa {

// The change given back by a receipt.
struct TTrocoRecebimento {
  zyl::Currency DinheiroRegistradora;
  zyl::Currency DinheiroCaixa;
  zyl::Currency ValorCredito;  // left as the customer's credit
  TTransacoesFinanceiras Lancamentos;

  zyl::Currency ValorTotal() const;
  void Clear();
};

// Over IRecebimento or IRecebimentoPedido (see TFinanceiroSobre); instances in Recebimento.cpp.
template <class Porta>
class TRecebimentoSobre : public TFinanceiroSobre<Porta> {
public:
  explicit TRecebimentoSobre(uint8_t tipoOrigem);

  zyl::TDateTime DataLancamento;  // the working date at construction
  zyl::Currency ValorCreditoUtilizado;
  zyl::Currency ValorTicket;
  zyl::Currency ValorValeTroco;
  zyl::Currency ValorConvenio;
  zyl::Currency ValorDinheiroRegistradora;
  zyl::Currency ValorDinheiroCaixa;
  int32_t IdPedido = 0;
  uint8_t TipoCredito = 0;  // kind of the customer-credit movements it writes
  TTrocoRecebimento Troco;
  // Set whenever an amount or a means changes.
  bool Modificado = false;

  // Cash, cheques, cards, postings, store credit, agreement, credit used, vouchers, tickets, the amount
  // without financial entry and ValorOutros, less the change.
  zyl::Currency ValorTotal() const override;
  // The origin's long name, " CLIENTE: ", the customer id in 5 digits, "-" and the name.
  std::string Historico() const override;
  std::string HistoricoCliente() const;
  // The line names the receipt's order.
  void FillRegistro(TFormaRegistro& forma) override;
  // Zeroes every amount, empties every means and the change, and zeroes Valor.
  void Clear() override;

  int32_t GetFinalizadoras() const override { return finalizadoras_; }
  void SetFinalizadoras(int32_t finalizadoras) override { finalizadoras_ = finalizadoras; }
  void SetUsaRegistradora(bool usa) override { this->UsaRegistradora = usa; }
  void SetCliente(const TClienteRec& cliente) override { cliente_ = cliente; }
  const TClienteRec& GetCliente() const override { return cliente_; }
  zyl::Currency GetCreditoDisponivel() const override { return creditoDisponivel_; }
  void SetCreditoDisponivel(zyl::Currency credito) override { creditoDisponivel_ = credito; }
  // The register's cash when UsaRegistradora, else the default cash box's.
  zyl::Currency GetValorDinheiro() const override;
  void SetValorDinheiro(zyl::Currency valor) override;
  zyl::Currency GetValorConvenio() const override { return ValorConvenio; }
  void AdicionarCheque(const TChequeRecebido& cheque) override;
  const std::vector<TChequeRecebido>& GetCheques() const override { return cheques_; }
  zyl::Currency GetTotalCheques() const override;
  void AdicionarTransacaoCartao(const TTransacaoCartao& transacao) override;
  const std::vector<TTransacaoCartao>& GetTransacoesCartao() const override { return cartoes_; }
  zyl::Currency GetTotalCartao() const override;
  void AdicionarParcelaCrediario(zyl::Currency valor, zyl::TDateTime vencimento) override;
  const std::vector<TParcelaCrediario>& GetParcelasCrediario() const override { return crediario_; }
  zyl::Currency GetTotalCrediario() const override;
  ITransacoesFinanceiras& GetTransacoes() override { return lancamentos_; }
  // Reading a register entry's payment-form lines comes with the register entries: this build only clears
  // the receipt.
  void CarregarFormasDoRegistro(int32_t idRegistro) override;

private:
  int32_t finalizadoras_ = 0;
  TClienteRec cliente_;
  zyl::Currency creditoDisponivel_;
  std::vector<TChequeRecebido> cheques_;
  std::vector<TTransacaoCartao> cartoes_;
  std::vector<TParcelaCrediario> crediario_;
  TTransacoesFinanceiras lancamentos_;
};

extern template class TRecebimentoSobre<IRecebimento>;
extern template class TRecebimentoSobre<IRecebimentoPedido>;

using TRecebimento = TRecebimentoSobre<IRecebimento>;

}  // namespace vexa
