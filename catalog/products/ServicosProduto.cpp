/*
 * Holds the process-wide product service registry and the exception raised when a product asks for
 * a factory that nobody registered.
 */
#include "catalog/products/ServicosProduto.h"

#include "foundation/util/Exception.h"

#include <string>

namespace vexa {

TServicosProduto& ServicosProduto() {
  // A function-local static is built on the first call.
  static TServicosProduto servicos;
  return servicos;
}

namespace detail {

[[noreturn]] void ServicoProdutoAusente(const char* nome) {
  throw zyl::ZylException(std::string("Serviço do produto não registrado: ") + nome);
}

}  // namespace detail

}  // namespace vexa
