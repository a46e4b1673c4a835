#pragma once

// The card brand a payment terminal names in free text, turned into the brand code that card
// transactions and NFC-e payments carry.

#include <string_view>

namespace mardo {

// Blank text 0; a text that is an integer, that integer; otherwise the brand of the text upper-cased
// with everything but A-Z and 0-9 dropped (blanks, hyphens, dots, accented letters), matched whole;
// -1 for a brand not in the table.
int CodigoBandeira(std::string_view bandeira);

}  // namespace mardo
