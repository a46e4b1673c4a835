#pragma once

// Opens the cash drawer attached to the workstation's receipt printer, after a sale is registered. A drawer
// that cannot be opened is only shown (an error message), never raised: the sale is already written.

#include "finance/cash/ConfiguracaoImpressora.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::print {
class PrinterPort;
}

namespace vexa {

// The brand the drawer is driven as (parameter 315): 0, 2 and 3 as they are, any other value as Bematech.
TMarcaImpressora MarcaGaveta(int marca);
// The bytes that pulse drawer 1 on a printer of that brand.
std::string_view ComandoAbrirGaveta(TMarcaImpressora marca);

struct TOpcoesGaveta {
  // Between failed activations (300 ms); tests count instead of sleeping.
  std::function<void(std::chrono::milliseconds)> Pausa;
  // The port of a port text; the printer port of platform/print by default.
  std::function<std::unique_ptr<platform::print::PrinterPort>(const std::string& porta)> CriarPorta;
};

// Brand from parameter 315; port from the ESC/POS port rule applied to parameter 316, at the speed of
// parameter 317. Nothing for an empty port; otherwise up to five activations of the port (a port text the
// device refuses counts as one that does not open), the drawer command once it is open. Any other
// failure becomes a message of kind Erro.
void AbrirGaveta(const TOpcoesGaveta& opcoes = {});

}  // namespace vexa
