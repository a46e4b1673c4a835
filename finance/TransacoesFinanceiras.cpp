/*
 * Backs a posting list that holds nothing: each index lookup raises ZylException, a copy is
 * another empty list, and every attempt to add a posting from another list raises.
 */
#include "finance/TransacoesFinanceiras.h"

#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"

namespace vexa {

namespace {

[[noreturn]] void LancamentoInexistente(int indice) {
  throw zyl::ZylException(zyl::Format("Lançamento %d inexistente", indice));
}

}  // namespace

bool TTransacoesFinanceiras::EhPix(int indice) const {
  LancamentoInexistente(indice);
}

std::unique_ptr<ITransacoesFinanceiras> TTransacoesFinanceiras::CreateCopia() const {
  return std::make_unique<TTransacoesFinanceiras>(*this);
}

void TTransacoesFinanceiras::AdicionarCopia(const ITransacoesFinanceiras& outra, int indice) {
  // An index outside the other list gets the "inexistente" message; a valid index still reaches
  // the second exception.
  if (indice < 0 || indice >= outra.GetCount()) LancamentoInexistente(indice);
  // Another kind of list with postings: none can be held here yet.
  throw zyl::ZylException("Lançamentos financeiros não disponíveis nesta versão");
}

}  // namespace vexa
