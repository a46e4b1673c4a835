// The cash drawer: the brand's kick bytes on the ESC/POS printer's port, and failures that only ever become a
// message. Most tests capture the port in a file; the private scheduler's queues show the real ports.

#include "finance/cash/Gaveta.h"
#include "foundation/util/Messages.h"
#include "platform/print/PrinterPort.h"
#include "tests/support/CaseName.h"
#include "tests/support/CupsdTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexa {
namespace {

class GavetaTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    arquivo_ = std::filesystem::temp_directory_path() / ("gaveta-" + std::to_string(::getpid()) + ".bin");
    std::filesystem::remove(arquivo_);
    zyl::SetMessageHook([this](const std::string& texto, zyl::TMessageKind tipo) {
      mensagens_.push_back(texto);
      tipos_.push_back(tipo);
      return true;
    });
    opcoes_.Pausa = [this](std::chrono::milliseconds pausa) {
      EXPECT_EQ(pausa.count(), 300);
      ++pausas_;
    };
  }
  void TearDown() override {
    zyl::SetMessageHook(nullptr);
    platform::print::SelecionarImpressora(-1);
    std::filesystem::remove(arquivo_);
    SessaoComParametrosTest::TearDown();
  }

  // Printing through the spooler: the port is the raw queue of the NFC-e printer.
  void Configurar(int marca, const std::string& impressoraNFCe) {
    Parametro(zyl::TParametroEnum::EcfCupomImpressoraMarca, marca);
    Parametro(zyl::TParametroEnum::EcfCupomTipoImpressao, 0);
    Parametro(zyl::TParametroEnum::NFCeNomeImpressora, impressoraNFCe);
  }
  // The port the drawer asks for, written to `destino` instead.
  void Capturar(const std::string& destino) {
    opcoes_.CriarPorta = [this, destino](const std::string& porta) {
      portas_.push_back(porta);
      return platform::print::MakePrinterPort(destino);
    };
  }
  std::string Gravado() const {
    std::ifstream in(arquivo_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path arquivo_;
  std::vector<std::string> mensagens_;
  std::vector<zyl::TMessageKind> tipos_;
  int pausas_ = 0;
  std::vector<std::string> portas_;
  TOpcoesGaveta opcoes_;
};

struct MarcaCase {
  const char* Text;
  int Parametro;
  std::string Bytes;
};

class GavetaMarcaTest : public GavetaTest, public testing::WithParamInterface<MarcaCase> {};

TEST_P(GavetaMarcaTest, TheBrandsKickGoesToThePort) {
  Configurar(GetParam().Parametro, "Caixa");
  Capturar("FILE:" + arquivo_.string());
  AbrirGaveta(opcoes_);
  EXPECT_EQ(portas_, std::vector<std::string>{"RAW:Caixa"});
  EXPECT_EQ(Gravado(), GetParam().Bytes);
  EXPECT_TRUE(mensagens_.empty());
  EXPECT_EQ(pausas_, 0);
}

INSTANTIATE_TEST_SUITE_P(Marcas, GavetaMarcaTest,
                         testing::Values(MarcaCase{"epson", 0, std::string("\x1B\x70\x00\x19\xFA", 5)},
                                         MarcaCase{"bematech", 1, "\x1B\x76\x8C"}, MarcaCase{"daruma", 2, "\x1B\x70"},
                                         MarcaCase{"diebold", 3, std::string("\x1B\x70\x00\x0A\x64", 5)},
                                         // Any brand outside the table is driven as Bematech.
                                         MarcaCase{"unknown_as_bematech", 9, "\x1B\x76\x8C"}),
                         mardo::test::CaseNameOfText{});

TEST_F(GavetaTest, APortThatNeverOpensIsTriedFiveTimesAndShowsNothing) {
  // No NFC-e printer: "RAW:" names no queue, and the device refuses it each time.
  Configurar(0, "");
  AbrirGaveta(opcoes_);
  EXPECT_EQ(pausas_, 5);
  EXPECT_TRUE(mensagens_.empty());

  pausas_ = 0;
  Configurar(0, "Caixa");
  Capturar("FILE:/nonexistent-folder/gaveta.bin");
  AbrirGaveta(opcoes_);
  EXPECT_EQ(pausas_, 5);
  EXPECT_EQ(portas_.size(), 1u);
  EXPECT_TRUE(mensagens_.empty());
}

TEST_F(GavetaTest, AFailureAfterOpeningIsAnErrorMessageNeverRaised) {
  // Opens, then refuses every byte.
  Configurar(0, "Caixa");
  Capturar("FILE:/dev/full");
  EXPECT_NO_THROW(AbrirGaveta(opcoes_));
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_EQ(tipos_[0], zyl::TMessageKind::Erro);
  EXPECT_NE(mensagens_[0].find("FILE:/dev/full"), std::string::npos) << mensagens_[0];
  EXPECT_EQ(pausas_, 0);
}

TEST_F(GavetaTest, TheKickReachesTheNFCePrintersRawQueue) {
  MARDO_REQUIRE_CUPSD();
  Configurar(0, "Caixa");
  AbrirGaveta(opcoes_);
  EXPECT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_EQ(mardo::test::AguardarSaidaFilaCups("Caixa", 5), std::string("\x1B\x70\x00\x19\xFA", 5));
}

TEST_F(GavetaTest, WithThePrintersPortTheNamedPrintersDeviceGivesThePort) {
  MARDO_REQUIRE_CUPSD();
  Parametro(zyl::TParametroEnum::EcfCupomImpressoraMarca, 1);
  Parametro(zyl::TParametroEnum::EcfCupomTipoImpressao, 1);
  Capturar("FILE:" + arquivo_.string());

  // A queue on a file has no COM or LPT port: no drawer and no message.
  Parametro(zyl::TParametroEnum::EcfCupomImpressoraPorta, "ARQUIVO");
  AbrirGaveta(opcoes_);
  EXPECT_TRUE(portas_.empty());
  EXPECT_EQ(Gravado(), "");
  EXPECT_TRUE(mensagens_.empty());

  // A queue on the third serial port.
  Parametro(zyl::TParametroEnum::EcfCupomImpressoraPorta, "balcao");
  AbrirGaveta(opcoes_);
  EXPECT_EQ(portas_, std::vector<std::string>{"COM3"});
  EXPECT_EQ(Gravado(), "\x1B\x76\x8C");
  EXPECT_TRUE(mensagens_.empty());
}

}  // namespace
}  // namespace vexa
