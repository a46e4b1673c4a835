// The generic report as a banded form, read back from its PDF, and Imprimir's dispatch: preview, the
// spooler through the tests' private scheduler, the port, and a failure that answers false.

#include "foundation/log/Log.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/Messages.h"
#include "output/reports/CupomRelatorioFR.h"
#include "platform/report/PdfPrinter.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/CaseName.h"
#include "tests/support/CupsdTeste.h"
#include "tests/support/PdfTeste.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexa {
namespace {

using mardo::test::NaOrdem;

std::string Ler(const std::string& caminho) {
  std::ifstream entrada(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(entrada), {});
}

// Counts occurrences, advancing one character past each match, so overlapping matches are counted
// too.
std::size_t Ocorrencias(const std::string& texto, const std::string& trecho) {
  std::size_t n = 0;
  for (std::size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
  return n;
}

class RelatorioFRTest : public ::testing::Test {
protected:
  // Every test starts from the spool method, a fixed date, a full issuer and two body lines.
  RelatorioFRTest() : relatorio_(TMetodoImpressao::tImpSpool) {
    relatorio_.Data = zyl::EncodeDateTime(2026, 12, 14, 10, 30, 0);
    auto& e = relatorio_.Emitente;
    e.xFant = "Cantina";
    e.xNome = "Cantina Comercio de Alimentos Ltda";
    e.CNPJCPF = "12345678000195";
    e.IE = "123456789";
    e.enderEmit.xLgr = "Rua das Flores";
    e.enderEmit.nro = "120";
    e.enderEmit.xBairro = "Centro";
    e.enderEmit.xMun = "Campinas";
    e.enderEmit.UF = "SP";
    // The CEP is numeric here and prints masked as 13.010-020.
    e.enderEmit.CEP = 13010020;
    e.enderEmit.fone = "1932345678";
    relatorio_.AdicionarLinha("Pizza Calabresa      2   91,80");
    relatorio_.AdicionarLinha("Suco de Laranja      1   15,00");
  }
  // Clears both global hooks, so a capture left by a failing test cannot outlive its locals.
  ~RelatorioFRTest() override {
    platform::report::SetPreviewHook({});
    zyl::SetMessageHook({});
  }

  // The PDF Imprimir hands to the preview.
  std::string Visualizado() {
    // Unlike the other file's helper, this one leaves preview switched on in the fixture's report.
    relatorio_.Configuracao.Visualizar = true;
    std::string caminho;
    platform::report::SetPreviewHook([&caminho](const std::string& path) { caminho = path; });
    // Imprimir answers true when the preview is written.
    EXPECT_TRUE(relatorio_.Imprimir());
    platform::report::SetPreviewHook({});
    const std::string pdf = Ler(caminho);
    std::filesystem::remove(caminho);
    return pdf;
  }

  TRelatorioGenerico relatorio_;
};

TEST_F(RelatorioFRTest, HeaderTitlesBodyAndFooterOnAPageOfAtLeastTheMinimum) {
  MARDO_REQUIRE_PDF_TOOLS();
  relatorio_.Titulo = "Fechamento de Caixa";
  relatorio_.Subtitulo2 = "Turno da noite";
  const std::string pdf = Visualizado();
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(pdf),
                      {"Cantina", "Cantina Comercio de Alimentos Ltda", "CNPJ:12.345.678/0001-95 IE:123456789",
                       // The address wraps at the page's width.
                       "Rua das Flores, 120 - Centro - Campinas - SP - 13.010-020 -", "FONE: (19)3234-5678",
                       "Emissão 14/12/2026 10:30:00", "Fechamento de Caixa", "Turno da noite", "Pizza Calabresa",
                       "Suco de Laranja", "VEXA Tecnologia"}));
  const auto tamanho = mardo::test::TamanhoPaginaPdf(pdf);
  EXPECT_NEAR(tamanho.larguraMm, 74, 0.1);
  EXPECT_NEAR(tamanho.alturaMm, 100, 0.1);
}

