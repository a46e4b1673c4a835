#pragma once

// A settlement of receivables (TRecBaixa): which instalments were paid at one moment, how much of each, with
// which interest, fine and discount, and the money that came in. Written, it makes its register entry, its
// settled rows (TRecBaixaParcela, which the instalments follow in the database), the receipt's movements,
// spreads its discounts over the sale and announces itself to the commissions. Cancelled, its rows stay
// marked invalid. Everything runs inside the caller's transaction.

#include "finance/cash/RegistroFinanceiro.h"
#include "finance/receivables/ParcelaReceber.h"
#include "finance/receivables/RecebimentoBaixa.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "orders/ServicosFinanceiros.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TCliente;
class TBaixaDeContaReceber;

inline constexpr const char* kOrigemBaixa = "BAIXA";
inline constexpr const char* kOrigemBaixaConciliacaoCartao = "BAIXA CONCILIACAO CARTAO";

// An instalment with its row in one settlement. The settlement fields carry their columns' names and hide
// the instalment's fields of the same names; TParcelaReceber::ValorBaixado and the like name the
// instalment's own.
class TBaixaDeParcela : public TParcelaReceber {
public:
  using TParcelaReceber::TParcelaReceber;

  int32_t IdBaixa = 0;
  zyl::TDateTime Data;
  zyl::Currency ValorBaixado;  // settled by this settlement
  zyl::Currency ValorRecebido;
  zyl::Currency Juros;
  zyl::Currency Multa;
  zyl::Currency Desconto;
  zyl::Currency JurosAcumulado;
  zyl::Currency DespesaCobranca;
  zyl::Currency OrigemPendente;  // pending before the settlement
  zyl::Currency OrigemJuros;
  zyl::Currency OrigemMulta;
  zyl::Currency OrigemDesconto;
  double QtdIndice = 0;
  double PrecoCotacao = 0;
  zyl::Currency SaldoIndexado;  // not stored: what an index-linked instalment still owes after this one
  bool Selecionada = false;     // not stored: takes part in the settlement

  // Told after a settlement field changed (the settlement recomputes its totals).
  std::function<void(TBaixaDeParcela&)> OnAlterada;

  // The instalment as it stands, ready to be settled: interest, fine and pending amount as the origin
  // values, today's quotation as the settled one.
  static std::unique_ptr<TBaixaDeParcela> CreateDaParcela(const TParcelaReceber& parcela);
  // The instalment with its row of that settlement (0: its latest), or null when either is missing.
  static std::unique_ptr<TBaixaDeParcela> LocalizarPorId(int32_t idParcela, int32_t idBaixa = 0);

  // The instalment, then its row of the settlement IdBaixa names (its latest row while IdBaixa is 0); none
  // raises ERecordNotFound "Dados para título baixado de código igual a <id> não encontrado".
  void Carregar(int32_t idParcela) override;
  // Index units of the settled amount at the settled quotation (0 without one).
  double CalcularQtdIndice() const;
  // For an index-linked instalment, the settled amount in reference prices, with SaldoIndexado set to what
  // stays pending; a remainder under 0.50 is settled too. 0 for any other instalment.
  zyl::Currency ValorBaixadoIndexado();
  void Alterada() {
    if (OnAlterada) OnAlterada(*this);
  }
  void AssignTo(zyl::TActiveRecord& target) const override;
};

// The settled instalments, owned, in order. Clearing releases their locks through the session's locker.
class TParcelasBaixadas {
public:
  TParcelasBaixadas() = default;
  ~TParcelasBaixadas();
  TParcelasBaixadas(const TParcelasBaixadas&) = delete;
  TParcelasBaixadas& operator=(const TParcelasBaixadas&) = delete;

  int Count() const { return static_cast<int>(itens_.size()); }
  TBaixaDeParcela& GetParcela(int indice) const { return *itens_.at(static_cast<size_t>(indice)); }
  void Adicionar(std::unique_ptr<TBaixaDeParcela> parcela) { itens_.push_back(std::move(parcela)); }
  void Clear();
  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }

private:
  std::vector<std::unique_ptr<TBaixaDeParcela>> itens_;
};

// The totals over the selected, valid instalments.
struct TTotaisDaBaixa {
  int32_t Quantidade = 0;
  zyl::Currency ValorRecebido;
  zyl::Currency Desconto;
  zyl::Currency ValorBaixado;
  zyl::Currency SaldoIndexado;
  zyl::Currency JurosAcumulado;
  zyl::Currency Multa;
  zyl::Currency Juros;
  zyl::Currency ValorPendente;
  zyl::Currency OrigemDesconto;
  zyl::Currency OrigemJuros;
  zyl::Currency OrigemMulta;
  zyl::Currency PendenteAVencer;
  zyl::Currency PendenteVencido;
};

