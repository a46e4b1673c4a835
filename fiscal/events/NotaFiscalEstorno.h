#pragma once

// The reversal note: when the authority will not cancel an authorised NF-e (220, too late), a new NF-e
// copies it, points to it, runs the other way with the return CFOPs under the reversal nature of the
// parameters, and is saved, sent and printed at once.

#include "fiscal/documents/NotaFiscalPedido.h"

#include <optional>
#include <string>

namespace vexa {

// The CFOP that reverses an exit's (saida) or an entry's; nullopt when the table has no counterpart.
std::optional<std::string> CFOPEstorno(const std::string& cfop, bool saida);

class TNotaFiscalEstorno : public TNotaFiscal55 {
public:
  using TNotaFiscal55::TNotaFiscal55;

  // The reversed document (not owned).
  TNotaFiscal* NotaEstornada = nullptr;

  // The whole flow: refuses a second reversal, asks for the justification (15 characters at least; a
  // cancelled dialog ends here) and for the user's yes, then builds, sends and prints the new document.
  static void GerarNotaEstorno(TNotaFiscal& estornada);

  // Copies the reversed document with the justification as complementary text, then the nature, the
  // CFOPs, the new document's fields and save; then it is validated, signed and sent.
  void Montar(TNotaFiscal& estornada, const std::string& justificativa);
  // Parameter 405 must name a nature of operation kind 14.
  void VerificarNaturezaEstorno();
  // Each item takes the return CFOP of its own; EErroNotaFiscal naming the item when there is none.
  void AjustarCFOPs();
  // Adjustment finality, references to the reversed document, a new id and number, inverted tpNF; saved.
  void GravarNovaNFe();

  using TNotaFiscal55::Montar;
};

}  // namespace vexa
