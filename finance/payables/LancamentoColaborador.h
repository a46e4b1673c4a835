#pragma once

// An employee posting (TColLancamento): what the company owes or advances to an employee (a supplier flagged
// Colaborador), posted on the employee's file by a payable, a ledger posting, the payroll or by hand. One
// entered by hand (origin "COL") keeps its own ledger posting and, when it is a debit through an account, its
// own payable paid in full.

#include "finance/ledger/LancamentoCentroCusto.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Dates.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vexa {

class TFornecedor;
class TOperacaoFinanceira;
class TTransacaoFinanceira;

// Origins of an employee posting (its ORIGEM column holds the code).
inline constexpr int8_t kLancamentoColaboradorManual = 0;  // "COL"
inline constexpr int8_t kLancamentoColaboradorPagar = 1;   // "PAG"
inline constexpr int8_t kLancamentoColaboradorFolha = 2;   // "FOL"
inline constexpr int8_t kLancamentoColaboradorConta = 3;   // "CTA"

// The code of the origin; empty outside the table.
std::string CodigoOrigemLancamentoColaborador(int8_t origem);
// The origin of the code; -1 for a code outside the table.
int8_t OrigemLancamentoColaborador(std::string_view codigo);

class TLancamentoColaborador : public zyl::TActiveRecord {
public:
  explicit TLancamentoColaborador(zyl::TCreateKey key);
  ~TLancamentoColaborador() override;

  int32_t IdLancamento = 0;
  int32_t Empresa = 0;  // the session company
  int32_t IdAgrupador = 0;
  int32_t IdFilial = 0;  // the session company at construction
  int32_t IdFolha = 0;
  int32_t IdEvento = 0;
  int32_t TipoEvento = 0;
  int32_t IdCtaLancamento = 0;
  int32_t IdPagDocumento = 0;
  char Tipo = 'D';  // 'C' or 'D'
  zyl::TDateTime Data;
  zyl::TDateTime DataCredito;
  int8_t Origem = kLancamentoColaboradorManual;
  zyl::Currency Valor;
  zyl::TMonthYear Competencia;
  std::string Complemento;  // written cut to 60 characters
  std::string Observacao;   // Complemento is written when it is empty
  int32_t IdRecibo = 0;
  std::string Usuario;  // the session user's name, written on insert

  // The employee posting of a ledger posting with an employee (origin "CTA"): the one it made, or a new one,
  // filled from it and saved.
  static void GravarDoLancamentoConta(const TTransacaoFinanceira& lancamento);

  int32_t IdFornecedor() const { return idFornecedor_; }
  int32_t IdOperacao() const { return idOperacao_; }
  int32_t IdDespesaTipo() const { return idDespesaTipo_; }
  // Each reloads its record when it was read.
  void SetIdFornecedor(int32_t id);
  void SetIdOperacao(int32_t id);
  void SetIdDespesaTipo(int32_t id) { idDespesaTipo_ = id; }
  // A non-zero id is set and the posting made by it is loaded.
  void SetIdCtaLancamento(int32_t id);

  // The employee, read on first use.
  TFornecedor& GetFornecedor();
  // The financial operation, read on first use; null without one.
  const TOperacaoFinanceira* GetOperacao();
  // The ledger posting: after a load the one this posting made, else the one of IdCtaLancamento; created
  // (empty) on first use.
  TTransacaoFinanceira& GetLancamento();
  TLancamentosCentroCusto& GetRateioCentroCusto();
  TLancamentosCentroCusto& GetRateioPatrimonio();

  // Nothing for 0 or the id held; else the session company's row, or ZylException "Lançamento não encontrado !!!".
  void Load(int64_t idLancamento) override;
  // The posting made by that ledger posting, when there is one; it then saves as an update.
  void CarregarPorLancamentoCta(int32_t idCtaLancamento);
  // Every column but IDCONTA, EMPRESA and USUARIO.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // No validation. The old shares go, the row is written, then for origin "COL" its ledger posting and its
  // payable are kept in step, then the shares are written.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TColLancamento"; }

private:
  void GravarLinha();
  void GravarLancamentoConta();
  void GravarContaPagar();
  void GravarRateios();

  int32_t idFornecedor_ = 0;
  int32_t idOperacao_ = 0;
  int32_t idDespesaTipo_ = 0;
  bool carregado_ = false;  // read from its row: its ledger posting is the one it made
  std::unique_ptr<TFornecedor> fornecedor_;
  std::unique_ptr<TOperacaoFinanceira> operacao_;
  std::unique_ptr<TTransacaoFinanceira> lancamento_;
  std::unique_ptr<TLancamentosCentroCusto> rateioCentroCusto_;
  std::unique_ptr<TLancamentosCentroCusto> rateioPatrimonio_;
};

}  // namespace vexa
