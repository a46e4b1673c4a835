// Runs the real server binary: its exit codes and console texts are what an operator sees.

#include "tests/support/RawSocket.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestDatabase.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

using mardo::test::TServerProcess;

TEST(StartupTest, InvalidArgumentsEndWithCodeOne) {
  struct {
    std::vector<std::string> args;
    std::string out;
  } const cases[] = {
      {{"--debug=1"}, "Argumento inválido!\nArgumento inválido \"--debug\"\n"},
      {{"--verbose"}, "Argumento inválido!\nArgumento inválido \"--verbose\"\n"},
      {{"-config-file", "a.ini"}, "Argumento inválido!\nArgumento inválido \"-config-file\"\n"},
      {{"--hide", "--port=1"}, "Argumento inválido!\nArgumento inválido \"--port\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    TServerProcess server(c.args);
    EXPECT_EQ(server.Wait(), 1);
    EXPECT_EQ(server.out, c.out);  // nothing logged before
    EXPECT_EQ(server.err, "");
  }
}

TEST(StartupTest, MissingValueIsAStartupFailure) {
  TServerProcess server({"--debug", "--config-file"});
  EXPECT_EQ(server.Wait(), 1);
  EXPECT_EQ(server.out, "");
  EXPECT_EQ(server.err, "EParameterMissing: Falta informar valor para \"--config-file\"\n");
}

TEST(StartupTest, LogsTheConfigurationFileAndStopsOnSignal) {
  // The server opens its database before it serves: both configurations name one (embedded: no host).
  const std::string database =
      mardo::test::FreshDatabase("INSERT INTO TGerEmpresa (Codigo, NomeFantasia) VALUES (1, 'RESTAURANTE');\n");
  const std::string section = "[database]\ndatabase=" + database + "\nhost=\n";
  // The server binds its HTTP port: take free ones, never 8080 that a running demo may hold.
  std::ofstream(mardo::test::TempDir() + "/Config.ini")
      << section << "[server]\nport=" << mardo::test::FreePort() << "\n";
  const std::string ini = mardo::test::TempDir() + "/startup.ini";
  std::ofstream(ini) << section << "password=segredo-do-teste\n[server]\nport=" << mardo::test::FreePort() << "\n";
  struct {
    std::vector<std::string> args;
    std::string firstLine;
    int signal;
  } const cases[] = {
      {{}, "Arquivo de configuração: ./Config.ini", SIGTERM},
      {{"--config-file", ini, "--config-file=other.ini"}, "Arquivo de configuração: " + ini, SIGTERM},
      {{"--config-file=" + ini, "--log-file", "x.log", "--cli", "--server", "--hide", "--debug", "positional"},
       "Arquivo de configuração: " + ini,
       SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine);
    TServerProcess server(c.args);
    EXPECT_EQ(server.ReadLine(), c.firstLine);
    server.Signal(c.signal);
    EXPECT_EQ(server.Wait(), 0);
    EXPECT_EQ(server.out.find("segredo"), std::string::npos);  // the password is never logged
    EXPECT_EQ(server.err, "");
  }
}

}  // namespace
