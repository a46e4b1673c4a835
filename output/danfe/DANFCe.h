#pragma once

// The printed copy of an NFC-e (DANFCe): its print settings and the choice, by parameter 419, between the
// system's own receipts (banded form or ESC/POS text, by parameter 314) and the fiscal component's forms
// (80 mm with the QR code beside the consumer, or the same content on A4).

#include "output/printing/ConfiguracaoImpressao.h"
#include "platform/nfe/NFe.h"

#include <memory>
#include <string>

namespace vexa {

class TNotaFiscal;

class TConfiguracaoDANFCe : public TConfiguracaoImpressaoPedido {
public:
  // The order receipt's settings, then the NFC-e's: kind 314 (brand, port and speed 315-317 for ESC/POS),
  // printer 418, preview 421, item options 415-417, debt confession (181 and a store-credit payment), the
  // logo of the workstation settings "DANFCe".
  explicit TConfiguracaoDANFCe(const TNotaFiscal& nota);

  std::string Logo;
  int LogoAltura = 50;
  int LogoLargura = 77;
};

class TDANFCe {
public:
  // Fills the sale data and the QR code from the document's fiscal-component document.
  explicit TDANFCe(TNotaFiscal& nota);

  TNotaFiscal& Nota;
  std::unique_ptr<TConfiguracaoDANFCe> Configuracao;

  // By parameter 419: 1 and 4 the system's receipt, 2 the component's 80 mm form, 3 its A4 form, others
  // nothing. Raises what the printing raised.
  void Imprimir();

  // Logs, prints and frees, the blank marker logged even after a failure.
  static void Imprimir(TNotaFiscal& nota);
  // Builds the document, then prints the component's 80 mm form.
  static void MontarEImprimirFortes(TNotaFiscal& nota);

  // The component's form as PDF: 80 mm (a4 false) or A4.
  std::string PdfFormulario(bool a4);

private:
  void ImprimirFormulario(bool a4);
  const nfe::TNFe& Documento();
};

}  // namespace vexa
