#include "catalog/ModuloTributario.h"

namespace vexa {

bool TModuloTributario::CarregarCFOP(TCFOP&, const std::string&) {
  return false;
}

}  // namespace vexa
