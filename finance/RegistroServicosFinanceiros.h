#pragma once

// Puts this library's receipts, instalment plans and receivables in the orders' finance registry
// (orders/ServicosFinanceiros.h). The program calls it once at start-up, before any order is used.

namespace vexa {

void RegistrarServicosFinanceiros();

}  // namespace vexa
