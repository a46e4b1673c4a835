#pragma once

// Business rules checked before a document goes to the schema: the ones the authority rejects most
// and that the schema cannot see. Each broken rule is one line of the answer.

#include "platform/nfe/NFe.h"

#include <string>

namespace nfe {

// The broken rules, one a line; empty when the document passes: the key against ide and emit, the
// totals against the items, vNF against its parts, and an NFC-e's recipient and destination.
std::string ValidarRegrasNegocio(const TNFe& nfe);

}  // namespace nfe
