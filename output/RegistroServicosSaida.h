#pragma once

namespace vexa {

// The output library's start-up: registers the printable documents by name. Run once, after the finance
// and fiscal registrations; the registry is only read after.
void RegistrarServicosSaida();

}  // namespace vexa
