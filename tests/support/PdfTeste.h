#pragma once

// Reading back the PDFs the report forms produce, with the tools scripts/setup installs: pdftotext for the
// texts in reading order, pdfinfo for the page size, pdffonts for the fonts, pdftoppm and zbarimg for the QR codes.
// A test that needs them begins with MARDO_REQUIRE_PDF_TOOLS(), which skips it only when a tool is absent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mardo::test {

// The missing tools, or empty when all are there.
std::string FerramentasPdfAusentes();

// The page's text as pdftotext lays it out (-layout).
std::string TextoPdf(const std::string& pdf);

struct TamanhoPagina {
  double larguraMm = 0;
  double alturaMm = 0;
};
// The first page's size; zero when pdfinfo does not say.
TamanhoPagina TamanhoPaginaPdf(const std::string& pdf);

// The fonts the PDF embeds, as pdffonts lists them.
std::string FontesPdf(const std::string& pdf);

// The texts of the QR codes zbarimg finds on the page rendered at 300 dpi, one per line.
std::string QrCodesPdf(const std::string& pdf);

// The text with every run of blanks and line breaks made one blank, so that a wrapped line reads as one.
std::string EspacosSimples(const std::string& texto);

// True when every piece is in the text, each after the one before, blanks and line breaks compared as
// one blank (pdftotext's spacing follows the glyphs' positions).
::testing::AssertionResult NaOrdem(const std::string& texto, const std::vector<std::string>& pedacos);

}  // namespace mardo::test

#define MARDO_REQUIRE_PDF_TOOLS()                                                                      \
  do {                                                                                                 \
    if (const std::string ausentes = ::mardo::test::FerramentasPdfAusentes(); !ausentes.empty())        \
      GTEST_SKIP() << "needs " << ausentes << " (scripts/setup installs poppler-utils and zbar-tools)"; \
  } while (0)
