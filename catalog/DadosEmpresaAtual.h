#pragma once

// What the catalogue's tax rules read of the current company. The company itself belongs to the fiscal
// layer, above this one: it sets these values whenever its current company changes (and when that company
// is saved); tests set fixed ones. Safe from any thread.

#include "foundation/util/Exception.h"
#include "platform/nfe/Codes.h"

#include <optional>

namespace vexa {

// The current company's values were read before any company was set.
ZYL_DECLARE_EXCEPTION(EDadosEmpresaAusentes, zyl::ZylException);

struct TDadosEmpresaAtual {
  nfe::TRegimeTributario CRT = nfe::TRegimeTributario::crtSimplesNacional;
};

// Replaces the values; nullopt: no current company.
void SetDadosEmpresaAtual(std::optional<TDadosEmpresaAtual> dados);
// The values set last; none raises EDadosEmpresaAusentes "Regime tributário (CRT) da empresa atual não
// definido".
TDadosEmpresaAtual DadosEmpresaAtual();

}  // namespace vexa
