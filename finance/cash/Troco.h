#pragma once

// The change a receipt or a payment gives back: cash from the register or from the default cash box, postings
// on financial accounts and an amount left as credit. Each owner writes it its own way, under its own entry.

#include "finance/ledger/TransacoesFinanceiras.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <string>

namespace vexa {

class TTroco {
public:
  TTroco() = default;
  TTroco(const TTroco&) = delete;
  TTroco& operator=(const TTroco&) = delete;
  virtual ~TTroco() = default;

  zyl::Currency DinheiroRegistradora;
  zyl::Currency DinheiroCaixa;
  zyl::Currency ValorCredito;  // left as the owner's credit
  TTransacoesFinanceiras Lancamentos;
  std::string Historico;

  // The text of the change as a whole.
  virtual std::string Descricao() const = 0;
  // Postings, both cash amounts and the credit.
  virtual zyl::Currency ValorTotal() const;
  // Zeroes the amounts and empties the postings.
  virtual void Clear();
  // Runs the four writing steps in order: cash, cheques, postings, credit.
  virtual void Save();

protected:
  // The base writes nothing: ZylException "Sobreescreva a gravação nas classes descendentes".
  virtual void GravarDinheiro();
  virtual void GravarCheques();
  virtual void GravarLancamentos();
  virtual void GravarCredito();
};

}  // namespace vexa
