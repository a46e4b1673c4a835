#pragma once

// The lots (batches) of a document item: kept in TNFEProdutosMed under the item's sequence, written into
// the item's traceability group (rastro).

#include "foundation/util/DateTime.h"
#include "platform/nfe/Item.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

class TMovimentoLote;

struct TDFeLote {
  int32_t IdLote = 0;
  int32_t Sequencia = 0;
  std::string nLote;
  double qLote = 0;
  zyl::TDateTime dFab;
  zyl::TDateTime dVal;

  // The lot an order item used: its batch's number and dates; a movement's quantity is signed (an exit is
  // negative), the lot's is what left, so its absolute value.
  static TDFeLote CreateDeMovimento(const TMovimentoLote& movimento);
};

class TDFeLotes {
public:
  // The session's company.
  TDFeLotes();

  int32_t Empresa = 0;

  // The item's lots of that document of the company; nothing for document 0.
  void Carregar(int32_t itemSequencia, int32_t idNota);
  // Inserts the lots numbered 1..n in list order; the item list deleted the old rows.
  void Gravar(int32_t itemSequencia, int32_t idNota);
  void Adicionar(TDFeLote lote);
  const TDFeLote& GetItem(size_t indice) const { return itens_.at(indice); }
  size_t GetCount() const { return itens_.size(); }
  void Limpar() { itens_.clear(); }
  // The item's rastro group, one entry per lot.
  void MontarRastro(std::vector<nfe::TRastro>& rastro) const;

private:
  std::vector<TDFeLote> itens_;
};

}  // namespace vexa
