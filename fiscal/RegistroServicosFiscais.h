#pragma once

// Puts this library's fiscal documents in the registries of the modules below it (the orders' fiscal port,
// the bank slips' invoice number). The program calls it once at start-up, after the finance registration.

namespace vexa {

void RegistrarServicosFiscais();

}  // namespace vexa
