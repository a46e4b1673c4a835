/*
 * Keeps a product's serial numbers in memory and writes the changes back. The constructor reads
 * them sorted, and Add and Delete change only the list. Delete remembers each removed number so
 * that Salvar can delete its row before upserting every remaining number.
 */
#include "catalog/stock/NumerosSerieProduto.h"

#include "catalog/products/InterfacesProduto.h"
#include "foundation/data/Query.h"
#include "foundation/data/ValoresSql.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

constexpr char kSelectNumeros[] =
    "SELECT NumeroSerie FROM TEstProdutoNumSerie WHERE IdProduto = :IdProduto ORDER BY NumeroSerie";
constexpr char kExcluirNumero[] =
    "DELETE FROM TEstProdutoNumSerie WHERE IdProduto = :IdProduto AND NumeroSerie = :NumeroSerie";
constexpr char kGravarNumero[] =
    "UPDATE OR INSERT INTO TEstProdutoNumSerie (IdProduto, NumeroSerie) VALUES (:IdProduto, :NumeroSerie) "
    "MATCHING (IdProduto, NumeroSerie)";

}  // namespace

TNumerosSerieProduto::TNumerosSerieProduto(IProduto& produto) : produto_(produto) {
  zyl::IQueryPtr query = zyl::NewQuery();
  zyl::AbrirComValores(*query, kSelectNumeros, {{"IdProduto", zyl::Variant(produto_.GetIdProduto())}});
  // Rows arrive ordered by NumeroSerie, so the indexes start out in that order.
  for (; !query->Eof(); query->Next()) numeros_.push_back(query->FieldByName("NumeroSerie").AsString());
}

const std::string& TNumerosSerieProduto::Numero(int indice) const {
  if (indice < 0 || indice >= Quantidade()) throw zyl::EListError(zyl::Format("List index out of bounds (%d)", indice));
  return numeros_[static_cast<size_t>(indice)];
}

void TNumerosSerieProduto::Delete(int indice) {
  // Numero checks the index first, so a bad index records nothing and erases nothing.
  removidos_.push_back(Numero(indice));
  numeros_.erase(numeros_.begin() + indice);
}

void TNumerosSerieProduto::Salvar() {
  const zyl::Variant idProduto(produto_.GetIdProduto());
  zyl::IQueryPtr query = zyl::NewQuery();
  // Deletes run before writes, so a number removed and then added again ends up stored.
  for (const std::string& numero : removidos_)
    zyl::ExecutarComValores(*query, kExcluirNumero, {{"IdProduto", idProduto}, {"NumeroSerie", zyl::Variant(numero)}});
  removidos_.clear();
  for (const std::string& numero : numeros_)
    zyl::ExecutarComValores(*query, kGravarNumero, {{"IdProduto", idProduto}, {"NumeroSerie", zyl::Variant(numero)}});
}

}  // namespace vexa