TEST_F(RelatorioFRTest, TitleBandsPrintOnlyWhenSet) {
  relatorio_.Subtitulo1 = "Somente o segundo";
  // Only Subtitulo1 is set, and the only title band prepared is rlbTitulo2. The unset Titulo adds
  // no band.
  TCupomRelatorioFR cupom(relatorio_);
  std::vector<std::string> bandas;
  for (const auto& banda : cupom.Relatorio.Prepare().bands) bandas.push_back(banda.name);
  EXPECT_EQ(bandas, (std::vector<std::string>{"rlbCabecalho", "rlbCabecalhoCOO", "rlbTitulo2", "rlbCorpo",
                                              "rlbVexaTecnologia"}));
}

TEST_F(RelatorioFRTest, ALongBodyMakesATallerPage) {
  MARDO_REQUIRE_PDF_TOOLS();
  // Sixty extra lines push the bands past 100 mm. The page height then follows the bands instead
  // of the minimum.
  for (int n = 0; n < 60; ++n) relatorio_.AdicionarLinha("Linha " + std::to_string(n));
  TCupomRelatorioFR cupom(relatorio_);
  const auto pagina = cupom.Relatorio.Prepare();
  double bandas = 0;
  for (const auto& banda : pagina.bands) bandas += banda.height;
  ASSERT_GT(bandas, 100);
  // The height is the rounded sum of the band heights plus 10. For example, bands summing to 187,4
  // give 187 + 10 = 197.
  EXPECT_DOUBLE_EQ(pagina.height, std::round(bandas) + 10);
  const std::string pdf = Visualizado();
  EXPECT_NEAR(mardo::test::TamanhoPaginaPdf(pdf).alturaMm, pagina.height, 0.1);
  EXPECT_TRUE(NaOrdem(mardo::test::TextoPdf(pdf), {"Linha 0", "Linha 30", "Linha 59", "VEXA Tecnologia"}));
}

struct CasoEmissao {
  std::string Text;
  int32_t COO, Pedido, Caixa;
  std::string Terminal;
  std::string Esperado;
};

class LinhaEmissaoTest : public ::testing::TestWithParam<CasoEmissao> {};

