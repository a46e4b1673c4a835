#pragma once

// A ledger posting (TCtaLancamento): money moved on a financial account, with the side records that follow
// it kept in step on save: a transfer's counterpart row, the expense payable, the customer-credit movement,
// the employee posting, the cheques it moved and its cost-centre shares. Deleting it takes them all along.

#include "finance/cash/Cheques.h"
#include "finance/ledger/ContaFinanceira.h"
#include "finance/ledger/LancamentoCentroCusto.h"
#include "finance/ledger/OperacaoFinanceira.h"
#include "finance/pix/TransacaoPix.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vexa {

// Origin codes of postings the finance code names.
inline constexpr char kOrigemLancamentoConta[] = "CTA";
inline constexpr char kOrigemLancamentoDeposito[] = "DEP";
inline constexpr char kOrigemLancamentoColaborador[] = "COL";
inline constexpr char kOrigemLancamentoRegistradora[] = "REG";

// A cheque with the movement a posting made of it.
class TChequeDoLancamento : public TCheque {
public:
  using TCheque::TCheque;
  int32_t IdMovimento = 0;
};

// The cheques a posting moved.
class TChequesDoLancamento : public TCheques {
public:
  using TCheques::TCheques;

  int32_t IdLancamento = 0;
  uint8_t IdMovimentoTipo = 0;
  int32_t IdConta = 0;
  int32_t IdDeposito = 0;
  std::string Historico;

  // The cheques of the posting's movements, each with its movement.
  void Carregar(int32_t idLancamento);
  // One movement of IdMovimentoTipo per cheque with the account, posting, deposit and history.
  void GravarMovimentos();
  // The posting's movements; nothing for a posting without id.
  void ExcluirMovimentos();
  // False when a cheque the posting moved has moved again since; with gerarExcecao that raises ZylException
  // "Não foi possível realizar a operação !!!" with the cheque's data.
  bool VerificarMovimentacao(bool gerarExcecao);
};

class TTransacaoFinanceira;

// The side records whose classes live with payables, customer credit and employee postings. A step that
// needs one that is not registered raises ZylException naming it, so nothing is dropped unnoticed.
struct TEscritasLancamento {
  // A customer-credit movement of the posting: kind 6 credit or 7 debit, signed amount and description.
  std::function<void(const TTransacaoFinanceira& lancamento, uint8_t tipoMovimento, zyl::Currency valor,
                     const std::string& descricao)>
      CreditoCliente;
  // The payable document of an expense posting; returns the document's id.
  std::function<int32_t(const TTransacaoFinanceira& lancamento)> DespesaFornecedor;
  // The employee posting of a posting with an employee.
  std::function<void(const TTransacaoFinanceira& lancamento)> LancamentoColaborador;
};

// The process's registry (tests install fakes and put the previous set back).
TEscritasLancamento& EscritasLancamento();

// Accounts and operations already read while loading a list, shared by its postings.
struct TCacheLancamentos {
  std::map<int32_t, std::shared_ptr<TContaFinanceira>> Contas;
  std::map<int32_t, std::shared_ptr<TOperacaoFinanceira>> Operacoes;
};

