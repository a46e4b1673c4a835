#pragma once

// Opens the cash drawer attached to the workstation's receipt printer, after a sale is registered. A drawer
// that cannot be opened is only shown (an error message), never raised: the sale is already written.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::print {
class PrinterPort;
}

namespace vexa {

// Printer brands (parameter 315).
inline constexpr uint8_t kMarcaEpson = 0;
inline constexpr uint8_t kMarcaBematech = 1;
inline constexpr uint8_t kMarcaDaruma = 2;
inline constexpr uint8_t kMarcaDiebold = 3;

// The brand the drawer is driven as: 0, 2 and 3 as they are, any other value as Bematech.
uint8_t MarcaGaveta(int marca);
// The bytes that pulse drawer 1 on a printer of that brand.
std::string_view ComandoAbrirGaveta(uint8_t marca);

struct TOpcoesGaveta {
  // Between failed activations (300 ms); tests count instead of sleeping.
  std::function<void(std::chrono::milliseconds)> Pausa;
  // The port of a port text; the printer port of platform/print by default.
  std::function<std::unique_ptr<platform::print::PrinterPort>(const std::string& porta)> CriarPorta;
};

// Brand from parameter 315 and port from parameter 316. Nothing for an empty port; otherwise up to five
// activations of the port, the drawer command once it is open. Any failure becomes a message of kind Erro.
void AbrirGaveta(const TOpcoesGaveta& opcoes = {});

}  // namespace vexa
