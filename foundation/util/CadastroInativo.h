#pragma once

#include "foundation/util/Exception.h"

#include <string>

namespace zyl {

// An inactive master record (customer, condition, salesperson) was used.
ZYL_DECLARE_EXCEPTION(ECadastroInativo, ZylException);

// The standard message for a record given by its description.
inline ECadastroInativo CadastroInativo(const std::string& descricao) {
  return ECadastroInativo(descricao + " está com cadastro inativo. Ative para poder utilizar.");
}

}  // namespace zyl
