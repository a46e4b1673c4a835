#pragma once

// The generic text report as a banded form: company header, emission line, up to three titles, the body
// lines and the maker's footer.

#include "output/printing/CupomESCPOS.h"
#include "output/reports/PaiCupomFortes.h"

#include <string>

namespace vexa {

// The emission line: "Emissão <date and time>  " followed by the COO and register, the order number and
// register, or the terminal, whichever the report has.
std::string LinhaEmissaoRelatorio(const TRelatorioGenerico& relatorio);

class TCupomRelatorioFR : public TPaiCupomFortes {
public:
  explicit TCupomRelatorioFR(const TRelatorioGenerico& relatorio);
  // Printing reads the report's settings: a temporary would be gone by then.
  explicit TCupomRelatorioFR(TRelatorioGenerico&&) = delete;

  const TRelatorioGenerico& RelatorioGenerico;

  // Copies, printer and preview from the report's configuration. Raises the rendering's or the
  // spooler's failure.
  void Imprimir();
};

}  // namespace vexa
