// The band engine: which bands print, how memos grow, the page's size, and the PDF read back with
// pdftotext, pdfinfo, pdftoppm and zbarimg.

#include "platform/report/QrCode.h"
#include "platform/report/Report.h"
#include "tests/support/PdfTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::report {
namespace {

using mardo::test::NaOrdem;

std::vector<std::string> Nomes(const Page& page) {
  std::vector<std::string> nomes;
  for (const auto& band : page.bands) nomes.push_back(band.name);
  return nomes;
}

Band Banda(const std::string& nome, const std::string& texto, double altura = 4) {
  Band band;
  band.name = nome;
  band.height = altura;
  band.Label("l" + nome, 0, 0, 74, altura, texto);
  return band;
}

TEST(ReportEngineTest, BandsPrintInOrderOnlyWhenVisibleAndTheirConditionHolds) {
  Report report;
  int registros = 0;
  report.AddBand(Banda("Cabecalho", "Topo"));
  Band oculta = Banda("Oculta", "nunca");
  oculta.visible = false;
  report.AddBand(oculta);
  Band condicional = Banda("Condicional", "talvez");
  condicional.printIf = [&registros] { return registros > 2; };
  SubDetail itens;
  itens.name = "Itens";
  itens.headers.push_back(Banda("Legenda", "Item"));
  itens.records = 3;
  std::vector<int> vistos;
  itens.onRecord = [&](int n) {
    vistos.push_back(n);
    ++registros;
  };
  Band item = Banda("Item", "");
  item.beforePrint = [&registros](Band& band) { band["lItem"].text = "item " + std::to_string(registros); };
  itens.details.push_back(item);
  itens.summaries.push_back(Banda("Gap", "", 1));
  report.AddSubDetail(itens);
  report.AddBand(condicional);

  const Page page = report.Prepare();
  EXPECT_EQ(Nomes(page), (std::vector<std::string>{"Cabecalho", "Legenda", "Item", "Item", "Item", "Gap",
                                                   "Condicional"}));
  EXPECT_EQ(vistos, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(page.bands[4].elements[0].text, "item 3");
  // Bands follow one another from the top margin.
  EXPECT_DOUBLE_EQ(page.bands[0].top, 2);
  EXPECT_DOUBLE_EQ(page.bands[1].top, 6);
}

TEST(ReportEngineTest, AGrowingMemoPushesItsBandAndHiddenFlowingElementsTakeNoRoom) {
  Report report;
  Band band;
  band.name = "Corpo";
  band.height = 4;
  const std::string longo(400, 'x');
  band.Memo("curto", 0, 0, 74, 3, "curto").flow = true;
  Element& oculto = band.Memo("oculto", 0, 0, 74, 3, "oculto");
  oculto.flow = true;
  oculto.visible = false;
  band.Memo("longo", 0, 0, 74, 3, std::string(60, 'a') + " " + std::string(60, 'b') + " " + std::string(60, 'c'))
      .flow = true;
  report.AddBand(band);
  Band parado = band;
  parado.name = "Parado";
  parado.grows = false;
  report.AddBand(parado);

  const Page page = report.Prepare();
  ASSERT_EQ(page.bands.size(), 2u);
  const auto& corpo = page.bands[0];
  ASSERT_EQ(corpo.elements.size(), 2u);
  EXPECT_EQ(corpo.elements[1].name, "longo");
  EXPECT_DOUBLE_EQ(corpo.elements[1].top, corpo.elements[0].top + corpo.elements[0].height);
  // Three words too long for one line each: at least three lines.
  EXPECT_GT(corpo.elements[1].height, 3 * report.TextHeight("a", Font{}, 74, true) - 0.01);
  EXPECT_DOUBLE_EQ(corpo.height, corpo.elements[1].top + corpo.elements[1].height);
  EXPECT_DOUBLE_EQ(page.bands[1].height, 4);
}

// Forms keep what an add returns while they add more; many adds would move a growing array's items.
TEST(ReportEngineTest, ReferencesReturnedByAnAddStayValidWhileMoreAreAdded) {
  Report report;
  Band& primeira = report.AddBand(Banda("Primeira", "um"));
  Element& oculto = primeira.Memo("oculto", 0, 0, 74, 3, "oculto");
  for (int n = 0; n < 100; ++n) primeira.Label("l" + std::to_string(n), 0, 0, 74, 3, "x");
  SubDetail& itens = report.AddSubDetail(SubDetail{});
  for (int n = 0; n < 100; ++n) report.AddBand(Banda("B" + std::to_string(n), "b"));
  oculto.visible = false;
  oculto.text = "mudado";
  primeira.name = "Renomeada";
  itens.headers.push_back(Banda("Legenda", "Item"));
  Band& legenda = itens.headers.back();
  for (int n = 0; n < 100; ++n) itens.headers.push_back(Banda("H" + std::to_string(n), "h"));
  legenda.visible = false;

  const Page page = report.Prepare();
  ASSERT_EQ(page.bands.size(), 201u);
  EXPECT_EQ(page.bands[0].name, "Renomeada");
  EXPECT_EQ(page.bands[0].elements.size(), 101u);
  for (const auto& e : page.bands[0].elements) EXPECT_NE(e.name, "oculto");
  EXPECT_EQ(page.bands[1].name, "H0");
}

TEST(ReportEngineTest, PageHeightIsAtLeastTheMinimumAndElseTheBandsPlusTheExtra) {
  Report curto;
  curto.AddBand(Banda("A", "a", 20));
  EXPECT_DOUBLE_EQ(curto.Prepare().height, 100);

  Report longo;
  for (int n = 0; n < 12; ++n) longo.AddBand(Banda("B" + std::to_string(n), "b", 10.2));
  // 122.4 mm of bands, rounded, plus 10.
  EXPECT_DOUBLE_EQ(longo.Prepare().height, 132);
}

TEST(ReportEngineTest, TheQrBitmapHasOnePixelPerModuleAndAQuietZoneOfOne) {
  const Bitmap qr = QrCodeBitmap("https://exemplo/?p=1");
  // Version 2 at level M: 25 modules, plus one on each side.
  EXPECT_EQ(qr.width, 27);
  EXPECT_EQ(qr.height, 27);
  for (int n = 0; n < qr.width; ++n) {
    EXPECT_EQ(qr.pixels[static_cast<std::size_t>(n)], 255) << "top row, column " << n;
    EXPECT_EQ(qr.pixels[static_cast<std::size_t>(n * qr.width)], 255) << "left column, row " << n;
  }
  // The finder pattern's corner is dark.
  EXPECT_EQ(qr.pixels[static_cast<std::size_t>(qr.width + 1)], 0);
  EXPECT_THROW(QrCodeBitmap(std::string(8000, '7')), ReportError);
}

TEST(ReportPdfTest, ThePdfHoldsTheTextsInOrderOnAPageOfTheReportsWidth) {
  MARDO_REQUIRE_PDF_TOOLS();
  Report report;
  report.AddBand(Banda("Titulo", "Relatório de Vendas"));
  Band corpo;
  corpo.name = "Corpo";
  // Data texts are drawn as they are: no markup, and bad bytes do not lose the rest.
  corpo.Memo("m", 0, 0, 74, 4, "<b>negrito?</b> & <i>\nsegunda linha \xFF fim");
  report.AddBand(corpo);
  Band direita;
  direita.name = "Total";
  direita.height = 4;
  direita.Label("r", 0, 0, 40, 4, "Total");
  direita.Label("v", 40, 0, 34, 4, "R$ 1.234,50", Font{}, Align::Right);
  report.AddBand(direita);

  const std::string pdf = report.RenderPdf();
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(pdf),
                      {"Relatório de Vendas", "<b>negrito?</b> & <i>", "segunda linha", "fim", "Total", "R$ 1.234,50"}));
  const auto tamanho = mardo::test::TamanhoPaginaPdf(pdf);
  EXPECT_NEAR(tamanho.larguraMm, 74, 0.1);
  EXPECT_NEAR(tamanho.alturaMm, 100, 0.1);
  EXPECT_NE(mardo::test::FontesPdf(pdf).find("LiberationSans"), std::string::npos);
}

