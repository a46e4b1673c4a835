// Runs the real server binary: its exit codes and console texts are what an operator sees.

#include "tests/support/RawSocket.h"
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

// A running mardo-api with its standard output and error output piped back.
class TServerProcess {
public:
  explicit TServerProcess(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      close(out[0]);
      close(err[0]);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(MARDO_API_BINARY));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      chdir(mardo::test::TempDir().c_str());  // the default ./Config.ini is looked up here
      execv(MARDO_API_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~TServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }

  // Standard output up to the first line end, waiting at most 10 s.
  std::string ReadLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    ADD_FAILURE() << "no complete line, got: " << line;
    return line;
  }

  void Signal(int sig) { kill(pid_, sig); }

  // Waits for the exit and returns its code (-signal when killed), collecting what is left of the output.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    out = Drain(out_);
    err = Drain(err_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  std::string out, err;

private:
  static std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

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
