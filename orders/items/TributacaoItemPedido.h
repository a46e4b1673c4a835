#pragma once

// Where an order line's taxes get the ICMS rates of its product's group for the company's and the
// recipient's states. The tax-table module answers by default; the server never starts it, so there every
// rate is 0. Tests install their own rates and put the default back with nullptr.

#include "catalog/taxes/ModuloTributario.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vexa {

using TBuscaAliquotasICMS = std::function<void(int32_t idTributacao, const std::string& ufOrigem,
                                               const std::string& ufDestino, TIcmsInterestadual& resultado)>;

void SetBuscaAliquotasICMS(TBuscaAliquotasICMS busca);
// The rates through the installed lookup, or the tax-table module's; fiscal-document items use it too.
void BuscarAliquotasICMSInstaladas(int32_t idTributacao, const std::string& ufOrigem, const std::string& ufDestino,
                                   TIcmsInterestadual& resultado);

}  // namespace vexa
