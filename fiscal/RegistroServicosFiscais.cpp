#include "fiscal/RegistroServicosFiscais.h"

#include "finance/Boleto.h"
#include "fiscal/NotaFiscalServicos.h"

namespace vexa {

void RegistrarServicosFiscais() { NumeroNotaDoPedido() = TNotaFiscalServicos::NumeroNotaDoPedido; }

}  // namespace vexa
