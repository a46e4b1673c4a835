// Paged reports (bands moved to the next page, page headers repeated, page numbers) and the images the
// A4 forms draw: Code 128 C barcodes read back with zbarimg, PNG logos.

#include "platform/report/Barcode.h"
#include "platform/report/Report.h"
#include "tests/support/PdfTeste.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform::report {
namespace {

using mardo::test::NaOrdem;

Band Banda(const std::string& nome, const std::string& texto, double altura) {
  Band band;
  band.name = nome;
  band.height = altura;
  band.grows = false;
  band.Label("l" + nome, 0, 0, 100, 4, texto);
  return band;
}

TEST(PagedReportTest, BandsThatDoNotFitStartANewPageWithTheHeadersAndNumbers) {
  Report report;
  report.pageWidth = 120;
  report.pageHeight = 60;
  report.marginTop = 5;
  report.marginBottom = 5;
  report.AddBand(Banda("Topo", "Pagina {pagina} de {paginas}", 10));
  SubDetail linhas;
  linhas.records = 9;
  int atual = 0;
  linhas.onRecord = [&atual](int registro) { atual = registro; };
  Band linha = Banda("Linha", "", 10);
  linha.beforePrint = [&atual](Band& b) { b["lLinha"].text = "linha " + std::to_string(atual + 1); };
  linhas.details.push_back(linha);
  report.AddSubDetail(linhas);
  report.pageHeaders.push_back(Banda("Continua", "Continuação {pagina}/{paginas}", 5));

  const std::vector<Page> paginas = report.PreparePages();
  // 50 mm of room: page 1 takes the top and 4 lines, the next ones a header and 4 lines.
  ASSERT_EQ(paginas.size(), 3u);
  for (const auto& pagina : paginas) {
    EXPECT_DOUBLE_EQ(pagina.height, 60);
    EXPECT_LE(pagina.bands.back().top + pagina.bands.back().height, 55.0 + 1e-9);
  }
  EXPECT_EQ(paginas[0].bands[0].elements[0].text, "Pagina 1 de 3");
  EXPECT_EQ(paginas[1].bands[0].name, "Continua");
  EXPECT_EQ(paginas[2].bands[0].elements[0].text, "Continuação 3/3");

  MARDO_REQUIRE_PDF_TOOLS();
  const std::string texto = mardo::test::TextoPdf(report.RenderPdf(paginas));
  std::vector<std::string> esperado = {"Pagina 1 de 3"};
  for (int i = 1; i <= 9; ++i) esperado.push_back("linha " + std::to_string(i) + " ");
  EXPECT_TRUE(NaOrdem(texto + " ", esperado));
  EXPECT_NE(texto.find('\f'), std::string::npos);
}

TEST(PagedReportTest, ABandTallerThanAPagePrintsAloneInsteadOfLooping) {
  Report report;
  report.pageWidth = 100;
  report.pageHeight = 40;
  report.AddBand(Banda("Um", "um", 10));
  report.AddBand(Banda("Enorme", "enorme", 80));
  report.AddBand(Banda("Dois", "dois", 10));
  const std::vector<Page> paginas = report.PreparePages();
  ASSERT_EQ(paginas.size(), 3u);
  EXPECT_EQ(paginas[1].bands.size(), 1u);
  EXPECT_EQ(paginas[1].bands[0].name, "Enorme");
}

struct TCasoCodigo {
  const char* Nome;
  std::string Digitos;
};

class Code128Test : public ::testing::TestWithParam<TCasoCodigo> {};

TEST_P(Code128Test, TheRenderedBarcodeDecodesToTheDigits) {
  MARDO_REQUIRE_PDF_TOOLS();
  Report report;
  report.pageWidth = 120;
  Band banda;
  banda.name = "Codigo";
  banda.height = 20;
  banda.Image("imgCodigo", 5, 2, 110, 15, Code128CBitmap(GetParam().Digitos));
  report.AddBand(banda);
  EXPECT_EQ(mardo::test::QrCodesPdf(report.RenderPdf()), GetParam().Digitos);
}

INSTANTIATE_TEST_SUITE_P(Chaves, Code128Test,
                         ::testing::Values(TCasoCodigo{"ChaveDeAcesso", "35261212345678000195550010000001231000001235"},
                                           TCasoCodigo{"Zeros", "000000"},
                                           TCasoCodigo{"Noves", "99999999999999"}),
                         [](const auto& info) { return std::string(info.param.Nome); });

TEST(Code128Test, AnOddCountOrALetterIsRefused) {
  EXPECT_THROW(Code128CBitmap("123"), ReportError);
  EXPECT_THROW(Code128CBitmap("12A4"), ReportError);
  EXPECT_THROW(Code128CBitmap(""), ReportError);
  const Bitmap codigo = Code128CBitmap("1234");
  // quiet zones 10 + start 11 + two symbols 22 + check 11 + stop 13.
  EXPECT_EQ(codigo.width, 10 + 11 + 22 + 11 + 13 + 10);
  EXPECT_EQ(codigo.pixels.front(), 255);
  EXPECT_EQ(codigo.pixels[10], 0);
}

TEST(PngBitmapTest, APngBecomesGreyWithTransparencyAsPaperAndAMissingFileIsAnError) {
  const std::string caminho = (std::filesystem::temp_directory_path() / "logo-teste-png.png").string();
  cairo_surface_t* imagem = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
  cairo_t* cr = cairo_create(imagem);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 0, 0, 2, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(imagem, caminho.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(imagem);

  const Bitmap logo = PngBitmap(caminho);
  EXPECT_EQ(logo.width, 4);
  EXPECT_EQ(logo.height, 2);
  EXPECT_EQ(logo.pixels[0], 0);
  EXPECT_EQ(logo.pixels[3], 255);
  std::filesystem::remove(caminho);
  EXPECT_THROW(PngBitmap(caminho), ReportError);
}

}  // namespace
}  // namespace platform::report
