// Print settings: the description failure messages carry, and the order receipt's settings loaded from
// the parameters for the spooler and for a port printer.

#include "foundation/util/SystemInfo.h"
#include "output/printing/ConfiguracaoImpressao.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

struct DescricaoCase {
  const char* Text;
  TMetodoImpressao Metodo;
  TMarcaImpressora Marca;
  std::string Impressora;
  std::string Porta;
  std::string Esperada;
};

// Each case builds a configuration with the case's method, brand, printer and port, then compares
// its description.
class DescricaoTest : public testing::TestWithParam<DescricaoCase> {};

TEST_P(DescricaoTest, NamesThePrinterTheWayTheBrandAndThePort) {
  TConfiguracaoImpressao configuracao(GetParam().Metodo);
  configuracao.Marca = GetParam().Marca;
  configuracao.Impressora = GetParam().Impressora;
  configuracao.Porta = GetParam().Porta;
  EXPECT_EQ(configuracao.Descricao(), GetParam().Esperada);
}

// The description quotes the printer, method, brand and port in that order, keeping empty quotes
// for blank fields. The brand appears by its enumerator name.
INSTANTIATE_TEST_SUITE_P(
    Metodos, DescricaoTest,
    testing::Values(DescricaoCase{"spool_daruma_without_port", TMetodoImpressao::tImpSpool, TMarcaImpressora::iDaruma,
                                  "", "", "Impressora \"\" via \"Spool\" Marca \"iDaruma\" Porta \"\""},
                    DescricaoCase{"port_epson", TMetodoImpressao::tImpPorta, TMarcaImpressora::iEpson, "Caixa", "COM1",
                                  "Impressora \"Caixa\" via \"Porta\" Marca \"iEpson\" Porta \"COM1\""},
                    DescricaoCase{"port_bematech", TMetodoImpressao::tImpPorta, TMarcaImpressora::iBematech, "",
                                  "RAW:Caixa", "Impressora \"\" via \"Porta\" Marca \"iBematech\" Porta \"RAW:Caixa\""},
                    DescricaoCase{"spool_diebold", TMetodoImpressao::tImpSpool, TMarcaImpressora::iDiebold, "Laser",
                                  "LPT1", "Impressora \"Laser\" via \"Spool\" Marca \"iDiebold\" Porta \"LPT1\""}),
    mardo::test::CaseNameOfText{});

// The method is the one passed to the constructor; copies, page width and terminal are defaults.
// The terminal is this machine's name.
TEST(ConfiguracaoImpressaoTest, ANewConfigurationPrintsOneCopyOfFortyEightColumnsOnThisComputer) {
  const TConfiguracaoImpressao configuracao(TMetodoImpressao::tImpPorta);
  EXPECT_EQ(configuracao.Metodo, TMetodoImpressao::tImpPorta);
  EXPECT_EQ(configuracao.Copias, 1);
  EXPECT_EQ(configuracao.LarguraPagina, 48);
  EXPECT_EQ(configuracao.Terminal, zyl::ComputerName());
  EXPECT_FALSE(configuracao.Terminal.empty());
}

class ConfiguracaoImpressaoPedidoTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    using zyl::TParametroEnum;
    // Every parameter a receipt can read is filled here. Each test then sets only the print type
    // and whether a specific printer is used.
    Parametro(TParametroEnum::VdaPedidoImpressora, "Balcao");
    Parametro(TParametroEnum::VdaPedidoVisualiza, true);
    Parametro(TParametroEnum::NFCeImprimeItemEmUmaLinha, true);
    Parametro(TParametroEnum::NFCeImprimeDescAcrescItem, false);
    Parametro(TParametroEnum::NFCeImprimeEAN, true);
    // On a port this brand number loads as iDaruma. Through the spooler the brand stays iEpson, so
    // the number is never read there.
    Parametro(TParametroEnum::VdaPedidoImpressoraMarca, 2);
    Parametro(TParametroEnum::VdaPedidoImpressoraPorta, "COM2");
    Parametro(TParametroEnum::VdaPedidoImpressoraBaud, 19200);
  }
};

TEST_F(ConfiguracaoImpressaoPedidoTest, ThroughTheSpoolerThePortSettingsStayUnread) {
  Parametro(zyl::TParametroEnum::VdaPedidoTipoImpressao, 0);
  Parametro(zyl::TParametroEnum::VdaPedidoImpressoraEspecifica, true);
  const TConfiguracaoImpressaoPedido configuracao;
  EXPECT_EQ(configuracao.Metodo, TMetodoImpressao::tImpSpool);
  EXPECT_EQ(configuracao.Impressora, "Balcao");
  EXPECT_TRUE(configuracao.Visualizar);
  EXPECT_TRUE(configuracao.ImprimeEmUmaLinha);
  EXPECT_FALSE(configuracao.ImprimeDescAcrescItem);
  EXPECT_TRUE(configuracao.ImprimeEAN);
  EXPECT_EQ(configuracao.Marca, TMarcaImpressora::iEpson);
  EXPECT_EQ(configuracao.Porta, "");
  // Through the spooler the port and speed are left empty and zero, even though COM2 and 19200 are
  // stored.
  EXPECT_EQ(configuracao.Baud, 0);
}

TEST_F(ConfiguracaoImpressaoPedidoTest, ToAPortTheBrandPortAndSpeedAreLoaded) {
  // Type 1 selects port printing, which also reads the brand, port and speed.
  Parametro(zyl::TParametroEnum::VdaPedidoTipoImpressao, 1);
  Parametro(zyl::TParametroEnum::VdaPedidoImpressoraEspecifica, false);
  TConfiguracaoImpressaoPedido configuracao;
  EXPECT_EQ(configuracao.Metodo, TMetodoImpressao::tImpPorta);
  // No specific printer: the default one.
  EXPECT_EQ(configuracao.Impressora, "");
  EXPECT_EQ(configuracao.Marca, TMarcaImpressora::iDaruma);
  EXPECT_EQ(configuracao.Porta, "COM2");
  EXPECT_EQ(configuracao.Baud, 19200);

  // Loading again reads the parameters as they are now.
  Parametro(zyl::TParametroEnum::VdaPedidoImpressoraPorta, "LPT1");
  Parametro(zyl::TParametroEnum::VdaPedidoImpressoraEspecifica, true);
  // Carregar rereads the current parameters in place: the port becomes LPT1 and the named printer
  // returns once a specific printer is asked for.
  configuracao.Carregar();
  EXPECT_EQ(configuracao.Porta, "LPT1");
  EXPECT_EQ(configuracao.Impressora, "Balcao");
}

}  // namespace
}  // namespace vexa
