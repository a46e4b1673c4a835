#include "fiscal/RegistroServicosFiscais.h"

#include "finance/Boleto.h"
#include "fiscal/NotaFiscalPedido.h"
#include "fiscal/NotaFiscalServicos.h"

#include <memory>

namespace vexa {

namespace {

std::unique_ptr<IDocumentoFiscal> CarregarNotaFiscal(int32_t idNota) {
  return TNotaFiscalFactory::CarregarNota(idNota);
}

}  // namespace

void RegistrarServicosFiscais() {
  NumeroNotaDoPedido() = TNotaFiscalServicos::NumeroNotaDoPedido;
  ServicosFiscais().CarregarNota = CarregarNotaFiscal;
}

}  // namespace vexa
