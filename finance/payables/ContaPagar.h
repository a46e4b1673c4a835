#pragma once

// A payable (TPagDocumento): what the company owes a supplier, split into instalments (TPagParcela). What is
// paid at once (Pago) becomes a paid instalment 0 and, unless a purchase or an expense posting made the
// document, a register entry and a payment of its own. Saving also posts the amounts on an employee's file
// and writes the document's cost-centre and fixed-asset shares. Nothing is undone here on a failure: the
// caller's transaction rolls back what was written.

#include "finance/ledger/LancamentoCentroCusto.h"
#include "foundation/data/ActiveCollection.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"
#include "orders/ServicosFinanceiros.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vexa {

class TContaPagar;
class TFornecedor;
class TPagamento;
class TParcelasAPagar;
class TTipoDeDespesa;
class TTransacaoFinanceira;

// Every failure of a payable's save.
ZYL_DECLARE_EXCEPTION(EErroContaPagar, zyl::ZylException);

// Origin kinds of a payable (its Origem column holds the code).
inline constexpr int8_t kContaPagarIndefinida = 0;   // "---"
inline constexpr int8_t kContaPagarPagamento = 1;    // "PAG"
inline constexpr int8_t kContaPagarNotaEntrada = 2;  // "NFN"
inline constexpr int8_t kContaPagarRequisicao = 3;   // "REQ"
inline constexpr int8_t kContaPagarRegistro = 4;     // "REG"
inline constexpr int8_t kContaPagarCompra = 5;       // "COM"
inline constexpr int8_t kContaPagarColaborador = 6;  // "COL"
inline constexpr int8_t kContaPagarLancamento = 7;   // "CTA"
inline constexpr int8_t kContaPagarImportacao = 8;   // "IMP"

// The code of the kind; "---" outside the table.
std::string CodigoOrigemContaPagar(int8_t tipo);
// The kind of the code, case ignored; -1 for a code outside the table.
int8_t TipoOrigemContaPagar(std::string_view codigo);

// One instalment of a payable; number 0 is what was paid at once.
class TParcelaAPagar : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t Empresa = 0;  // the session company
  int32_t IdParcela = 0;
  int32_t IdDocumento = 0;
  int32_t Parcela = 0;
  zyl::TDateTime Emissao;  // the document's, read only
  zyl::TDateTime Vencimento;
  zyl::Currency Valor;
  zyl::Currency ValorBaixado;
  zyl::Currency ValorPendente;  // kept by the database
  zyl::Currency JurosAcumulado;
  int32_t IdFornecedor = 0;  // the document's
  int32_t IdRequisicao = 0;  // the document's, read only
  int32_t QtdeParcela = 0;   // the document's, read only
  int32_t IdCtaLancamento = 0;
  int32_t IdColLancamento = 0;
  bool Cancelado = false;
  // Set by the caller: GravarParcelasCanceladas cancels what is still open.
  bool CancelarPendente = false;
  // The list holding it; null outside a list.
  TParcelasAPagar* Lista = nullptr;

  static std::unique_ptr<TParcelaAPagar> CreateCopia(const TParcelaAPagar& outra);

  zyl::Currency ValorAtual() const { return ValorPendente + JurosAcumulado; }

  void Initialize() override;
  // The session company's instalment with its document's supplier, requisition, count and issue; nothing
  // happens when there is none.
  void Load(int64_t idParcela) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // "002", and "/005" after it with the list's count when in a list.
  std::string ToString() const override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TPagParcela"; }
  void AssignTo(zyl::TActiveRecord& target) const override;
};

// The instalments of one document.
class TParcelasAPagar : public zyl::TActiveCollectionOf<TParcelaAPagar> {
public:
  using TActiveCollectionOf::TActiveCollectionOf;

  static std::unique_ptr<TParcelasAPagar> Create(TContaPagar* documento);

  TContaPagar* Documento = nullptr;

  // Appends it: the list owns it, it takes the document's supplier and the document counts it.
  int Adicionar(std::unique_ptr<TParcelaAPagar> parcela);
  // Empties the list, then the session company's instalments of the document numbered above 0, in order.
  void Carregar(int32_t idDocumento);
  TParcelaAPagar& GetParcela(int indice) const { return GetItem(indice); }
  // Empties the other list and adds a copy of each instalment to it.
  void CopiarPara(TParcelasAPagar& outra) const;
};

class TContaPagar : public zyl::TActiveRecord, public IContaPagar {
public:
  TContaPagar(zyl::TCreateKey key, int8_t origem);
  ~TContaPagar() override;