class TTransacaoFinanceira : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;
  ~TTransacaoFinanceira() override;

  int32_t Empresa = 0;   // the session company at construction
  int32_t IdFilial = 0;  // the session company at construction
  int32_t IdLancamento = 0;
  char Tipo = 'C';
  zyl::TDateTime Data;  // the working date at construction
  zyl::TDateTime Vcto;
  zyl::TDateTime Conciliacao;
  std::string Origem;
  int32_t IdOrigem = 0;
  int32_t IdPeriodo = 0;
  int32_t IdRegistro = 0;
  int32_t IdCheque = 0;
  int32_t IdDeposito = 0;
  int32_t IdTransferencia = 0;
  int32_t PagDocumento = 0;
  int32_t IdPagBaixa = 0;
  int32_t IdRecBaixa = 0;
  int32_t IdQuitacao = 0;
  int32_t IdRecibo = 0;
  int32_t IdColLancamento = 0;
  std::string Usuario;  // the session user's login at construction

  // The posting of that id, or null on any failure.
  static std::unique_ptr<TTransacaoFinanceira> LocalizarPorId(int32_t idLancamento);
  // A copy: fields, account, operation, PIX transaction, cheques and shares, with the source's state.
  static std::unique_ptr<TTransacaoFinanceira> CreateCopia(const TTransacaoFinanceira& outra);

  int32_t IdConta() const { return idConta_; }
  int32_t IdConta2() const { return idConta2_; }
  int32_t IdOperacao() const { return idOperacao_; }
  int32_t IdTipoDespesa() const { return idTipoDespesa_; }
  int32_t IdFornecedor() const { return idFornecedor_; }
  int32_t IdCliente() const { return idCliente_; }
  int32_t IdColaborador() const { return idColaborador_; }
  zyl::Currency Valor() const { return valor_; }
  zyl::Currency Dinheiro() const { return dinheiro_; }
  zyl::Currency Cheque() const { return cheque_; }
  const std::string& Complemento() const { return complemento_; }
  bool EhPix() const { return ehPix_; }
  // The PIX transaction's id; empty when the posting has none.
  std::string IdTransacaoPix() const { return transacaoPix_ ? transacaoPix_->Id : std::string(); }

  // Each loads its record; the same id does nothing. 0 leaves none.
  void SetIdConta(int32_t idConta);
  void SetIdConta2(int32_t idConta);
  // Also sets Tipo to the operation's letter ("C" for "C", else "D").
  void SetIdOperacao(int32_t idOperacao);
  void SetIdTipoDespesa(int32_t id) { idTipoDespesa_ = id; }
  void SetIdFornecedor(int32_t id) { idFornecedor_ = id; }
  void SetIdCliente(int32_t id) { idCliente_ = id; }
  void SetIdColaborador(int32_t id) { idColaborador_ = id; }
  // Keeps Cheque; Dinheiro becomes the rest.
  void SetValor(zyl::Currency valor);
  void SetDinheiro(zyl::Currency dinheiro);
  void SetCheque(zyl::Currency cheque);
  // Stored upper-cased.
  void SetComplemento(const std::string& complemento);
  // Takes the transaction: Valor and the account become its own and the posting is a PIX one. Null does
  // nothing.
  void SetTransacaoPix(std::unique_ptr<TTransacaoPix> transacao);

  // The records behind the ids; null when there is none.
  const TContaFinanceira* Conta() const { return conta_.get(); }
  const TContaFinanceira* Conta2() const { return conta2_.get(); }
  const TOperacaoFinanceira* Operacao() const { return operacao_.get(); }
  TTransacaoPix* TransacaoPix() const { return transacaoPix_.get(); }
  // A PIX given by its fields has no row yet: it is stored first, so the lines that name it can.
  void GravarTransacaoPixNova();
  // Created on first use; a loaded posting reads its own then.
  TChequesDoLancamento& Cheques();
  // Kind 1 fixed assets, 0 cost centres; created (and for a loaded posting read) on first use.
  TLancamentosCentroCusto& CentrosCusto(uint8_t tipoLancamento);

  void Initialize() override;
  // Zeroes account, operation, id, settlement, amounts, dates, cheque and text.
  virtual void Limpar();
  // 0 does nothing; else the company's row, or ERecordNotFound "Lançamento %d não encontrado.".
  void Load(int64_t idLancamento) override;
  // After Limpar, the first posting made from that employee posting, when there is one.
  void CarregarPorColLancamento(int32_t idColLancamento);
  // A transfer's counterpart loads its source posting instead.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The same, taking accounts and operations from the cache and adding those it reads.
  void CarregarDoDataSet(zyl::IDataSet& dataSet, TCacheLancamentos& cache);
  // New or loaded: the row and its side records; marked for deletion: all of them go. A cheque the posting
  // moved that moved again blocks both.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCtaLancamento"; }
  // "PIX <account>" for a PIX posting, else "Recebimento"/"Pagamento" " com Conta Financeira".
  std::string ToString() const override;
  // The supplier's, else the customer's name; empty without either.
  std::string NomePessoa() const;
  // The grid's columns, and InstancePtr when the dataset has it.
  void SaveToDataSet(zyl::IDataSet& dataSet) const override;
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  uint8_t TipoOperacao() const { return operacao_ ? operacao_->TipoOperacao : 0; }
  char LetraOperacao() const;
  bool EhTransferencia() const;
  void AjustarDatas();
  // The columns both rows of a posting write, with the accounts and the side given.
  zyl::TValoresSql ColunasMovimento(int32_t conta, int32_t conta2, char tipo);
  // An UPDATE of those columns on the company's posting of that id.
  void Atualizar(const zyl::TValoresSql& valores, int32_t idLancamento);
  void GravarLinha();
  // Inserts the new row under the company's largest id plus one, taken by the insert itself.
  void InserirComMaiorMaisUm(const zyl::TValoresSql& valores);
  void GravarContrapartida();
  void GravarDespesa();
  void GravarCentrosCusto();
  void GravarCreditoCliente();
  void GravarColaborador();
  void GravarCheques();
  void Excluir();
  void ExcluirDespesa();
  void ExcluirColaborador();
  void ExcluirOnde(const char* sql);

  int32_t idConta_ = 0;
  int32_t idConta2_ = 0;
  int32_t idOperacao_ = 0;
  int32_t idTipoDespesa_ = 0;
  int32_t idFornecedor_ = 0;
  int32_t idCliente_ = 0;
  int32_t idColaborador_ = 0;
  zyl::Currency valor_;
  zyl::Currency dinheiro_;
  zyl::Currency cheque_;
  std::string complemento_;
  bool ehPix_ = false;
  std::shared_ptr<TContaFinanceira> conta_;
  std::shared_ptr<TContaFinanceira> conta2_;
  std::shared_ptr<TOperacaoFinanceira> operacao_;
  std::unique_ptr<TTransacaoPix> transacaoPix_;
  std::unique_ptr<TChequesDoLancamento> cheques_;
  std::unique_ptr<TLancamentosCentroCusto> centros_[2];
  TCacheLancamentos* cache_ = nullptr;
};

}  // namespace vexa
