#pragma once

// Receipts drawn as banded forms and printed through the spooler as PDF: the base form with the company
// header and the maker's footer, and the way every form is sent (to a queue, or to the preview hook).

#include "platform/nfe/NFe.h"
#include "platform/report/Report.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

namespace rel = platform::report;

// Width of the receipt forms, in millimetres.
inline constexpr double kLarguraCupom = 74;

// A font given by its height in screen pixels, as the form designer sets it (96 per inch).
rel::Font FontePixels(double pixels, bool negrito = false, bool italico = false);

// Height in millimetres of one line of text in that font.
double AlturaLinha(const rel::Font& fonte);

// Text of data for a memo: line breaks kept, other control characters dropped.
std::string SemControlesMemo(std::string_view texto);

// "Emissão <date and time>  " + "Nº COO: <coo>" (when positive) or "Nº PEDIDO: <order>" (when positive)
// + " " + "CAIXA: <register>" (when positive).
std::string LinhaCOO(double data, int32_t coo, int32_t pedido, int32_t caixa);

// The issuer's lines as the header prints them.
std::string DocumentosEmitente(const nfe::TEmit& emitente);
std::string EnderecoEmitente(const nfe::TEmit& emitente);

// The company header band (rlbCabecalho), filled from the issuer when it prints.
rel::Band BandaCabecalho(const nfe::TEmit& emitente);
// The maker's footer (rlbVexaTecnologia): a line on top, the web address, name and telephone, a line.
rel::Band BandaFabricante();

// A report with the receipts' page: 74 mm wide, margins 0, 2, 0, 0 mm.
void ConfigurarPagina(rel::Report& relatorio);

struct TDestinoImpressao {
  // Queue name; empty is the default printer.
  std::string Impressora;
  int Copias = 1;
  // The PDF goes to the preview hook instead of the printer.
  bool Visualizar = false;
  std::string Titulo = "Cupom";
};

// Renders and sends the report. With Visualizar the PDF is written to the temporary folder and its path
// handed to the preview hook, or logged when no hook is installed (nothing prints). Raises what the
// rendering or the spooler raised.
void EnviarRelatorio(rel::Report& relatorio, const TDestinoImpressao& destino);

// The base form: its issuer comes from the current company.
class TPaiCupomFortes {
public:
  TPaiCupomFortes();
  virtual ~TPaiCupomFortes() = default;
  TPaiCupomFortes(const TPaiCupomFortes&) = delete;
  TPaiCupomFortes& operator=(const TPaiCupomFortes&) = delete;

  nfe::TEmit Emitente;
  rel::Report Relatorio;
};

}  // namespace vexa