TEST(ReportPdfTest, TextThatDoesNotFitIsLeftOutNotHiddenUnderAClip) {
  MARDO_REQUIRE_PDF_TOOLS();
  Report report;
  Band band;
  band.name = "Fixa";
  band.grows = false;
  band.height = 4;
  // One line's room for a memo of three; a label half the page wide.
  band.Memo("m", 0, 0, 74, 4, "primeira linha\nsegunda linha\nterceira linha").grows = false;
  report.AddBand(band);
  Band rotulo;
  rotulo.name = "Rotulo";
  rotulo.height = 4;
  rotulo.Label("l", 0, 0, 30, 4, "Cabe aqui mas nao cabe de jeito nenhum nesta largura");
  report.AddBand(rotulo);
  const std::string texto = mardo::test::EspacosSimples(mardo::test::TextoPdf(report.RenderPdf()));
  EXPECT_TRUE(NaOrdem(texto, {"primeira linha", "Cabe aqui"}));
  EXPECT_EQ(texto.find("segunda"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("nenhum"), std::string::npos) << texto;
}

TEST(ReportPdfTest, AQrImageDecodesToItsText) {
  MARDO_REQUIRE_PDF_TOOLS();
  const std::string texto =
      "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35261212345678000195650010000004211000004219|2|2|1|"
      "ABCDEF0123456789";
  Report report;
  Band band;
  band.name = "QR";
  band.height = 32;
  band.Image("qr", 22, 1, 30, 30, QrCodeBitmap(texto));
  report.AddBand(band);
  EXPECT_EQ(mardo::test::QrCodesPdf(report.RenderPdf()), texto);
}

}  // namespace
}  // namespace platform::report
