#pragma once

// The ledger postings of a receipt with their PIX and other totals. Postings themselves (accounts, PIX
// transactions) come with the ledger; until then the list is always empty, so its totals are 0 and there
// is no charge to cancel.

#include "orders/ServicosFinanceiros.h"

#include <memory>

namespace vexa {

class TTransacoesFinanceiras : public ITransacoesFinanceiras {
public:
  int GetCount() const override { return 0; }
  // ZylException: there is no posting at any index.
  bool EhPix(int indice) const override;
  bool PossuiCobrancaPix() const override { return false; }
  zyl::Currency GetTotalPix() const override { return {}; }
  // Nothing to cancel while TotalPix is 0.
  void CancelarCobrancasPix() override {}
  std::unique_ptr<ITransacoesFinanceiras> CreateCopia() const override;
  // ZylException: the other list has no posting at that index.
  void AdicionarCopia(const ITransacoesFinanceiras& outra, int indice) override;
  // The PIX and other postings together.
  zyl::Currency Total() const { return {}; }
};

}  // namespace vexa
