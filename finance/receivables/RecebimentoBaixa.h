#pragma once

// The money side of a receivables settlement: a receipt of origin kind 3 ("BXR") whose postings and credit
// movements name the settlement, and whose cheques enter the register or, without one, the default cash box.

#include "finance/receivables/Recebimento.h"

#include <cstdint>
#include <string>

namespace vexa {

inline constexpr uint8_t kOrigemBaixaReceber = 3;
// The kind of the customer credit used by a settlement.
inline constexpr uint8_t kCreditoUsadoNaBaixa = 3;

class TRecebimentoBaixa : public TRecebimento {
public:
  TRecebimentoBaixa();

  int32_t IdBaixa = 0;

  // "Recebimento Nr: <IdBaixa in 6 digits> [<customer>]".
  std::string Historico() const override;
  // "BXR" and IdBaixa in 6 digits.
  std::string DocumentoOrigem() const override;
  // 1 (received at the register) when UsaRegistradora, else 38.
  uint8_t TipoMovimentoCheque() const override;

protected:
  // Both cash postings name the settlement; the change's text names it too.
  void PrepararLancamentoEntrada(TTransacaoFinanceira& lancamento) override;
  void PrepararLancamentoSaida(TTransacaoFinanceira& lancamento) override;
};

}  // namespace vexa
