// The server with its routes on a database, under clients that connect and then send nothing, or a
// byte now and then: healthy devices keep logging in meanwhile, and the read time-out closes the
// others.

#include "api/app/Autenticacao.h"
#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/web/HTTPApplication.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/RawSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using mardo::test::AttendantRow;
using mardo::test::BasicHeader;
using mardo::test::Quoted;
using mardo::test::RawSocket;
using mardo::test::StoredPassword;

// Short, so that the test sees the time-out; long enough for the logins under a sanitizer.
constexpr auto kReadTimeout = 5s;

class SlowClientsTest : public mardo::test::AppDatabaseTest {
public:
  static void SetUpTestSuite() {
    SetUpDatabase(AttendantRow(1, 1, "MARIA", Quoted(StoredPassword("1234"))) +
                  "INSERT INTO TGerUsuario (IdUsuario, Nome, Usuario) VALUES (1, 'ADMIN', 'ADMIN');\n"
                  "INSERT INTO TGerEmpresa (Codigo, NomeFantasia) VALUES (1, 'RESTAURANTE');\n");
    mardo::EnsureSession(1, "");
    mardo::RegistrarRotas(router_, app_);
  }

protected:
  void SetUp() override {
    ASSERT_GE(mardo::test::RaiseOpenFileLimit(4096), 1024u);
    auto& settings = app_.Server().Settings();
    settings.BindAddress = "127.0.0.1";
    settings.Port = 0;
    settings.ReadTimeout = kReadTimeout;
    settings.MinWorkers = 2;
    app_.Server().SetWorkerStartHook(mardo::PrepararThreadParaLogin);  // as the program has it
    app_.Server().SetActive(true);
    port_ = app_.Server().BoundPort();
  }
  void TearDown() override { app_.Server().SetActive(false); }

  std::string Login() {
    RawSocket client = RawSocket::Connect(port_);
    client.Send("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + BasicHeader("MARIA", "1234") +
                "\r\n\r\n");
    return client.ReadAll(10s);
  }

  static inline mardo::THTTPRouter router_;
  static inline mardo::THTTPApplication app_{router_};
  std::uint16_t port_ = 0;
};

TEST_F(SlowClientsTest, LoginsAreServedWhileIdleAndTricklingClientsWaitForTheirTimeOut) {
  const auto opened = std::chrono::steady_clock::now();
  std::vector<RawSocket> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(RawSocket::Connect(port_));
    idle.back().Send("GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthori");
  }
  std::vector<RawSocket> trickling;
  for (int i = 0; i < 50; ++i) {
    trickling.push_back(RawSocket::Connect(port_));
    trickling.back().Send("GET /login HTTP/1.1\r\nX-Lento: ");
  }
  std::atomic<bool> stop{false};
  std::thread trickler([&] {
    while (!stop) {
      for (RawSocket& socket : trickling) {
        try {
          socket.Send("a");
        } catch (const std::runtime_error&) {
          // closed by the server: its time-out came
        }
      }
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(100ms);
    }
  });

  for (int i = 0; i < 100; ++i) {
    const std::string answer = Login();
    ASSERT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK") << "login " << i;
  }
  const auto loggedIn = std::chrono::steady_clock::now();
  ASSERT_LT(loggedIn - opened, kReadTimeout) << "the logins took longer than the time-out this test relies on";
  for (RawSocket& socket : idle) EXPECT_TRUE(socket.SilentFor(0ms));  // still open
  for (RawSocket& socket : trickling) EXPECT_TRUE(socket.SilentFor(0ms));
  // The workers keep one attachment each, however many requests they answered.
  EXPECT_EQ(Pool().EntryCount(), app_.Server().ThreadCount());

  // Then the time-out closes all of them without an answer, the trickling ones too.
  for (std::vector<RawSocket>* sockets : {&idle, &trickling}) {
    for (RawSocket& socket : *sockets) {
      bool closed = false;
      EXPECT_EQ(socket.ReadAll(kReadTimeout + 3s, &closed), "");
      EXPECT_TRUE(closed);
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - opened, kReadTimeout + 3s);
  stop = true;
  trickler.join();
}

}  // namespace
