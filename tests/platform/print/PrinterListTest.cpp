// The printer list: the private scheduler's queues, found by name in any case, the current printer of
// each thread, and a queue's information with its device as the desktops name ports.

#include "platform/print/PrinterList.h"
#include "tests/support/CaseName.h"
#include "tests/support/CupsdTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform::print {
namespace {

struct PortaCase {
  const char* Text;
  std::string Uri;
  std::string Nome;
};

class NomePortaTest : public testing::TestWithParam<PortaCase> {};

TEST_P(NomePortaTest, TheDeviceUriAsAPortName) {
  EXPECT_EQ(NomePortaDispositivo(GetParam().Uri), GetParam().Nome);
}

INSTANTIATE_TEST_SUITE_P(Uris, NomePortaTest,
                         testing::Values(PortaCase{"serial_with_options", "serial:/dev/ttyS2?baud=9600", "COM3:"},
                                         PortaCase{"serial_two_digits", "serial:/dev/ttyS9", "COM10:"},
                                         PortaCase{"parallel", "parallel:/dev/lp0", "LPT1:"},
                                         PortaCase{"usb_serial_adapter", "serial:/dev/ttyUSB0", "serial:/dev/ttyUSB0"},
                                         PortaCase{"usb", "usb://Bematech/MP-4200", "usb://Bematech/MP-4200"},
                                         PortaCase{"socket", "socket://10.0.0.5:9100", "socket://10.0.0.5:9100"},
                                         PortaCase{"file", "file:///dev/null", "file:///dev/null"}),
                         mardo::test::CaseNameOfText{});

class PrinterListTest : public testing::Test {
protected:
  void TearDown() override { SelecionarImpressora(-1); }
};

TEST_F(PrinterListTest, PrintersAreFoundByNameInAnyCase) {
  MARDO_REQUIRE_CUPSD();
  const std::vector<std::string> nomes = NomesImpressoras();
  ASSERT_EQ(nomes.size(), 9u);
  const int cozinha = IndiceImpressora("Cozinha");
  ASSERT_GE(cozinha, 0);
  EXPECT_EQ(nomes[static_cast<size_t>(cozinha)], "Cozinha");
  EXPECT_EQ(IndiceImpressora("COZINHA"), cozinha);
  EXPECT_EQ(IndiceImpressora("cozinha"), cozinha);
  EXPECT_EQ(IndiceImpressora("Cozinha2"), -1);
  EXPECT_EQ(IndiceImpressora(""), -1);
}

TEST_F(PrinterListTest, EachThreadHasItsOwnCurrentPrinterStartingAtTheDefault) {
  MARDO_REQUIRE_CUPSD();
  EXPECT_EQ(IndiceImpressoraAtual(), -1);
  EXPECT_EQ(NomeImpressoraAtual(), "Cozinha");
  SelecionarImpressora(IndiceImpressora("balcao"));
  EXPECT_EQ(NomeImpressoraAtual(), "Balcao");
  std::string outra;
  std::thread([&outra] { outra = NomeImpressoraAtual(); }).join();
  EXPECT_EQ(outra, "Cozinha");
  EXPECT_EQ(NomeImpressoraAtual(), "Balcao");
  EXPECT_THROW(SelecionarImpressora(9), PrinterListError);
  EXPECT_THROW(SelecionarImpressora(-2), PrinterListError);
  EXPECT_EQ(NomeImpressoraAtual(), "Balcao");
}

TEST_F(PrinterListTest, TheCurrentPrintersInformationNamesItsPortAndState) {
  MARDO_REQUIRE_CUPSD();
  TPrinterInfo info;
  SelecionarImpressora(IndiceImpressora("Balcao"));
  InformacoesImpressora(info);
  EXPECT_EQ(info.PrinterName, "Balcao");
  EXPECT_EQ(info.PortName, "COM3:");
  EXPECT_EQ(info.ShareName, "");

  SelecionarImpressora(-1);
  InformacoesImpressora(info);
  EXPECT_EQ(info.PrinterName, "Cozinha");
  EXPECT_EQ(info.Status, 3u);
  EXPECT_EQ(info.Jobs, 0u);

  SelecionarImpressora(IndiceImpressora("Parada"));
  InformacoesImpressora(info);
  EXPECT_EQ(info.PrinterName, "Parada");
  EXPECT_EQ(info.PortName.rfind("captura:", 0), 0u) << info.PortName;
  EXPECT_EQ(info.Status, 5u);
}

}  // namespace
}  // namespace platform::print
