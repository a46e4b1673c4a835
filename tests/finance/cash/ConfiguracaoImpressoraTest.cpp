// The ESC/POS port rule: a printer's port name (or device) as the port text, and the port of the NFC-e
// printer through the spooler or of a named printer straight to its port.

#include "finance/cash/ConfiguracaoImpressora.h"
#include "tests/support/CaseName.h"
#include "tests/support/CupsdTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

// Text names the generated case through CaseNameOfText, Porta is the raw port or device string,
// and Esperada is the port text expected back.
struct PortaCase {
  const char* Text;
  std::string Porta;
  std::string Esperada;
};

class PortaESCPOSTest : public testing::TestWithParam<PortaCase> {};

// The string first goes through NomePortaDispositivo, so both port names and device URIs are
// checked. "COM123:" keeps only two digits ("COM12"). A COM port wins over an earlier LPT
// ("LPT2:COM1" gives "COM1"). A serial device is numbered from one ("ttyS2" gives "COM3", "ttyS9"
// gives "COM10"). USB, socket and Windows USB ports give "".
TEST_P(PortaESCPOSTest, ThePortNameOrDeviceGivesThePortText) {
  EXPECT_EQ(PortaESCPOSDoNomePorta(platform::print::NomePortaDispositivo(GetParam().Porta)), GetParam().Esperada);
}

INSTANTIATE_TEST_SUITE_P(
    Portas, PortaESCPOSTest,
    testing::Values(PortaCase{"com_one_digit", "COM3:", "COM3"}, PortaCase{"com_two_digits", "COM10:", "COM10"},
                    PortaCase{"com_three_digits_cut_to_two", "COM123:", "COM12"}, PortaCase{"lpt", "LPT1:", "LPT1"},
                    PortaCase{"com_before_lpt", "LPT2:COM1", "COM1"},
                    PortaCase{"commas_and_points_kept", "COM.1:", "COM.1"}, PortaCase{"windows_usb_port", "USB001", ""},
                    PortaCase{"empty", "", ""}, PortaCase{"serial_device", "serial:/dev/ttyS2?baud=9600", "COM3"},
                    PortaCase{"serial_device_two_digits", "serial:/dev/ttyS9", "COM10"},
                    PortaCase{"parallel_device", "parallel:/dev/lp0", "LPT1"},
                    PortaCase{"usb_device", "usb://Bematech/MP-4200", ""},
                    PortaCase{"socket_device", "socket://10.0.0.5:9100", ""}),
    mardo::test::CaseNameOfText{});

class PortaImpressoraESCPOSTest : public mardo::test::SessaoComParametrosTest {
protected:
  // Selecting -1 drops any printer a test made current, so the next test does not start with it.
  void TearDown() override {
    platform::print::SelecionarImpressora(-1);
    SessaoComParametrosTest::TearDown();
  }
};

// Print type 0 sends through the spooler: the name passed in ("Balcao") is ignored and the port is
// "RAW:" plus the NFC-e printer name. An empty name still keeps the prefix.
TEST_F(PortaImpressoraESCPOSTest, ThroughTheSpoolerItIsTheNFCePrintersRawQueue) {
  Parametro(zyl::TParametroEnum::EcfCupomTipoImpressao, 0);
  Parametro(zyl::TParametroEnum::NFCeNomeImpressora, "Caixa 2");
  EXPECT_EQ(PortaImpressoraESCPOS("Balcao"), "RAW:Caixa 2");
  Parametro(zyl::TParametroEnum::NFCeNomeImpressora, "");
  EXPECT_EQ(PortaImpressoraESCPOS("Balcao"), "RAW:");
}

struct ImpressoraCase {
  const char* Text;
  std::string Nome;
  std::string Porta;
  std::string Atual;
};

class PortaDaImpressoraTest : public PortaImpressoraESCPOSTest, public testing::WithParamInterface<ImpressoraCase> {};

// With print type 1 the named printer is looked up regardless of case ("BALCAO" finds "Balcao")
// and becomes current. Its device then gives the port as in the table above. Needs the test print
// scheduler, and the test is skipped without it.
TEST_P(PortaDaImpressoraTest, TheNamedPrinterBecomesCurrentAndGivesItsPort) {
  MARDO_REQUIRE_CUPSD();
  Parametro(zyl::TParametroEnum::EcfCupomTipoImpressao, 1);
  EXPECT_EQ(PortaImpressoraESCPOS(GetParam().Nome), GetParam().Porta);
  EXPECT_EQ(NomeImpressoraAtual(), GetParam().Atual);
}

INSTANTIATE_TEST_SUITE_P(
    Impressoras, PortaDaImpressoraTest,
    testing::Values(ImpressoraCase{"serial_name_in_capitals", "BALCAO", "COM3", "Balcao"},
                    ImpressoraCase{"serial_two_digits_lower_case", "serial10", "COM10", "Serial10"},
                    ImpressoraCase{"parallel", "Paralela", "LPT1", "Paralela"}, ImpressoraCase{"usb", "Usb", "", "Usb"},
                    ImpressoraCase{"socket", "Rede", "", "Rede"},
                    // No printer has that name: the default one is used.
                    ImpressoraCase{"unknown_name_is_the_default", "LPT1", "", "Cozinha"}),
    mardo::test::CaseNameOfText{});

}  // namespace
}  // namespace vexa
