#pragma once

namespace vexa {

// The output library's start-up: registers the printable documents by name, the messaging gateways and the
// pharmacy's hooks into the fiscal documents. Run once, after the finance and fiscal registrations; the
// registries are only read after.
void RegistrarServicosSaida();

}  // namespace vexa
