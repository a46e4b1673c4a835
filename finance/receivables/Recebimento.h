#pragma once

// A receipt: the means by which an amount came in (cash into the register or the default cash box,
// cheques, cards, store credit, postings, agreement, vouchers, tickets, the customer's credit) and the
// change given back. Saved, it writes them all under the register entry the caller made: payment-form lines,
// cheques, card and store-credit receivables, postings and credit movements.

#include "finance/cards/RecebimentosCartao.h"
#include "finance/cash/Cheques.h"
#include "finance/cash/Financeiro.h"
#include "finance/cash/Troco.h"
#include "finance/ledger/TransacoesFinanceiras.h"

#include <vector>

namespace vexa {

// What the change of a receipt reads of it and writes through it.
class IDonoTroco {
public:
  virtual ~IDonoTroco() = default;
  virtual int32_t IdRegistroDoTroco() const = 0;
  virtual int32_t IdPeriodoDoTroco() const = 0;
  virtual int32_t IdPedidoDoTroco() const = 0;
  virtual const TClienteRec& ClienteDoTroco() const = 0;
  virtual uint8_t TipoCreditoDoTroco() const = 0;
  virtual std::string DescricaoOrigemDoTroco() const = 0;
  // The links and origin code the change's postings take.
  virtual int32_t IdRecBaixaDoTroco() const = 0;
  virtual int32_t IdQuitacaoDoTroco() const = 0;
  virtual std::string OrigemDoTroco() const = 0;
  // A line under the receipt's entry, completed as its own lines are.
  virtual void GravarFormaDoTroco(uint8_t tipoForma, uint8_t tipoValor, const std::string& descricao,
                                  zyl::Currency valor) = 0;
};

// The change given back by a receipt; it adds the cheques handed over as change.
class TTrocoRecebimento : public TTroco {
public:
  explicit TTrocoRecebimento(IDonoTroco& recebimento) : recebimento_(recebimento) {}

  // The cheques handed over as change; made on first use (a new list reads the session).
  TChequesUtilizados& ChequesUtilizados();

  // "TROCO CONCEDIDO AO CLIENTE: ", the customer id in 5 digits, "-" and the name.
  std::string Descricao() const override;
  // Postings, both cash amounts, the credit and the cheques handed over.
  zyl::Currency ValorTotal() const override;
  void Clear() override;

protected:
  // Negative lines: (12, 18) for the default cash box, (1, 1) for the register.
  void GravarDinheiro() override;
  // Movement kind 2 under the receipt's entry.
  void GravarCheques() override;
  // Each posting's negative line (12, 18) and the posting under the entry.
  void GravarLancamentos() override;
  // The negative line (5, 11) and a credit movement of +ValorCredito for the customer.
  void GravarCredito() override;

private:
  zyl::Currency TotalChequesUtilizados() const;

  IDonoTroco& recebimento_;
  std::unique_ptr<TChequesUtilizados> chequesUtilizados_;
};

// Over IRecebimento or IRecebimentoPedido (see TFinanceiroSobre); instances in Recebimento.cpp.
template <class Porta>
class TRecebimentoSobre : public TFinanceiroSobre<Porta>, public IDonoTroco {
public:
  explicit TRecebimentoSobre(uint8_t tipoOrigem);
  TRecebimentoSobre(const TRecebimentoSobre&) = delete;
  TRecebimentoSobre& operator=(const TRecebimentoSobre&) = delete;

  zyl::TDateTime DataLancamento;  // the working date at construction
  zyl::Currency ValorCreditoUtilizado;
  zyl::Currency ValorTicket;
  zyl::Currency ValorValeTroco;
  zyl::Currency ValorConvenio;
  zyl::Currency ValorDinheiroRegistradora;
  zyl::Currency ValorDinheiroCaixa;
  int32_t IdFornecedor = 0;  // written on the cash postings
  int32_t IdRecBaixa = 0;    // the settlement, on postings and credit movements
  int32_t IdPedido = 0;
  int32_t IdQuitacao = 0;   // written on postings
  uint8_t TipoCredito = 0;  // kind of the customer-credit movements it writes
  TRecebimentosCartao Cartoes;
  TTrocoRecebimento Troco{*this};
  // Set whenever an amount or a means changes.
  bool Modificado = false;

