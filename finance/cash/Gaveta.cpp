/*
 * Opens the cash drawer wired to the receipt printer by sending that printer brand's drawer-pulse
 * bytes to its port. The brand and the port come from parameters. The port gets up to kTentativas
 * open attempts, with a pause after each failure through the injectable Pausa or a real sleep. Any
 * other exception ends in an error message instead of propagating.
 */
#include "finance/cash/Gaveta.h"

#include "foundation/data/Parametros.h"
#include "foundation/util/Messages.h"
#include "platform/print/PrinterPort.h"

#include <array>
#include <exception>
#include <thread>

namespace vexa {

namespace {

constexpr int kTentativas = 5;
constexpr std::chrono::milliseconds kPausa{300};

struct TComandoGaveta {
  TMarcaImpressora Marca;
  std::string_view Bytes;
};

// Drawer 1 (pin 2) of each brand's command set, pulse times as their manuals give them.
constexpr std::array<TComandoGaveta, 4> kComandos{{
    {TMarcaImpressora::iEpson, std::string_view("\x1B\x70\x00\x19\xFA", 5)},    // ESC p 0 25 250
    {TMarcaImpressora::iBematech, std::string_view("\x1B\x76\x8C", 3)},         // ESC v 140
    {TMarcaImpressora::iDaruma, std::string_view("\x1B\x70", 2)},               // ESC p
    {TMarcaImpressora::iDiebold, std::string_view("\x1B\x70\x00\x0A\x64", 5)},  // ESC p 0 10 100
}};

}  // namespace

TMarcaImpressora MarcaGaveta(int marca) {
  // Epson, Daruma and Diebold keep their value; every other number is driven as Bematech.
  switch (marca) {
    case static_cast<int>(TMarcaImpressora::iEpson):
    case static_cast<int>(TMarcaImpressora::iDaruma):
    case static_cast<int>(TMarcaImpressora::iDiebold):
      return static_cast<TMarcaImpressora>(marca);
    default:
      return TMarcaImpressora::iBematech;
  }
}

std::string_view ComandoAbrirGaveta(TMarcaImpressora marca) {
  // A linear search over the table; the first entry with the brand wins.
  for (const TComandoGaveta& comando : kComandos)
    if (comando.Marca == marca) return comando.Bytes;
  return kComandos[static_cast<size_t>(TMarcaImpressora::iBematech)].Bytes;
}

void AbrirGaveta(const TOpcoesGaveta& opcoes) {
  try {
    const TConfiguracaoImpressora impressora{
        MarcaGaveta(zyl::ValorParametro(zyl::TParametroEnum::EcfCupomImpressoraMarca).AsInteger()),
        PortaImpressoraESCPOS(zyl::ValorParametro(zyl::TParametroEnum::EcfCupomImpressoraPorta).AsString())};
    // An empty port means no printer is configured, so nothing is attempted and no message is
    // shown.
    if (impressora.Porta.empty()) return;
    platform::print::PortOptions opcoesPorta;
    opcoesPorta.baud = zyl::ValorParametro(zyl::TParametroEnum::EcfCupomImpressoraBaud).AsInteger();
    std::unique_ptr<platform::print::PrinterPort> porta;
    // The loop ends as soon as the port reports open, and a created port object is reused. Three
    // failed opens followed by a success cost three 300 ms pauses; five failures return silently
    // after 1.5 s.
    for (int tentativa = 0; tentativa < kTentativas && !(porta && porta->IsOpen()); ++tentativa) {
      try {
        if (!porta)
          porta = opcoes.CriarPorta ? opcoes.CriarPorta(impressora.Porta)
                                    : platform::print::MakePrinterPort(impressora.Porta, opcoesPorta);
        porta->Open();
      } catch (const platform::print::PrinterPortError&) {
        // Only PrinterPortError is retried; any other exception reaches the outer catch.
        if (opcoes.Pausa)
          opcoes.Pausa(kPausa);
        else
          std::this_thread::sleep_for(kPausa);
      }
    }
    // A printer that never became active gets no command and shows nothing.
    if (!porta || !porta->IsOpen()) return;
    porta->Write(std::string(ComandoAbrirGaveta(impressora.Marca)));
    porta->Close();
  } catch (const std::exception& e) {
    zyl::ExibirMensagem(e.what(), zyl::TMessageKind::Erro);
  }
}

}  // namespace vexa