TEST_P(LinhaEmissaoTest, ShowsTheCooOrTheOrderOrTheTerminal) {
  const auto& caso = GetParam();
  TRelatorioGenerico relatorio(TMetodoImpressao::tImpSpool);
  relatorio.Data = zyl::EncodeDateTime(2026, 12, 14, 10, 30, 0);
  relatorio.COO = caso.COO;
  relatorio.Pedido = caso.Pedido;
  relatorio.Caixa = caso.Caixa;
  relatorio.Configuracao.Terminal = caso.Terminal;
  // A positive COO wins, with the register. Otherwise a positive order shows, keeping a trailing
  // space when the register is 0. With neither, the terminal shows. With no terminal either, only
  // the date and two spaces remain. A COO of -1 counts as absent.
  EXPECT_EQ(LinhaEmissaoRelatorio(relatorio), caso.Esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LinhaEmissaoTest,
    ::testing::Values(
        CasoEmissao{"coo and register", 123, 57, 2, "CAIXA-01", "Emissão 14/12/2026 10:30:00  Nº COO: 000123 CAIXA: 002"},
        CasoEmissao{"order without register", 0, 57, 0, "CAIXA-01", "Emissão 14/12/2026 10:30:00  Nº PEDIDO: 000057 "},
        CasoEmissao{"neither shows the terminal", 0, 0, 3, "CAIXA-01", "Emissão 14/12/2026 10:30:00  Terminal: CAIXA-01"},
        CasoEmissao{"neither and no terminal", -1, 0, 0, "", "Emissão 14/12/2026 10:30:00  "}),
    mardo::test::CaseNameOfText{});

TEST_F(RelatorioFRTest, TheSpoolerQueueReceivesThePdfWithItsCopies) {
  MARDO_REQUIRE_CUPSD();
  relatorio_.Configuracao.Impressora = "Caixa";
  relatorio_.Configuracao.Copias = 2;
  const std::size_t antes = Ocorrencias(mardo::test::SaidaFilaCups("Caixa"), "%PDF-");
  EXPECT_TRUE(relatorio_.Imprimir());
  std::string saida;
  // The output starts empty, so the first wait returns as soon as anything is queued. Each later
  // wait needs more output than the last, for at most 200 attempts.
  for (int tentativa = 0; tentativa < 200 && Ocorrencias(saida, "%PDF-") < antes + 2; ++tentativa) {
    saida = mardo::test::AguardarSaidaFilaCups("Caixa", saida.size() + 1);
  }
  EXPECT_EQ(Ocorrencias(saida, "%PDF-"), antes + 2);
}

TEST_F(RelatorioFRTest, AFailureAnswersFalseLogsItAndShowsTheErrorMessage) {
  MARDO_REQUIRE_CUPSD();
  zyl::TLogger* logger = zyl::TLogManager::GetLogger("relatorio-teste");
  // The logger is swapped in only around Imprimir and reset before the assertions, so an early
  // ASSERT exit does not leave it as the default logger.
  zyl::SetDefaultLogger(logger);
  mardo::test::TCapturaLog log("captura", "relatorio-teste");
  std::vector<std::pair<std::string, zyl::TMessageKind>> mensagens;
  zyl::SetMessageHook([&mensagens](const std::string& texto, zyl::TMessageKind tipo) {
    mensagens.emplace_back(texto, tipo);
    return true;
  });
  relatorio_.Configuracao.Impressora = "Parada";
  EXPECT_FALSE(relatorio_.Imprimir());
  zyl::SetDefaultLogger(nullptr);
  ASSERT_EQ(mensagens.size(), 1u);
  // The message joins the failure, a description of the printer and the cause, separated by CRLF.
  // The log gets a single ERROR line with the cause only.
  EXPECT_EQ(mensagens[0].first,
            "Falha na impressão!\r\nImpressora \"Parada\" via \"Spool\" Marca \"iEpson\" Porta \"\"\r\n"
            "Impressora \"Parada\": fila de impressão parada");
  EXPECT_EQ(mensagens[0].second, zyl::TMessageKind::Erro);
  EXPECT_EQ(log.Linhas(), (std::vector<std::string>{
                              "ERROR Falha na impressão: Impressora \"Parada\": fila de impressão parada"}));
}

TEST_F(RelatorioFRTest, ThePortMethodPrintsTheEscPosTextAndAPreviewWithoutHookOnlyLogs) {
  const std::string arquivo =
      (std::filesystem::temp_directory_path() / ("relatorio-" + std::to_string(::getpid()) + ".bin")).string();
  std::filesystem::remove(arquivo);
  TRelatorioGenerico porta(TMetodoImpressao::tImpPorta);
  // The port method writes to this file, and the line's text must appear in the bytes written.
  porta.Configuracao.Porta = "FILE:" + arquivo;
  porta.AdicionarLinha("Linha pela porta");
  EXPECT_TRUE(porta.Imprimir());
  EXPECT_NE(Ler(arquivo).find("Linha pela porta"), std::string::npos);
  std::filesystem::remove(arquivo);

  zyl::TLogger* logger = zyl::TLogManager::GetLogger("relatorio-teste");
  zyl::SetDefaultLogger(logger);
  mardo::test::TCapturaLog log("captura", "relatorio-teste");
  relatorio_.Configuracao.Visualizar = true;
  // With preview on and no hook, Imprimir still answers true. It only logs where the PDF was
  // written, and the test takes the path from that message.
  EXPECT_TRUE(relatorio_.Imprimir());
  zyl::SetDefaultLogger(nullptr);
  ASSERT_EQ(log.Mensagens().size(), 1u);
  const std::string prefixo = "Visualização do relatório gravada em ";
  ASSERT_EQ(log.Mensagens()[0].rfind(prefixo, 0), 0u);
  const std::string caminho = log.Mensagens()[0].substr(prefixo.size());
  EXPECT_EQ(Ler(caminho).rfind("%PDF-", 0), 0u);
  std::filesystem::remove(caminho);
}

}  // namespace
}  // namespace vexa
