#pragma once

// The receipt printer as the parameters configure it: its brand, and the port text that the ESC/POS
// device opens. The drawer and the receipts share them.

#include "platform/print/PrinterList.h"

#include <cstdint>
#include <string>

namespace vexa {

// Stored as this number in the parameters and print settings; an unknown number prints as Epson.
enum class TMarcaImpressora : uint8_t { iEpson = 0, iBematech = 1, iDaruma = 2, iDiebold = 3 };

// The brand's name as the enumeration spells it ("iEpson"…); "" for a number outside it.
const char* NomeMarcaImpressora(TMarcaImpressora marca);

struct TConfiguracaoImpressora {
  TMarcaImpressora Marca = TMarcaImpressora::iBematech;
  std::string Porta;
};

// The printer list of the workstation, by the names the settings use.
using platform::print::IndiceImpressora;
using platform::print::InformacoesImpressora;
using platform::print::NomeImpressoraAtual;
using platform::print::TPrinterInfo;

// A printer's port name as the ESC/POS port: "COM" or "LPT" (the first found, COM before LPT) with the
// two characters after it kept as far as they are digits, commas or points ("COM3:" gives "COM3",
// "COM10:" "COM10"); empty for any other port.
std::string PortaESCPOSDoNomePorta(const std::string& nomePorta);

// The port text of the ESC/POS receipt printer. Parameter 314 at 0 (printing through the spooler):
// "RAW:" and the NFC-e printer of parameter 418. Otherwise the named printer (the default one when no
// printer has that name) becomes this thread's current printer and its port name gives the port.
std::string PortaImpressoraESCPOS(const std::string& nomeImpressora);

}  // namespace vexa