// Receivables were settled; carries the settlement (not owned) and its id for the commissions.
class TBaixaDeContaReceber : public zyl::TActiveRecord, public IBaixaDeContaReceber {
public:
  explicit TBaixaDeContaReceber(zyl::TCreateKey key);
  // Frees what it owns, then a blank line in the log.
  ~TBaixaDeContaReceber() override;

  int32_t IdBaixa = 0;  // the company's MAX + 1 at the first write
  int32_t Empresa = 0;
  int32_t IdRegistro = 0;
  int32_t IdTipoDocumento = 0;
  int32_t IdRenegociacao = 0;
  std::string Observacao;
  std::string Usuario;
  std::string Origem = kOrigemBaixa;
  zyl::TDateTime DataMovimento;
  bool Cancelado = false;
  bool UsaRegistradora = true;
  // The totals over every listed instalment (see Totalizar).
  zyl::Currency TotalBaixado;
  zyl::Currency TotalPendente;
  zyl::Currency TotalOrigemJuros;
  zyl::Currency TotalOrigemMulta;
  zyl::Currency TotalCorrecao;
  zyl::Currency SaldoCliente;
  zyl::Currency TotalAjustes;
  // Set: Totalizar does nothing.
  bool SuspenderTotalizacao = false;
  // Called with the settlement after every recomputation of the totals.
  std::function<void(TBaixaDeContaReceber&)> OnAlterada;

  // Parameter 53 for the register, origin "BAIXA", today, the session's company and user.
  void Initialize() override;

  TCliente& Cliente() { return *cliente_; }
  int32_t IdClienteBaixa() const;
  TRegistroFinanceiro& Registro() { return *registro_; }
  TRecebimentoBaixa& Recebimento() { return *recebimento_; }
  TParcelasBaixadas& Parcelas() { return parcelas_; }
  const TTotaisDaBaixa& Totais() const { return totais_; }

  // Selected, owned by this settlement and told to recompute its totals on change; then the totals.
  void AdicionarParcela(std::unique_ptr<TBaixaDeParcela> parcela);
  void Totalizar();

  // Nothing for 0 or the loaded id; no row raises ERecordNotFound "Baixa de contas a receber não encontrada
  // !!! (IdBaixa: <id>)".
  void Load(int64_t idBaixa) override;
  // The row, its register entry (UsaRegistradora false when it cannot be read) and its settled instalments.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // The full write: earlier rows of this settlement removed, a new register entry, the settlement and its
  // settled rows, the money movements, the discount spread (not for a card reconciliation), the event.
  bool Save() override;
  // The settlement and its settled rows under the entry the caller set, then the event.
  void GravarBaixa() override;
  // Its released commissions, the entry's cheques and the settlement's postings go; the settlement, its
  // settled rows and the entry stay, marked invalid (the instalments take their amounts back).
  static void CancelarBaixa(int32_t idBaixa, int32_t idRegistro);
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TRecBaixa"; }

  // IBaixaDeContaReceber
  std::string GetOrigem() const override { return Origem; }
  void SetOrigem(const std::string& origem) override { Origem = origem; }
  // A copy of the customer.
  void SetCliente(const TCliente& cliente) override;
  int32_t GetIdCliente() const override { return IdClienteBaixa(); }
  int32_t GetIdRegistro() const override { return IdRegistro; }
  void SetIdRegistro(int32_t idRegistro) override { IdRegistro = idRegistro; }
  // Each settled instalment: partly settled when an amount stays pending after this settlement.
  const std::vector<TParcelaBaixada>& GetParcelasBaixadas() const override;

private:
  void RemoverGravacaoAnterior();
  void GravarRegistro();
  void GravarCabecalho();
  void GravarParcelas();
  void GravarMovimentacao();
  void Publicar();
  static bool Participa(const TBaixaDeParcela& parcela);

  std::unique_ptr<TCliente> cliente_;
  std::unique_ptr<TRegistroFinanceiro> registro_;
  std::unique_ptr<TRecebimentoBaixa> recebimento_;
  TParcelasBaixadas parcelas_;
  TTotaisDaBaixa totais_;
  mutable std::vector<TParcelaBaixada> baixadas_;
};

}  // namespace vexa
