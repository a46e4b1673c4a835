#pragma once

// The installed printers are the CUPS destinations, listed in the scheduler's order (by name). Each
// thread has its own current printer, an index into that list; -1, the start, is the default
// destination. The report runner prints on the current printer; the ESC/POS port rule selects it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::print {

// The printer list could not be read, or names no such printer.
class PrinterListError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// What the scheduler says of one queue, in the shape the desktop programs read a printer's spooler
// information. Texts the scheduler has no counterpart for stay empty, numbers zero.
struct TPrinterInfo {
  std::string ServerName;
  std::string PrinterName;
  // The queue's name when it is shared, else empty.
  std::string ShareName;
  // The device URI; a serial or parallel device as its Windows name ("COM3:", "LPT1:").
  std::string PortName;
  // The queue's make and model.
  std::string DriverName;
  std::string Comment;
  std::string Location;
  std::string SepFile;
  std::string PrintProcessor;
  std::string Datatype;
  std::string Parameters;
  uint32_t Attributes = 0;
  uint32_t Priority = 0;
  uint32_t DefaultPriority = 0;
  uint32_t StartTime = 0;
  uint32_t UntilTime = 0;
  // The queue's state: 3 idle, 4 printing, 5 stopped.
  uint32_t Status = 0;
  uint32_t Jobs = 0;
  uint32_t AveragePPM = 0;
};

// Names of the installed printers; empty when there are none or no scheduler answers.
std::vector<std::string> NomesImpressoras();
// Position of the printer of that name, compared without regard to case; -1 when none matches.
int IndiceImpressora(const std::string& nome);
// This thread's current printer (-1: the default one).
int IndiceImpressoraAtual();
// Makes a printer of the list this thread's current one; -1 selects the default.
// PrinterListError for a position outside the list.
void SelecionarImpressora(int indice);
// Name of this thread's current printer; empty when no printer is installed.
std::string NomeImpressoraAtual();
// The current printer's information; PrinterListError when there is none or the scheduler fails.
void InformacoesImpressora(TPrinterInfo& info);

// A device URI as the desktops name the port: serial:/dev/ttyS<n> as "COM<n+1>:", parallel:/dev/lp<n>
// as "LPT<n+1>:", any other URI as it is.
std::string NomePortaDispositivo(const std::string& uri);

}  // namespace platform::print
