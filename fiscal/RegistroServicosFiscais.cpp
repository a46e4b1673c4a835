/*
 * Installs this library's fiscal implementations into hooks declared elsewhere: the order's
 * invoice number function, plus the fiscal port's load and cancel functions, which convert between
 * the port's IDocumentoFiscal and TNotaFiscal.
 */
#include "fiscal/RegistroServicosFiscais.h"

#include "finance/receivables/Boleto.h"
#include "fiscal/documents/NotaFiscalPedido.h"
#include "fiscal/documents/NotaFiscalServicos.h"
#include "fiscal/events/EventoFiscal.h"

#include <memory>

namespace vexa {

namespace {

std::unique_ptr<IDocumentoFiscal> CarregarNotaFiscal(int32_t idNota) {
  return TNotaFiscalFactory::CarregarNota(idNota);
}

// The port hands back the document CarregarNota loaded.
bool CancelarOuInutilizarNotaDoPedido(IDocumentoFiscal& documento) {
  // The cast succeeds only for a TNotaFiscal or a type derived from it. Any other IDocumentoFiscal
  // raises here instead of reaching the cancel routine.
  auto* nota = dynamic_cast<TNotaFiscal*>(&documento);
  if (!nota) throw zyl::ZylException("Documento fiscal não carregado pelo serviço fiscal");
  return CancelarOuInutilizarNotaPedido(*nota);
}

}  // namespace

void RegistrarServicosFiscais() {
  NumeroNotaDoPedido() = TNotaFiscalServicos::NumeroNotaDoPedido;
  ServicosFiscais().CarregarNota = CarregarNotaFiscal;
  ServicosFiscais().CancelarOuInutilizarNotaPedido = CancelarOuInutilizarNotaDoPedido;
}

}  // namespace vexa
