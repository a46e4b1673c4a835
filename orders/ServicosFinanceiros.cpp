#include "orders/ServicosFinanceiros.h"

#include "foundation/util/Exception.h"

#include <string>

namespace vexa {

TServicosFinanceiros& ServicosFinanceiros() {
  static TServicosFinanceiros servicos;
  return servicos;
}

namespace detail {

[[noreturn]] void ServicoFinanceiroAusente(const char* nome) {
  throw zyl::ZylException(std::string("Serviço financeiro não registrado: ") + nome);
}

}  // namespace detail

}  // namespace vexa
