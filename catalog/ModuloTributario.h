#pragma once

// The tax-table cache that item lookups go through. No program initialises one yet: until then every
// lookup answers "not found" and the callers fall back on their own defaults.

#include <string>

namespace vexa {

class TCFOP;

class TModuloTributario {
public:
  // Fills the record from the cached CFOP of that code; false when not found (always, without a cache).
  static bool CarregarCFOP(TCFOP& cfop, const std::string& codigo);
};

}  // namespace vexa
