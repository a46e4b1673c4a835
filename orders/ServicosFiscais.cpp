/*
 * Holds the process-wide fiscal registry, built on first use, and the error raised for an
 * unregistered function.
 */
#include "orders/ServicosFiscais.h"

#include "foundation/util/Exception.h"

#include <string>

namespace vexa {

TServicosFiscais& ServicosFiscais() {
  static TServicosFiscais servicos;
  return servicos;
}

namespace detail {

[[noreturn]] void ServicoFiscalAusente(const char* nome) {
  throw zyl::ZylException(std::string("Serviço fiscal não registrado: ") + nome);
}

}  // namespace detail

}  // namespace vexa
