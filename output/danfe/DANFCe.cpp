/*
 * Builds the NFC-e printed copy. Each TDANFCe reads its configuration once from fiscal parameters
 * and workstation settings. Its constructor then fills the sale data and QR code from the
 * component document. Imprimir picks the receipt path or the form path by parameter. The form path
 * renders a PDF through PdfFormulario and hands it to EnviarCopiaPdf, which prints it or previews
 * it. The static entry points build a throwaway TDANFCe for each call.
 */
#include "output/danfe/DANFCe.h"

#include "fiscal/documents/NotaFiscal.h"
#include "foundation/data/Parametros.h"
#include "foundation/log/Log.h"
#include "foundation/util/SettingsStore.h"
#include "output/danfe/DANFe.h"
#include "output/printing/CupomPedidoESCPOS.h"
#include "output/reports/CupomPedidoReduzidoFR.h"
#include "platform/report/Barcode.h"

namespace vexa {

using zyl::TParametroEnum;

namespace {

zyl::Variant Valor(TParametroEnum numero) {
  return zyl::ValorParametro(numero);
}

// The designer's pixels (96 per inch) in millimetres.
double PixelsMm(int pixels) {
  // Example: the default logo width of 77 px gives 77 × 25.4 / 96 ≈ 20.4 mm.
  return pixels * 25.4 / 96.0;
}

}  // namespace

TConfiguracaoDANFCe::TConfiguracaoDANFCe(const TNotaFiscal& nota) {
  Metodo = static_cast<TMetodoImpressao>(Valor(TParametroEnum::EcfCupomTipoImpressao).AsInteger());
  Impressora = Valor(TParametroEnum::NFCeNomeImpressora).AsString();
  Visualizar = Valor(TParametroEnum::NFCeVisualizaAntes).AsBoolean();
  ImprimeEmUmaLinha = Valor(TParametroEnum::NFCeImprimeItemEmUmaLinha).AsBoolean();
  ImprimeDescAcrescItem = Valor(TParametroEnum::NFCeImprimeDescAcrescItem).AsBoolean();
  ImprimeEAN = Valor(TParametroEnum::NFCeImprimeEAN).AsBoolean();
  // The debt confession needs both the parameter and a payment of type 4 in the document; either
  // one alone leaves it off.
  ConfissaoDivida = Valor(TParametroEnum::VdaPedidoImprimeConfissao).AsBoolean() && nota.TemPagamentoTipo4();
  SelecionarImpressora = false;
  Logo = zyl::ReadSettingText("DANFCe", "Logo", "");
  LogoAltura = zyl::ReadSettingInteger("DANFCe", "LogoAltura", 50);
  LogoLargura = zyl::ReadSettingInteger("DANFCe", "LogoLargura", 77);
  // Brand, port and speed are read only for direct-port printing; the other methods keep the
  // values inherited from the base configuration.
  if (Metodo == TMetodoImpressao::tImpPorta) {
    Marca = static_cast<TMarcaImpressora>(Valor(TParametroEnum::EcfCupomImpressoraMarca).AsInteger());
    Porta = Valor(TParametroEnum::EcfCupomImpressoraPorta).AsString();
    Baud = Valor(TParametroEnum::EcfCupomImpressoraBaud).AsInteger();
  }
}

TDANFCe::TDANFCe(TNotaFiscal& nota) : Nota(nota), Configuracao(std::make_unique<TConfiguracaoDANFCe>(nota)) {
  const nfe::TNFe& nfe = Documento();
  TDadosVenda& venda = Configuracao->DadosVenda;
  // Reset before filling, so only the customer name and the store-credit flag come from this
  // document and everything else keeps its defaults.
  venda = TDadosVenda{};
  venda.Cliente = nfe.dest.xNome;
  venda.Crediario = nota.TemPagamentoTipo4();
  Configuracao->DadosNFCe = TDadosNFCe{};
  Configuracao->DadosNFCe.QRCode = nfe.infNFeSupl.qrCode;
}

const nfe::TNFe& TDANFCe::Documento() {
  return Nota.NFe();
}

void TDANFCe::Imprimir() {
  // Read on every call rather than stored in the configuration, so a parameter change applies to
  // the next print.
  const int modelo = Valor(TParametroEnum::NFCeModeloImpressao).AsInteger();
  // Example: model 4 with the port method gives ESC/POS text and with any other method the banded
  // receipt; model 3 gives the A4 form.
  if (modelo == 1 || modelo == 4) {
    if (Configuracao->Metodo == TMetodoImpressao::tImpPorta)
      TCupomDANFCeESCPOS(*Configuracao, Documento()).Imprimir();
    else
      TCupomDANFCeFortes(Documento(), *Configuracao).Imprimir();
  } else if (modelo == 2 || modelo == 3) {
    ImprimirFormulario(modelo == 3);
  }
}

std::string TDANFCe::PdfFormulario(bool a4) {
  const nfe::TNFe& nfe = Documento();
  // The component's form knows where the key is looked up.
  Configuracao->DadosNFCe.UrlConsulta = nfe.infNFeSupl.urlChave;
  TCupomDANFCeFortes cupom(nfe, *Configuracao);
  cupom.ImprimeQRCodeLateral = true;
  // An empty logo setting skips the image entirely and leaves cupom.Logo untouched.
  if (!Configuracao->Logo.empty()) {
    try {
      cupom.Logo = platform::report::PngBitmap(Configuracao->Logo);
      cupom.LogoAltura = PixelsMm(Configuracao->LogoAltura);
      // The width is capped at the receipt width, while the height is not capped.
      cupom.LogoLargura = std::min(kLarguraCupom, PixelsMm(Configuracao->LogoLargura));
    } catch (const platform::report::ReportError& e) {
      // A missing logo must not stop the consumer's copy.
      zyl::Log("DANFCe sem logotipo: " + std::string(e.what()));
    }
  }
  // The form is built before the page is adjusted, so the A4 settings apply to the already-built
  // report.
  cupom.Formulario->Montar();
  platform::report::Report& relatorio = cupom.Formulario->Relatorio;
  if (a4) {
    relatorio.pageWidth = 210;
    // Centres the receipt-wide content: the left margin is half of what the receipt width leaves
    // of 210 mm.
    relatorio.marginLeft = (210 - kLarguraCupom) / 2;
    relatorio.marginTop = 10;
    relatorio.minPageHeight = 297;
  }
  return relatorio.RenderPdf();
}

void TDANFCe::ImprimirFormulario(bool a4) {
  const std::string pdf = PdfFormulario(a4);
  // No setup is passed, so a preview of this copy finds no current setup and offers no export or
  // e-mail actions.
  EnviarCopiaPdf(pdf, Configuracao->Impressora, Configuracao->Copias, Configuracao->Visualizar,
                 "NFC-e " + std::to_string(Documento().ide.nNF), nullptr);
}

void TDANFCe::Imprimir(TNotaFiscal& nota) {
  zyl::Log("Impressão...\r\nImprimindo NFC-e");
  try {
    TDANFCe(nota).Imprimir();
  } catch (...) {
    zyl::LogBlankLine();
    throw;
  }
  zyl::LogBlankLine();
}

void TDANFCe::MontarEImprimirFortes(TNotaFiscal& nota) {
  // The document is built first because the constructor reads its NFe and QR code.
  nota.Montar();
  TDANFCe(nota).ImprimirFormulario(false);
}

}  // namespace vexa
