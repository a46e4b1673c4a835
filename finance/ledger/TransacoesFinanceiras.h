#pragma once

// The ledger postings of a receipt or of a register entry, owned, with their PIX and other totals. It can
// cancel the PIX charges behind its postings at their providers and tie a pending charge to an order.

#include "finance/ledger/TransacaoFinanceira.h"
#include "orders/ServicosFinanceiros.h"

#include <memory>
#include <vector>

namespace vexa {

class TTransacoesFinanceiras : public ITransacoesFinanceiras {
public:
  // Data is the working date.
  TTransacoesFinanceiras();
  ~TTransacoesFinanceiras() override;
  // Copies of the other's postings, date and totals.
  TTransacoesFinanceiras(const TTransacoesFinanceiras& outra);
  TTransacoesFinanceiras& operator=(const TTransacoesFinanceiras& outra);
  TTransacoesFinanceiras(TTransacoesFinanceiras&&) noexcept;
  TTransacoesFinanceiras& operator=(TTransacoesFinanceiras&&) noexcept;

  zyl::TDateTime Data;  // given to new postings
  zyl::Currency TotalOutros;
  zyl::Currency TotalPix;

  // The postings of the session company's register entry, each transfer counterpart as its source.
  // Accounts and operations are read once per list.
  static std::unique_ptr<TTransacoesFinanceiras> LocalizarPorRegistro(int32_t idRegistro);

  // Adds the posting's Valor to TotalPix for a PIX posting, else to TotalOutros, then appends it.
  void AdicionarTransacao(std::unique_ptr<TTransacaoFinanceira> transacao);
  // ZylException "Lançamento %d inexistente" outside the list.
  TTransacaoFinanceira& GetTransacao(int indice) const;
  zyl::Currency Total() const { return TotalOutros + TotalPix; }
  // Empties the list and its totals.
  void Clear();
  // One posting loaded by IdLancamento per row from the current one.
  void LoadFromDataSet(zyl::IDataSet& dataSet);
  // The first posting (in order) whose PIX charge is active: its transaction takes the order when it has
  // none, written at once. False when TotalPix is 0 or no charge is active.
  bool VincularCobrancaPixPendente(int32_t idPedido);

  int GetCount() const override { return static_cast<int>(transacoes_.size()); }
  bool EhPix(int indice) const override { return GetTransacao(indice).EhPix(); }
  // The first posting is a PIX posting of a dynamic charge.
  bool PossuiCobrancaPix() const override;
  zyl::Currency GetTotalPix() const override { return TotalPix; }
  // Each posting once: its transaction is cancelled by its provider's manager; the postings cancelled are
  // removed after the visit (also when a later one fails), those without a PIX transaction kept.
  void CancelarCobrancasPix() override;
  std::unique_ptr<ITransacoesFinanceiras> CreateCopia() const override;
  // ZylException: the other list has no posting at that index.
  void AdicionarCopia(const ITransacoesFinanceiras& outra, int indice) override;
  // A PIX posting of a new transaction of the charge's data.
  void AdicionarLancamentoPix(const TLancamentoPix& lancamento) override;

private:
  void Totalizar();

  std::vector<std::unique_ptr<TTransacaoFinanceira>> transacoes_;
};

}  // namespace vexa
