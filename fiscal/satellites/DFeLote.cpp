/*
 * Keeps the batches of one document item, stored in TNFEProdutosMed under the company, the
 * document id and the item's sequence, and turned into the platform's rastro groups. A batch can
 * be built from a stock batch movement. Adicionar and Gravar both number the list 1..n by
 * position. The company is fixed from the session when TDFeLotes is constructed.
 */
#include "fiscal/satellites/DFeLote.h"

#include "catalog/Campos.h"
#include "catalog/stock/MovimentoLote.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ValoresSql.h"

#include <cmath>

namespace vexa {

namespace {

constexpr char kSelectLotes[] =
    "SELECT * FROM TNFEProdutosMed WHERE Empresa = :Empresa AND IdNota = :IdNota AND ProdutoItem = :ProdutoItem "
    "ORDER BY Sequencia";
constexpr char kInsertLote[] =
    "INSERT INTO TNFEProdutosMed (Empresa, IdNota, ProdutoItem, Sequencia, IdLote, nLote, qLote, dFab, dVal) "
    "VALUES (:Empresa, :IdNota, :ProdutoItem, :Sequencia, :IdLote, :nLote, :qLote, :dFab, :dVal)";

}  // namespace

TDFeLote TDFeLote::CreateDeMovimento(const TMovimentoLote& movimento) {
  TDFeLote lote;
  lote.nLote = movimento.Lote.Numero;
  lote.dFab = movimento.Lote.Fabricacao;
  lote.dVal = movimento.Lote.Vencimento;
  // The quantity is made positive, so a movement of -3 gives qLote 3; IdLote stays 0.
  lote.qLote = std::fabs(movimento.Qtde);
  return lote;
}

TDFeLotes::TDFeLotes() : Empresa(zyl::IdEmpresaSessao()) {}

void TDFeLotes::Carregar(int32_t itemSequencia, int32_t idNota) {
  // With id 0 nothing is read and the list is left as it was.
  if (idNota == 0) return;
  itens_.clear();
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectLotes,
                       {{"Empresa", zyl::Variant(Empresa)},
                        {"IdNota", zyl::Variant(idNota)},
                        {"ProdutoItem", zyl::Variant(itemSequencia)}});
  for (; !query->Eof(); query->Next()) {
    TDFeLote lote;
    lote.Sequencia = InteiroCampo(*query, "Sequencia");
    lote.IdLote = InteiroCampo(*query, "IdLote");
    lote.nLote = TextoCampo(*query, "nLote");
    lote.qLote = RealCampo(*query, "qLote");
    lote.dFab = DataCampo(*query, "dFab");
    lote.dVal = DataCampo(*query, "dVal");
    itens_.push_back(lote);
  }
}

void TDFeLotes::Gravar(int32_t itemSequencia, int32_t idNota) {
  zyl::IQueryPtr query = zyl::NewQuery();
  int32_t sequencia = 0;
  // Renumbers the items themselves while writing, so after Gravar the list's Sequencia values
  // match the rows: 1, 2, 3.
  for (TDFeLote& lote : itens_) {
    lote.Sequencia = ++sequencia;
    zyl::ExecutarComValores(*query, kInsertLote,
                            {{"Empresa", zyl::Variant(Empresa)},
                             {"IdNota", zyl::Variant(idNota)},
                             {"ProdutoItem", zyl::Variant(itemSequencia)},
                             {"Sequencia", zyl::Variant(lote.Sequencia)},
                             {"IdLote", zyl::Variant(lote.IdLote)},
                             {"nLote", zyl::Variant(lote.nLote)},
                             {"qLote", zyl::Variant(lote.qLote)},
                             {"dFab", zyl::DataOuNulo(lote.dFab)},
                             {"dVal", zyl::DataOuNulo(lote.dVal)}});
  }
}

void TDFeLotes::Adicionar(TDFeLote lote) {
  // Any Sequencia passed in is overwritten with the next position.
  lote.Sequencia = static_cast<int32_t>(itens_.size()) + 1;
  itens_.push_back(std::move(lote));
}

void TDFeLotes::MontarRastro(std::vector<nfe::TRastro>& rastro) const {
  // The target list is cleared first; Sequencia and IdLote are not carried into rastro.
  rastro.clear();
  for (const TDFeLote& lote : itens_) {
    nfe::TRastro r;
    r.nLote = lote.nLote;
    r.qLote = lote.qLote;
    r.dFab = lote.dFab.Value();
    r.dVal = lote.dVal.Value();
    rastro.push_back(r);
  }
}

}  // namespace vexa