  // Cash, cheques, cards, postings, store credit, agreement, credit used, vouchers, tickets, the amount
  // without financial entry and ValorOutros, less the change.
  zyl::Currency ValorTotal() const override;
  // The origin's long name, " CLIENTE: ", the customer id in 5 digits, "-" and the name.
  std::string Historico() const override;
  std::string HistoricoCliente() const;
  // The document number of the receivables it writes; empty here.
  virtual std::string DocumentoOrigem() const { return {}; }
  // The movement kind of the cheques it takes in; a receipt that takes cheques defines it.
  virtual uint8_t TipoMovimentoCheque() const { return 0; }
  // The line names the receipt's order.
  void FillRegistro(TFormaRegistro& forma) override;
  // Zeroes every amount, empties every means and the change, and zeroes Valor.
  void Clear() override;
  // Writes every means under IdRegistro and IdPeriodo, which the caller set: cash, cheques, cards, store
  // credit, agreement, vouchers, tickets, the amount without financial entry, postings, credit used, then the
  // change. Nothing is undone here on a failure: the caller's transaction decides.
  bool Save() override;
  // Clears the receipt, then takes the means of the entry's payment-form lines.
  void CarregarFormasDoRegistro(int32_t idRegistro) override;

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
  void SetValorConvenio(zyl::Currency valor) override {
    ValorConvenio = valor;
    Modificado = true;
  }
  void AdicionarCheque(const TChequeRecebido& cheque) override;
  const std::vector<TChequeRecebido>& GetCheques() const override { return cheques_; }
  zyl::Currency GetTotalCheques() const override;
  void AdicionarTransacaoCartao(const TTransacaoCartao& transacao) override;
  const std::vector<TTransacaoCartao>& GetTransacoesCartao() const override { return Cartoes.Itens(); }
  zyl::Currency GetTotalCartao() const override;
  void AdicionarParcelaCrediario(zyl::Currency valor, zyl::TDateTime vencimento) override;
  const std::vector<TParcelaCrediario>& GetParcelasCrediario() const override { return crediario_; }
  zyl::Currency GetTotalCrediario() const override;
  ITransacoesFinanceiras& GetTransacoes() override { return Lancamentos; }

  // IDonoTroco
  int32_t IdRegistroDoTroco() const override { return this->IdRegistro; }
  int32_t IdPeriodoDoTroco() const override { return this->IdPeriodo; }
  int32_t IdPedidoDoTroco() const override { return IdPedido; }
  const TClienteRec& ClienteDoTroco() const override { return cliente_; }
  uint8_t TipoCreditoDoTroco() const override { return TipoCredito; }
  std::string DescricaoOrigemDoTroco() const override { return this->DescricaoOrigem(); }
  int32_t IdRecBaixaDoTroco() const override { return IdRecBaixa; }
  int32_t IdQuitacaoDoTroco() const override { return IdQuitacao; }
  std::string OrigemDoTroco() const override { return CodigoTipoOrigem(this->TipoOrigem); }
  void GravarFormaDoTroco(uint8_t tipoForma, uint8_t tipoValor, const std::string& descricao,
                          zyl::Currency valor) override {
    this->GravarFormaRegistro(tipoForma, tipoValor, descricao, valor);
  }

  TTransacoesFinanceiras Lancamentos;

protected:
  // The cash-box line and its posting (net of the cash-box change).
  virtual void RegistrarDinheiro();
  // Adjust the cash-box postings before they are saved; nothing here.
  virtual void PrepararLancamentoEntrada(TTransacaoFinanceira& lancamento) { (void)lancamento; }
  virtual void PrepararLancamentoSaida(TTransacaoFinanceira& lancamento) { (void)lancamento; }
  // Copies every amount, means and the change of another receipt.
  void AssignRecebimento(const TRecebimentoSobre& outro);

private:
  void GravarCheques();
  void GravarCrediario();
  void GravarLancamentos();
  void GravarCreditoUtilizado();

  int32_t finalizadoras_ = 0;
  TClienteRec cliente_;
  zyl::Currency creditoDisponivel_;
  std::vector<TChequeRecebido> cheques_;
  std::vector<TParcelaCrediario> crediario_;
};

extern template class TRecebimentoSobre<IRecebimento>;
extern template class TRecebimentoSobre<IRecebimentoPedido>;

using TRecebimento = TRecebimentoSobre<IRecebimento>;

}  // namespace vexa
