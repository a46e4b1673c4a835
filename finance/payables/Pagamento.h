#pragma once

// A payment: money going out for one financial event (a purchase, a sales return's refund, a supplier
// advance, a payable, ...). Its means are cash from the register or the default cash box, cheques handed
// over, transfers from financial accounts, the supplier's credit, less the change the supplier gave back.
// Saved under the register entry the caller made, it writes payment-form lines, postings, cheque movements
// and supplier-credit movements; nothing is undone here on a failure: the caller's transaction decides.

#include "finance/cash/Cheques.h"
#include "finance/cash/Financeiro.h"
#include "finance/cash/Troco.h"
#include "finance/ledger/TransacoesFinanceiras.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

// Payment origin kinds this library names.
inline constexpr uint8_t kOrigemDevolucaoVenda = 2;
inline constexpr uint8_t kOrigemAdiantamentoFornecedor = 5;

class TPagamento;

// The change a supplier gives back: cash into the register or the default cash box, postings into financial
// accounts, cheques received and an amount left with the supplier as credit.
class TTrocoPagamento : public TTroco {
public:
  // ZylException "Esperado financeiro do tipo pagamento" when the owner is not a payment.
  explicit TTrocoPagamento(TFinanceiro& pagamento);
  ~TTrocoPagamento() override;

  // The cheques received as change; made on first use (a new list reads the session).
  TChequesRecebidos& ChequesRecebidos();

  // "TROCO FORNECEDOR: ", the supplier id in 5 digits, "-" and its name.
  std::string Descricao() const override;
  // Postings, both cash amounts, the credit and the cheques received.
  zyl::Currency ValorTotal() const override;
  void Clear() override;

protected:
  // Positive lines: (1, 1) for the register, (12, 18) for the default cash box.
  void GravarDinheiro() override;
  // Under the payment's entry, origin kind 1 through the register, else 25.
  void GravarCheques() override;
  // Each posting's line (12, 18) and the posting under the entry.
  void GravarLancamentos() override;
  // The line (5, 10) and a supplier-credit movement of kind 1 of +ValorCredito.
  void GravarCredito() override;

private:
  zyl::Currency TotalChequesRecebidos() const;

  TPagamento& pagamento_;
  std::unique_ptr<TChequesRecebidos> chequesRecebidos_;
};

// A financial base and the orders' payment port at once; the shared operations are this class's.
class TPagamento : public TFinanceiro, public IPagamento {
public:
  explicit TPagamento(uint8_t tipoOrigem);
  ~TPagamento() override;
  TPagamento(const TPagamento&) = delete;
  TPagamento& operator=(const TPagamento&) = delete;

  std::string HistoricoFixo;  // replaces the kind's history when set
  zyl::Currency CreditoUtilizado;
  std::string NomeFornecedor;
  int32_t IdFornecedor = 0;
  // The customer refunded by a sales return; postings name it instead of a supplier.
  int32_t IdCliente = 0;
  zyl::Currency DinheiroCaixa;
  zyl::Currency DinheiroRegistradora;
  int32_t IdPagDocumento = 0;
  int32_t IdPagBaixa = 0;
  int32_t IdDevolucao = 0;
  int32_t IdDistrato = 0;
  int32_t IdRepasse = 0;
  int32_t IdTipoDespesa = 0;
  int32_t IdFilial = 0;  // the session company at construction
  int32_t IdPedido = 0;
  TTransacoesFinanceiras Transacoes;
  TTrocoPagamento Troco{*this};

  // The cheques handed over; made on first use.
  TChequesUtilizados& ChequesUtilizados();
  zyl::Currency TotalChequesUtilizados() const;

  // Cheques + both cash amounts + transfers + credit used + the extension's amount - the change.
  zyl::Currency ValorTotal() const override;
  // Valor - ValorTotal, rounded to cents.
  zyl::Currency Saldo() const override;
  // HistoricoFixo, else the kind's text with its number and the supplier's name; empty for other kinds.
  std::string Historico() const override;
  // "PGTO FORNECEDOR: ", the supplier id in 5 digits, "-" and its name.
  std::string HistoricoFornecedor() const;
  // The extension's credit step when it answers it, else the supplier credit used: line (5, 10) and a
  // movement of kind 2.
  void RegistrarCreditoFornecedor() override;
  // Cash, cheques, transfers, the credit step, the change, then the extension's AposGravar.
  bool Save() override;
  // The cash-box cash, transfers, cheques handed over, credit used and the change of the entry IdRegistro
  // (which the caller set); the register's cash is not restored.
  void CarregarDoRegistro();
  // Zeroes the amounts, empties the means and the change.
  void Clear() override;
  // The base fields plus the payment's, the change's amounts included (not its postings or cheques).
  void AssignTo(TPagamento& outro) const;

  // IFinanceiro, reached through either base.
  zyl::Currency GetValor() const override { return Valor; }
  void SetValor(zyl::Currency valor) override { Valor = valor; }
  zyl::Currency GetValorSemFinanceiro() const override { return ValorSemFinanceiro; }
  void SetValorSemFinanceiro(zyl::Currency valor) override { ValorSemFinanceiro = valor; }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  void SetIdRegistro(int32_t idRegistro) override { IdRegistro = idRegistro; }
  int32_t GetIdPeriodo() const override { return IdPeriodo; }
  void SetIdPeriodo(int32_t idPeriodo) override { IdPeriodo = idPeriodo; }
  void Estornar() override { TFinanceiro::Estornar(); }
  void GravarFormaRegistro(uint8_t tipoForma, uint8_t tipoValor, const std::string& descricao,
                           zyl::Currency valor) override {
    TFinanceiro::GravarFormaRegistro(tipoForma, tipoValor, descricao, valor);
  }

  // IPagamento. The person is the supplier, or the customer of a sales return.
  int32_t GetIdPessoa() const override;
  void SetIdPessoa(int32_t idPessoa) override;
  std::string GetNomePessoa() const override { return NomeFornecedor; }
  void SetNomePessoa(const std::string& nome) override { NomeFornecedor = nome; }
  int32_t GetIdPedido() const override { return IdPedido; }
  // Also the sales return's number for kind 2.
  void SetIdPedido(int32_t idPedido) override;
  std::string GetHistorico() const override { return Historico(); }
  void SetHistorico(const std::string& historico) override { HistoricoFixo = historico; }
  void SetExtensao(IExtensaoPagamento* extensao) override { extensao_ = extensao; }
  zyl::Currency GetSaldoCredito() const override { return saldoCredito_; }
  void SetSaldoCredito(zyl::Currency saldo) override { saldoCredito_ = saldo; }
  zyl::TDateTime GetDataMovimento() const override { return DataMovimento; }
  void SetDataMovimento(zyl::TDateTime data) override { DataMovimento = data; }

private:
  void GravarDinheiro();
  void GravarCheques();
  void GravarTransacoes();
  // The links every posting of the payment carries.
  void PrepararLancamento(TTransacaoFinanceira& lancamento) const;

  IExtensaoPagamento* extensao_ = nullptr;
  zyl::Currency saldoCredito_;
  std::unique_ptr<TChequesUtilizados> chequesUtilizados_;

  friend class TTrocoPagamento;
};

}  // namespace vexa
