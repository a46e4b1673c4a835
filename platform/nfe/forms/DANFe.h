#pragma once

// The auxiliary documents the fiscal component draws as banded forms: the A4 DANFE of an NF-e in the
// public layout (receipt stub, identification with the key's barcode, parties, invoice, tax totals,
// transport, items continued over pages, additional data) and the DANFCom of an NFCom. Each is rendered as
// a PDF; printing and previewing it are the caller's.

#include "platform/nfe/NFCom.h"
#include "platform/nfe/NFe.h"
#include "platform/report/Report.h"

#include <string>

namespace nfe {

struct TConfiguracaoDANFe {
  // The maker's line at the foot of every page.
  std::string Sistema;
  std::string Usuario;
  // A PNG file; empty, or one that cannot be read, leaves the issuer's box without a logo.
  std::string Logo;
  int CasasQuantidade = 2;
  int CasasValorUnitario = 2;
  // 1 portrait (the only layout drawn here; others print as portrait).
  int TipoDANFE = 1;
  // The cancelled mark on every page.
  bool Cancelada = false;
};

// "1.234,56": thousands with dots, the decimals after a comma.
std::string FormatarNumeroBR(double valor, int casas);
// The 44 digits of the key in groups of four.
std::string ChaveAgrupada(const std::string& chave);

// The forms as banded reports (pages of A4), for those who render or inspect them; a report keeps what it
// prints, so the document and the settings may go before it.
platform::report::Report FormularioDANFe(const TNFe& nfe, const TConfiguracaoDANFe& configuracao);
platform::report::Report FormularioDANFCom(const TNFCom& nfcom, const TConfiguracaoDANFe& configuracao);

std::string DANFePdf(const TNFe& nfe, const TConfiguracaoDANFe& configuracao);
std::string DANFComPdf(const TNFCom& nfcom, const TConfiguracaoDANFe& configuracao);

// The document an event's copy names, taken from the document itself.
struct TDocumentoDoEvento {
  int32_t Modelo = 55;
  int32_t Serie = 0;
  int32_t Numero = 0;
  double dhEmi = 0;
  int32_t fusoHorario = -180;
  std::string Chave;
  std::string EmitenteNome, EmitenteDocumento, EmitenteIE;
  std::string DestinatarioNome, DestinatarioDocumento;
};
TDocumentoDoEvento DocumentoDoEvento(const TNFe& nfe);
TDocumentoDoEvento DocumentoDoEvento(const TNFCom& nfcom);

// The copy of a processed event of the document (procEventoNFe or procEventoNFCom: the signed event and
// its registration): the document, the event, its registration and the text it carries. The report
// holds its texts (nothing refers back to the arguments). XmlError when the text is no processed event.
platform::report::Report FormularioEvento(const TDocumentoDoEvento& documento, const std::string& xmlEvento,
                                          const TConfiguracaoDANFe& configuracao);
std::string EventoPdf(const TDocumentoDoEvento& documento, const std::string& xmlEvento,
                      const TConfiguracaoDANFe& configuracao);

}  // namespace nfe