  int32_t Empresa = 0;  // the session company
  int32_t IdDocumento = 0;
  int32_t IdTipo = 0;    // parameter 46 at construction
  int32_t IdFilial = 0;  // the session company
  std::string Documento;
  int8_t Origem;
  zyl::TDateTime Emissao;        // the working date at construction
  zyl::TDateTime DataMovimento;  // the working date at construction
  zyl::Currency Valor;
  zyl::Currency Pago;
  zyl::Currency APagar;
  zyl::Currency ValorDaNota;
  zyl::Currency Desconto;
  zyl::Currency Acrescimo;
  int32_t QtdeParcela = 1;  // follows the instalments added
  std::string Complemento;
  std::string Observacao;
  int32_t IdFornecedor = 0;
  int32_t IdColaborador = 0;  // the employee whose file the document is posted on (0: none)
  int32_t IdPeriodo = 0;
  int32_t IdRegistro = 0;
  int32_t IdRequisicao = 0;
  int32_t IdPedido = 0;
  int32_t IdCtaLancamento = 0;  // the ledger posting that made it
  int32_t IdColLancamento = 0;  // the employee posting that made it
  // The next save inserts.
  bool Novo = true;

  // The expense payable of a ledger posting with a supplier (origin kind 7, numbered with the posting's id in 6
  // digits, paid in full), loaded by its PagDocumento or new, filled and saved; its id.
  static int32_t GravarDespesaDoLancamento(const TTransacaoFinanceira& lancamento);

  void Initialize() override;
  // Empties the instalments, the supplier, the payment and the header; Novo again.
  void Limpar();
  // Nothing for the id held; else the company's row with its shares, instalments and payment, or
  // ERecordNotFound "Conta a Pagar não encontrada (IdDocumento: <id>)!!!".
  void Load(int64_t idDocumento) override;
  // After Limpar, the document the employee posting made, when there is one; persisted and not new either way.
  void CarregarPorLancamentoColaborador(int32_t idColLancamento);
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // New or persisted: the old payment, entry, shares and employee postings go, then the entry, header,
  // instalments, payment, shares and employee postings are written; any failure is EErroContaPagar
  // "Não foi possível gravar a Conta a Pagar!!! " CR LF and its message. Then, unless the document came from an
  // incoming invoice, a negative supplier credit balance raises EErroContaPagar.
  bool Save() override;
  // Every instalment marked CancelarPendente with something still open is cancelled and owes nothing.
  void GravarParcelasCanceladas() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TPagDocumento"; }
  // The header and a copy of each instalment.
  void AssignTo(zyl::TActiveRecord& target) const override;

  int32_t IdTipoDespesa() const { return idTipoDespesa_; }
  // Reloads the expense type when it was read.
  void SetIdTipoDespesa(int32_t id);
  // The search text: ids, number, text, issue date and the supplier, cut to 200 characters.
  std::string Completa();

  // The supplier of IdFornecedor, read again whenever the id changed.
  TFornecedor& GetFornecedor();
  TTipoDeDespesa& GetTipoDeDespesa();
  TParcelasAPagar& GetParcelas() { return *parcelas_; }
  // The payment of what is paid at once (origin kind 7): its means are the caller's.
  TPagamento& GetPagamento() { return *pagamento_; }
  TLancamentosCentroCusto& GetRateioCentroCusto();
  TLancamentosCentroCusto& GetRateioPatrimonio();

  // IContaPagar
  uint8_t GetTipo() const override { return static_cast<uint8_t>(Origem); }
  zyl::Currency GetValor() const override { return Valor; }
  void SetValor(zyl::Currency valor) override { Valor = valor; }
  int32_t GetIdPeriodo() const override { return IdPeriodo; }
  void SetIdPeriodo(int32_t idPeriodo) override { IdPeriodo = idPeriodo; }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  void SetIdRegistro(int32_t idRegistro) override { IdRegistro = idRegistro; }
  std::unique_ptr<IContaPagar> Copiar() const override;

private:
  // A purchase's or a posting's document pays nothing of its own: its entry, if any, is the caller's.
  bool TemRegistroProprio() const;
  void Gravar();
  void DesfazerAnterior();
  void GravarRegistro();
  void GravarCabecalho();
  zyl::TValoresSql Colunas();
  void GravarParcelaZero();
  void GravarParcelas();
  void GravarPagamento();
  void GravarRateios();
  void GravarLancamentosColaborador();
  void CarregarDoDataSet(zyl::IDataSet& dataSet);

  int32_t idTipoDespesa_ = 0;
  int32_t idRegistroGravado_ = 0;  // the entry the stored row names
  std::unique_ptr<TParcelasAPagar> parcelas_;
  std::unique_ptr<TPagamento> pagamento_;
  std::unique_ptr<TFornecedor> fornecedor_;
  std::unique_ptr<TTipoDeDespesa> tipoDespesa_;
  std::unique_ptr<TLancamentosCentroCusto> rateioCentroCusto_;
  std::unique_ptr<TLancamentosCentroCusto> rateioPatrimonio_;
};

}  // namespace vexa
