// The cash drawer: the brand's kick bytes on the configured port, and failures that only ever become a
// message.

#include "finance/Gaveta.h"
#include "foundation/util/Messages.h"
#include "platform/print/PrinterPort.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vexa {
namespace {

// Each case writes to a temp file named by the process id. The message hook records the text and
// kind of every message, and Pausa is swapped for a counter that also requires each pause to be
// 300 ms.
class GavetaTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    arquivo_ = std::filesystem::temp_directory_path() / ("gaveta-" + std::to_string(::getpid()) + ".bin");
    // Removing the file first makes Gravado read only what this case wrote.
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
    std::filesystem::remove(arquivo_);
    SessaoComParametrosTest::TearDown();
  }

  void Configurar(int marca, const std::string& porta) {
    Parametro(zyl::TParametroEnum::EcfCupomImpressoraMarca, marca);
    Parametro(zyl::TParametroEnum::EcfCupomImpressoraPorta, porta);
  }
  std::string Gravado() const {
    std::ifstream in(arquivo_, std::ios::binary);
    // Reads the whole file as binary, and a file never created reads as empty.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path arquivo_;
  std::vector<std::string> mensagens_;
  std::vector<zyl::TMessageKind> tipos_;
  int pausas_ = 0;
  TOpcoesGaveta opcoes_;
};

// Text names the case, Parametro is the brand parameter's value and Bytes is the exact output
// expected.
struct MarcaCase {
  const char* Text;
  int Parametro;
  std::string Bytes;
};

class GavetaMarcaTest : public GavetaTest, public testing::WithParamInterface<MarcaCase> {};

TEST_P(GavetaMarcaTest, TheBrandsKickGoesToTheFilePort) {
  // The FILE: prefix points the printer port at the temp file.
  Configurar(GetParam().Parametro, "FILE:" + arquivo_.string());
  AbrirGaveta(opcoes_);
  EXPECT_EQ(Gravado(), GetParam().Bytes);
  EXPECT_TRUE(mensagens_.empty());
  EXPECT_EQ(pausas_, 0);
}

// The sequences with a zero byte are built with an explicit length, since a plain string literal
// would stop at that byte.
INSTANTIATE_TEST_SUITE_P(Marcas, GavetaMarcaTest,
                         testing::Values(MarcaCase{"epson", 0, std::string("\x1B\x70\x00\x19\xFA", 5)},
                                         MarcaCase{"bematech", 1, "\x1B\x76\x8C"}, MarcaCase{"daruma", 2, "\x1B\x70"},
                                         MarcaCase{"diebold", 3, std::string("\x1B\x70\x00\x0A\x64", 5)},
                                         // Any brand outside the table is driven as Bematech.
                                         MarcaCase{"unknown_as_bematech", 9, "\x1B\x76\x8C"}),
                         mardo::test::CaseNameOfText{});

TEST_F(GavetaTest, AnEmptyPortDoesNothing) {
  Configurar(0, "");
  int portas = 0;
  // Counts port creations, so the zero count shows an empty port is never opened.
  opcoes_.CriarPorta = [&](const std::string& porta) {
    ++portas;
    return platform::print::MakePrinterPort(porta);
  };
  AbrirGaveta(opcoes_);
  EXPECT_EQ(portas, 0);
  EXPECT_TRUE(mensagens_.empty());
}

// A port that cannot be opened is tried five times with a 300 ms pause after each, and no message
// is shown.
TEST_F(GavetaTest, APortThatNeverOpensIsTriedFiveTimesAndShowsNothing) {
  Configurar(0, "FILE:/nonexistent-folder/gaveta.bin");
  AbrirGaveta(opcoes_);
  EXPECT_EQ(pausas_, 5);
  EXPECT_TRUE(mensagens_.empty());
}

// /dev/full opens but rejects every write, which gives exactly one error message naming the port,
// no exception and no retry pause.
TEST_F(GavetaTest, AFailureAfterOpeningIsAnErrorMessageNeverRaised) {
  // Opens, then refuses every byte.
  Configurar(0, "FILE:/dev/full");
  EXPECT_NO_THROW(AbrirGaveta(opcoes_));
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_EQ(tipos_[0], zyl::TMessageKind::Erro);
  EXPECT_NE(mensagens_[0].find("FILE:/dev/full"), std::string::npos) << mensagens_[0];
  EXPECT_EQ(pausas_, 0);
}

}  // namespace
}  // namespace vexa
