// Port texts and what they name, and the rule that a print takes the whole buffer or fails.

#include "platform/print/PrinterPort.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace platform::print {
namespace {

struct AlvoCase {
  const char* Text;
  PortTarget::Kind Kind;
  std::string Target;
  int TcpPort = 0;
};

class ResolvePortTest : public testing::TestWithParam<AlvoCase> {};

TEST_P(ResolvePortTest, ThePortTextNamesItsTarget) {
  const PortTarget alvo = ResolvePort(GetParam().Text);
  EXPECT_EQ(alvo.kind, GetParam().Kind);
  EXPECT_EQ(alvo.target, GetParam().Target);
  EXPECT_EQ(alvo.tcpPort, GetParam().TcpPort);
}

using K = PortTarget::Kind;
INSTANTIATE_TEST_SUITE_P(
    Textos, ResolvePortTest,
    testing::Values(AlvoCase{"FILE:/tmp/cupom.bin", K::File, "/tmp/cupom.bin"},
                    AlvoCase{"/dev/usb/lp0", K::Device, "/dev/usb/lp0"}, AlvoCase{"COM1", K::Device, "/dev/ttyS0"},
                    AlvoCase{"com3", K::Device, "/dev/ttyS2"}, AlvoCase{"COM10", K::Device, "/dev/ttyS9"},
                    AlvoCase{"LPT1", K::Device, "/dev/lp0"}, AlvoCase{"LPT2", K::Device, "/dev/lp1"},
                    AlvoCase{"TCP:192.168.0.50:9100", K::Tcp, "192.168.0.50", 9100},
                    AlvoCase{"TCP:impressora.local:9100", K::Tcp, "impressora.local", 9100},
                    AlvoCase{"TCP:[::1]:9100", K::Tcp, "::1", 9100}, AlvoCase{"RAW:Cozinha 1", K::Queue, "Cozinha 1"}),
    mardo::test::CaseNameOfText{});

struct RecusaCase {
  const char* Text;
  std::string Porta;
};

class PortaRecusadaTest : public testing::TestWithParam<RecusaCase> {};

TEST_P(PortaRecusadaTest, IsRefusedBeforeAnythingOpens) {
  try {
    MakePrinterPort(GetParam().Porta);
    FAIL() << "accepted " << GetParam().Porta;
  } catch (const PrinterPortError& e) {
    if (!GetParam().Porta.empty()) {
      EXPECT_NE(std::string(e.what()).find(GetParam().Porta), std::string::npos);
    }
  }
}

// A bare name was once taken for a queue; it now has to say RAW:.
INSTANTIATE_TEST_SUITE_P(
    Textos, PortaRecusadaTest,
    testing::Values(RecusaCase{"empty", ""}, RecusaCase{"bare_queue_name", "Cozinha"}, RecusaCase{"com_zero", "COM0"},
                    RecusaCase{"com_without_number", "COM"}, RecusaCase{"com_letters", "COMx"},
                    RecusaCase{"lpt_without_number", "LPT"}, RecusaCase{"plain_path", "/tmp/cupom.bin"},
                    RecusaCase{"dev_alone", "/dev/"}, RecusaCase{"file_without_path", "FILE:"},
                    RecusaCase{"raw_without_queue", "RAW:"}, RecusaCase{"tcp_without_port", "TCP:impressora"},
                    RecusaCase{"tcp_port_zero", "TCP:impressora:0"},
                    RecusaCase{"tcp_port_too_big", "TCP:impressora:65536"}, RecusaCase{"tcp_without_host", "TCP::9100"},
                    RecusaCase{"tcp_port_letters", "TCP:impressora:91a0"}, RecusaCase{"shell_text", "$(touch /tmp/x)"}),
    mardo::test::CaseNameOfText{});

TEST(PrinterDeviceTest, AShortWriteFailsWithoutWritingTheRest) {
  const std::filesystem::path arquivo =
      std::filesystem::path(testing::TempDir()) / ("curta-" + std::to_string(::getpid()) + ".bin");
  std::filesystem::remove(arquivo);
  // A file size limit makes the kernel take only the first 10 bytes of the one write.
  const auto imprimirCemBytes = [&arquivo] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{10, 10};
    ::setrlimit(RLIMIT_FSIZE, &limite);
    try {
      PrinterDevice{"FILE:" + arquivo.string(), 9600}.Send(std::string(100, 'x'));
    } catch (const PrinterPortError& e) {
      // The limit applies to the error output too: the exit code tells the message.
      std::exit(std::string(e.what()) == "Porta FILE:" + arquivo.string() + ": gravação incompleta (10 de 100 bytes)"
                    ? 0
                    : 2);
    }
    std::exit(1);
  };
  EXPECT_EXIT(imprimirCemBytes(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(std::filesystem::file_size(arquivo), 10u);
  std::filesystem::remove(arquivo);
}

TEST(PrinterDeviceTest, AFailedWriteStillClosesTheDeviceAndReportsTheWriteError) {
  try {
    PrinterDevice{"FILE:/dev/full", 9600}.Send("x");
    FAIL();
  } catch (const PrinterPortError& e) {
    EXPECT_STREQ(e.what(), "Porta FILE:/dev/full: No space left on device");
  }
}

// A listener on 127.0.0.1 that plays a network printer.
class ImpressoraDeRede {
public:
  ImpressoraDeRede() {
    escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof local;
    ::bind(escuta_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    ::listen(escuta_, 1);
    ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&local), &tamanho);
    porta_ = "TCP:127.0.0.1:" + std::to_string(ntohs(local.sin_port));
  }
  ~ImpressoraDeRede() {
    if (conexao_ >= 0) ::close(conexao_);
    ::close(escuta_);
  }
  const std::string& Porta() const { return porta_; }
  int Aceitar() { return conexao_ = ::accept(escuta_, nullptr, nullptr); }
  // Drops the connection with a reset, as a printer switched off mid-job.
  void Reiniciar() {
    const linger abortar{1, 0};
    ::setsockopt(conexao_, SOL_SOCKET, SO_LINGER, &abortar, sizeof abortar);
    ::close(conexao_);
    conexao_ = -1;
  }

private:
  int escuta_ = -1;
  int conexao_ = -1;
  std::string porta_;
};

PortOptions Curtas() {
  PortOptions opcoes;
  opcoes.connectTimeout = std::chrono::milliseconds(500);
  opcoes.sendTimeout = std::chrono::milliseconds(200);
  return opcoes;
}

TEST(TcpPortTest, APrinterThatKeepsTheConnectionOpenHasTakenEveryAcknowledgedByte) {
  ImpressoraDeRede impressora;
  std::unique_ptr<PrinterPort> porta = MakePrinterPort(impressora.Porta(), Curtas());
  porta->Open();
  const int conexao = impressora.Aceitar();
  porta->Write("cupom");
  // It never reads nor closes: its system has acknowledged the bytes all the same.
  EXPECT_NO_THROW(porta->Close());
  EXPECT_FALSE(porta->IsOpen());
  char lido[8] = {};
  EXPECT_EQ(::recv(conexao, lido, sizeof lido, MSG_DONTWAIT), 5);
  EXPECT_STREQ(lido, "cupom");
}

TEST(TcpPortTest, APrinterThatResetsTheConnectionFailsThePrint) {
  ImpressoraDeRede impressora;
  std::unique_ptr<PrinterPort> porta = MakePrinterPort(impressora.Porta(), Curtas());
  porta->Open();
  impressora.Aceitar();
  impressora.Reiniciar();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_THROW(
      {
        porta->Write("cupom");
        porta->Close();
      },
      PrinterPortError);
  // Closing after the failure only lets the connection go.
  EXPECT_NO_THROW(porta->Close());
  EXPECT_FALSE(porta->IsOpen());
}

}  // namespace
}  // namespace platform::print
