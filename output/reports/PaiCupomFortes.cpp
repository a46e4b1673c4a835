/*
 * Shared pieces for the receipt forms. It converts the designer's pixel sizes to points and line
 * heights in millimetres, builds the emission and issuer text lines, and makes the standard header
 * and footer bands. It also sets the page and sends a form out as PDF. The base constructor sets
 * the page and fills Emitente from the current company before any derived constructor runs, so
 * header bands built there see the issuer.
 */
#include "output/reports/PaiCupomFortes.h"

#include "fiscal/participants/EmitenteNFe.h"
#include "fiscal/participants/Empresa.h"
#include "foundation/log/Log.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/FormatSettings.h"
#include "foundation/util/Strings.h"
#include "output/printing/CupomESCPOS.h"
#include "platform/report/PdfPrinter.h"

namespace vexa {

rel::Font FontePixels(double pixels, bool negrito, bool italico) {
  // At 96 pixels and 72 points per inch, 16 px becomes 12 pt.
  return rel::Font{pixels * 72.0 / 96.0, negrito, italico};
}

double AlturaLinha(const rel::Font& fonte) {
  // A point is 0.3528 mm; the line keeps the font's usual leading.
  return fonte.size * 0.3528 * 1.2;
}

std::string SemControlesMemo(std::string_view texto) {
  std::string limpo;
  for (char c : texto) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so multibyte UTF-8 letters survive. Tab, \r and DEL are
    // dropped.
    if (c == '\n' || (byte >= 0x20 && byte != 0x7F)) limpo += c;
  }
  return limpo;
}

std::string LinhaCOO(double data, int32_t coo, int32_t pedido, int32_t caixa) {
  std::string texto =
      "Emissão " + zyl::FormatDateTime("dd/mm/yyyy hh:nn:ss", zyl::TDateTime(data), zyl::DisplayFormatSettings()) + "  ";
  // A positive COO wins over the order number. When neither is positive, nothing is written
  // between the date's two spaces and the single space below.
  if (coo > 0) {
    texto += "Nº COO: " + Z(coo, 6);
  } else if (pedido > 0) {
    texto += "Nº PEDIDO: " + Z(pedido, 6);
  }
  // This space is always added, even with no register. LinhaEmissaoRelatorio removes it by popping
  // the last character.
  texto += " ";
  if (caixa > 0) texto += "CAIXA: " + Z(caixa, 3);
  return texto;
}

std::string DocumentosEmitente(const nfe::TEmit& emitente) {
  std::string texto = "CNPJ:" + zyl::FormatCpfCnpj(emitente.CNPJCPF);
  if (!zyl::Trim(emitente.IE).empty()) texto += " IE:" + zyl::Trim(emitente.IE);
  if (!zyl::Trim(emitente.IM).empty()) texto += " IM:" + zyl::Trim(emitente.IM);
  return texto;
}

std::string EnderecoEmitente(const nfe::TEmit& emitente) {
  const auto& e = emitente.enderEmit;
  std::string texto = zyl::Trim(e.xLgr);
  // Only values that are not blank are added, each trimmed and after its separator. The street
  // itself is not checked, so with an empty street the line starts with ", ".
  const auto parte = [&texto](const std::string& separador, const std::string& valor) {
    if (!zyl::Trim(valor).empty()) texto += separador + zyl::Trim(valor);
  };
  parte(", ", e.nro);
  parte(" - ", e.xCpl);
  parte(" - ", e.xBairro);
  parte(" - ", e.xMun);
  parte(" - ", e.UF);
  if (e.CEP > 0) {
    const std::string cep = Z(e.CEP, 8);
    // The eight characters are cut 2, 3 and the rest, so abcdefgh prints as ab.cde-fgh.
    texto += " - " + cep.substr(0, 2) + "." + cep.substr(2, 3) + "-" + cep.substr(5);
  }
  if (!zyl::Trim(e.fone).empty()) texto += " - FONE: " + FormatarFone(e.fone);
  return texto;
}

rel::Band BandaCabecalho(const nfe::TEmit& emitente) {
  rel::Band banda;
  banda.name = "rlbCabecalho";
  const rel::Font fantasia = FontePixels(16, true), normal{8, false, false};
  const auto centro = rel::Align::Center;
  double y = 0;
  // Each memo is placed at the running y, which then grows by that font's line height.
  const auto linha = [&](const char* nome, const std::string& texto, rel::Font fonte) {
    rel::Element& e = banda.Memo(nome, 0, y, kLarguraCupom, AlturaLinha(fonte), texto, fonte, centro);
    e.flow = true;
    e.top = 0;
    y += AlturaLinha(fonte);
  };
  linha("lNomeFantasia", zyl::Trim(emitente.xFant), fantasia);
  linha("lRazaoSocial", zyl::Trim(emitente.xNome), normal);
  linha("lEmitCNPJ_IE_IM", DocumentosEmitente(emitente), normal);
  linha("lEndereco", EnderecoEmitente(emitente), normal);
  banda.Line(0, 0.5, kLarguraCupom).flow = true;
  return banda;
}

rel::Band BandaFabricante() {
  rel::Band banda;
  banda.name = "rlbVexaTecnologia";
  const rel::Font fonte{7, true, false};
  banda.Line(0, 0.3, kLarguraCupom);
  banda.Label("lVexa", 0, 0.8, kLarguraCupom, AlturaLinha(fonte),
              SiteFabricante() + "  VEXA Tecnologia " + TelefoneFabricante(), fonte, rel::Align::Center);
  banda.Line(0, 1.3 + AlturaLinha(fonte), kLarguraCupom);
  // The lower line sits at 1.3 mm plus the text height, and the band adds 0.3 mm below it. At 7
  // pt, that is about 2.96 mm of text, a line at 4.26 mm and a band 4.56 mm tall.
  banda.height = 1.6 + AlturaLinha(fonte);
  return banda;
}

void ConfigurarPagina(rel::Report& relatorio) {
  relatorio.pageWidth = kLarguraCupom;
  relatorio.marginLeft = 0;
  relatorio.marginTop = 2;
  relatorio.marginRight = 0;
  relatorio.marginBottom = 0;
}

void EnviarRelatorio(rel::Report& relatorio, const TDestinoImpressao& destino) {
  // The PDF is rendered first, so a rendering failure raises before any file is written or
  // anything prints.
  const std::string pdf = relatorio.RenderPdf();
  if (destino.Visualizar) {
    const std::string caminho = rel::SavePdfToTemp(pdf, "mardo-cupom");
    // No preview window here: whoever shows one installs the hook.
    if (!rel::ShowPreview(caminho)) zyl::Log("Visualização do relatório gravada em " + caminho);
    return;
  }
  rel::PrintPdf(pdf, destino.Impressora, destino.Copias, destino.Titulo);
}

TPaiCupomFortes::TPaiCupomFortes() {
  ConfigurarPagina(Relatorio);
  // Without a current company, Emitente stays as it was built and the header prints blank fields.
  if (auto empresa = EmpresaAtual()) PreencherEmitenteNFe(*empresa, Emitente);
}

}  // namespace vexa
