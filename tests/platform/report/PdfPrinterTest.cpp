// Sending a PDF to the tests' private CUPS scheduler, and the preview and printer-setup hooks.

#include "platform/report/PdfPrinter.h"
#include "tests/support/CupsdTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform::report {
namespace {

const std::string kPdf = "%PDF-1.5\n% um relatório de teste\n%%EOF\n";

std::size_t Ocorrencias(const std::string& texto, const std::string& trecho) {
  std::size_t n = 0;
  for (std::size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
  return n;
}

TEST(PdfPrinterTest, TheQueueReceivesThePdfWithTheCopiesAsked) {
  MARDO_REQUIRE_CUPSD();
  const std::size_t antes = mardo::test::SaidaFilaCups("Caixa").size();
  PrintPdf(kPdf, "Caixa", 2, "Relatório");
  const std::string saida = mardo::test::AguardarSaidaFilaCups("Caixa", antes + 2 * kPdf.size()).substr(antes);
  EXPECT_EQ(saida, kPdf + kPdf);
}

TEST(PdfPrinterTest, WithoutAPrinterNameTheDefaultQueuePrints) {
  MARDO_REQUIRE_CUPSD();
  const std::size_t antes = mardo::test::SaidaFilaCups("Cozinha").size();
  PrintPdf(kPdf, "", 1, "Relatório");
  EXPECT_EQ(mardo::test::AguardarSaidaFilaCups("Cozinha", antes + kPdf.size()).substr(antes), kPdf);
}

TEST(PdfPrinterTest, AStoppedOrUnknownQueueIsAnError) {
  MARDO_REQUIRE_CUPSD();
  try {
    PrintPdf(kPdf, "Parada", 1, "Relatório");
    ADD_FAILURE() << "a stopped queue printed";
  } catch (const PrintError& e) {
    EXPECT_STREQ(e.what(), "Impressora \"Parada\": fila de impressão parada");
  }
  try {
    PrintPdf(kPdf, "Inexistente", 1, "Relatório");
    ADD_FAILURE() << "an unknown queue printed";
  } catch (const PrintError& e) {
    EXPECT_STREQ(e.what(), "Impressora \"Inexistente\": não encontrada");
  }
  EXPECT_EQ(Ocorrencias(mardo::test::SaidaFilaCups("Parada"), "%PDF"), 0u);
}

TEST(PdfPrinterTest, PreviewAndPrinterSetupGoThroughTheirHooks) {
  const std::string caminho = SavePdfToTemp(kPdf, "teste-visualizacao");
  std::ifstream entrada(caminho, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(entrada), {}), kPdf);
  EXPECT_EQ(std::filesystem::path(caminho).extension(), ".pdf");

  EXPECT_FALSE(ShowPreview(caminho));
  std::string recebido;
  SetPreviewHook([&recebido](const std::string& path) { recebido = path; });
  EXPECT_TRUE(ShowPreview(caminho));
  EXPECT_EQ(recebido, caminho);
  SetPreviewHook({});
  std::filesystem::remove(caminho);

  std::string impressora = "Caixa";
  int copias = 1;
  // No dialog to show: cancelled.
  EXPECT_FALSE(RunPrinterSetup(impressora, copias));
  SetPrinterSetupHook([](std::string& nome, int& n) {
    nome = "Cozinha";
    n = 3;
    return true;
  });
  EXPECT_TRUE(RunPrinterSetup(impressora, copias));
  EXPECT_EQ(impressora, "Cozinha");
  EXPECT_EQ(copias, 3);
  SetPrinterSetupHook([](std::string&, int&) { return false; });
  EXPECT_FALSE(RunPrinterSetup(impressora, copias));
  SetPrinterSetupHook({});
}

}  // namespace
}  // namespace platform::report
