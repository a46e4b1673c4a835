#pragma once

// Reading a register entry's payment-form lines (TRegRegistroForma) as totals by kind.

#include "orders/ServicosFinanceiros.h"

#include <cstdint>

namespace vexa {

// The entry's totals of the session's reading: cash, store credit, cheques at sight and on term, credit
// card, every other card kind as debit, agreement and PIX. False, with every total 0, when the entry has no
// lines.
bool TotaisFormasRegistroPorTipo(int32_t empresa, int32_t idRegistro, TTotaisFormasRegistro& totais);

}  // namespace vexa
