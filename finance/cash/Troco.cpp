/*
 * Sums the change and resets it, and runs the four writing steps in a fixed order. Every step here
 * throws, so Save succeeds only when a derived class overrides all four.
 */
#include "finance/cash/Troco.h"

#include "foundation/util/Exception.h"

namespace vexa {

namespace {

[[noreturn]] void SemGravacao() {
  throw zyl::ZylException("Sobreescreva a gravação nas classes descendentes");
}

}  // namespace

zyl::Currency TTroco::ValorTotal() const {
  return Lancamentos.Total() + DinheiroRegistradora + DinheiroCaixa + ValorCredito;
}

void TTroco::Clear() {
  DinheiroRegistradora = DinheiroCaixa = ValorCredito = zyl::Currency();
  Lancamentos.Clear();
}

void TTroco::Save() {
  GravarDinheiro();
  GravarCheques();
  GravarLancamentos();
  GravarCredito();
}

void TTroco::GravarDinheiro() {
  SemGravacao();
}

void TTroco::GravarCheques() {
  SemGravacao();
}

void TTroco::GravarLancamentos() {
  SemGravacao();
}

void TTroco::GravarCredito() {
  SemGravacao();
}

}  // namespace vexa
