/*
 * Opens the cash drawer through the receipt printer. The brand parameter is folded to one of four
 * known brands, and the port parameter names where to write. The port is then activated with
 * retries, and the brand's pulse command is written once. Every failure ends as an error message
 * rather than an exception.
 */
#include "finance/Gaveta.h"

#include "foundation/data/Parametros.h"
#include "foundation/util/Messages.h"
#include "platform/print/PrinterPort.h"

#include <array>
#include <exception>
#include <thread>

namespace vexa {

namespace {

// At most five activation attempts, with a 300 ms pause after each failure, so a printer that
// stays closed costs about 1.5 s of waiting.
constexpr int kTentativas = 5;
constexpr std::chrono::milliseconds kPausa{300};

struct TComandoGaveta {
  uint8_t Marca;
  std::string_view Bytes;
};

// Drawer 1 (pin 2) of each brand's command set, pulse times as their manuals give them.
constexpr std::array<TComandoGaveta, 4> kComandos{{
    {kMarcaEpson, std::string_view("\x1B\x70\x00\x19\xFA", 5)},    // ESC p 0 25 250
    {kMarcaBematech, std::string_view("\x1B\x76\x8C", 3)},         // ESC v 140
    {kMarcaDaruma, std::string_view("\x1B\x70", 2)},               // ESC p
    {kMarcaDiebold, std::string_view("\x1B\x70\x00\x0A\x64", 5)},  // ESC p 0 10 100
}};

}  // namespace

uint8_t MarcaGaveta(int marca) {
  return marca == kMarcaEpson || marca == kMarcaDaruma || marca == kMarcaDiebold ? static_cast<uint8_t>(marca)
                                                                                 : kMarcaBematech;
}

std::string_view ComandoAbrirGaveta(uint8_t marca) {
  for (const TComandoGaveta& comando : kComandos)
    if (comando.Marca == marca) return comando.Bytes;
  // The table is in brand-number order, so index kMarcaBematech is Bematech's entry; values coming
  // from MarcaGaveta always match in the loop above.
  return kComandos[kMarcaBematech].Bytes;
}

void AbrirGaveta(const TOpcoesGaveta& opcoes) {
  try {
    const uint8_t marca = MarcaGaveta(zyl::ValorParametro(zyl::TParametroEnum::EcfCupomImpressoraMarca).AsInteger());
    const std::string porta = zyl::ValorParametro(zyl::TParametroEnum::EcfCupomImpressoraPorta).AsString();
    if (porta.empty()) return;
    std::unique_ptr<platform::print::PrinterPort> impressora =
        opcoes.CriarPorta ? opcoes.CriarPorta(porta) : platform::print::MakePrinterPort(porta);
    for (int tentativa = 0; tentativa < kTentativas && !impressora->IsOpen(); ++tentativa) {
      try {
        impressora->Open();
      } catch (const platform::print::PrinterPortError&) {
        if (opcoes.Pausa)
          opcoes.Pausa(kPausa);
        else
          std::this_thread::sleep_for(kPausa);
      }
    }
    // A printer that never became active gets no command and shows nothing.
    if (!impressora->IsOpen()) return;
    // The views carry explicit lengths, so any zero bytes in a command are kept in the string that
    // is written.
    impressora->Write(std::string(ComandoAbrirGaveta(marca)));
    impressora->Close();
  } catch (const std::exception& e) {
    zyl::ExibirMensagem(e.what(), zyl::TMessageKind::Erro);
  }
}

}  // namespace vexa
