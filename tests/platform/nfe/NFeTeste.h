#pragma once

// Small documents for the NF-e tests: an NFC-e and an NF-e of a company in São Paulo (simplified
// regime), with the key computed from their fields.

#include "platform/nfe/NFe.h"

#include <string>

namespace nfe::teste {

// An NFC-e of `itens` items (1.50 each, quantity 2), paid in cash; key, cNF and cDV filled.
TNFe NFCe(int itens);
// An NF-e of `itens` items to a company recipient in Rio de Janeiro, paid by invoice.
TNFe NFe(int itens);
// Recomputes the key, cNF and cDV from the document's fields.
void AtualizarChave(TNFe& nfe);
// The XML signed with a throw-away CA's certificate of the test company, for schema checks.
std::string Assinado(const std::string& xml);

}  // namespace nfe::teste
