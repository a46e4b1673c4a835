// The real server binary against databases of several schema releases: only the release it was built for
// starts; the others end the process with code 1 and the lines an operator reads.

#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// The server with its output and error output piped back.
class TServidor {
public:
  explicit TServidor(const std::string& ini) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      close(out[0]);
      close(err[0]);
      execl(MARDO_API_BINARY, MARDO_API_BINARY, "--config-file", ini.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~TServidor() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }

  // The output up to the next line end (at most 10 s).
  std::string Linha() {
    std::string line;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limite) {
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

  void Sinal(int sinal) { kill(pid_, sinal); }

  // The exit code, and what is left of both outputs.
  int Fim() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    out = Ler(out_);
    err = Ler(err_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  std::string out, err;

private:
  static std::string Ler(int fd) {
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

const char* const kEmpresa = "INSERT INTO TGerEmpresa (Codigo, NomeFantasia) VALUES (1, 'RESTAURANTE');\n";

std::string Banco(const std::string& release, const std::string& linhas = kEmpresa) {
  return mardo::test::FreshDatabase(linhas + "UPDATE TGerParametros SET Valor = '" + release +
                                    "' WHERE Parametro = 'GERIDSCRIPTRELEASE';\n");
}

// A configuration for the database file (embedded engine: no host).
std::string Ini(const std::string& nome, const std::string& banco) {
  const std::string ini = mardo::test::TempDir() + "/" + nome + ".ini";
  // A port of this test program: others may run beside it.
  std::ofstream(ini) << "[database]\ndatabase=" << banco
                     << "\nhost=\nusername=SYSDBA\n[server]\nport=" << 20000 + getpid() % 20000 << "\n";
  return ini;
}

std::string Cabecalho(const std::string& ini, const std::string& banco) {
  return "Arquivo de configuração: " + ini + "\nInicializando banco de dados...\nDB: " + banco +
         " Host:  User: SYSDBA\n";
}

TEST(StartupDatabaseTest, OnlyTheReleaseOfTheProgramStarts) {
  for (const std::string release : {"927", "929"}) {
    SCOPED_TRACE(release);
    const std::string banco = Banco(release);
    const std::string ini = Ini("release" + release, banco);
    TServidor servidor(ini);
    EXPECT_EQ(servidor.Fim(), 1);
    EXPECT_EQ(servidor.out, Cabecalho(ini, banco) +
                                "Versao do executavel incompativel com a base de dados! Atualize o ERP Vexa nesta "
                                "base para a versao 0.1.0.0. Versao da base de dados: 0.1.0\n");
    EXPECT_EQ(servidor.err, "");
  }

  const std::string banco = Banco("928");
  const std::string ini = Ini("release928", banco);
  TServidor servidor(ini);
  EXPECT_EQ(servidor.Linha(), "Arquivo de configuração: " + ini);
  EXPECT_EQ(servidor.Linha(), "Inicializando banco de dados...");
  EXPECT_EQ(servidor.Linha(), "DB: " + banco + " Host:  User: SYSDBA");
  servidor.Sinal(SIGTERM);
  EXPECT_EQ(servidor.Fim(), 0);
  EXPECT_EQ(servidor.out.find("Startup"), std::string::npos) << servidor.out;
  EXPECT_EQ(servidor.err, "");
}

TEST(StartupDatabaseTest, FailuresToOpenTheDatabaseOrBuildTheSessionEndWithCodeOne) {
  // No company 1: the session cannot be built.
  const std::string banco = Banco("928", "");
  const std::string ini = Ini("sem-empresa", banco);
  TServidor semEmpresa(ini);
  EXPECT_EQ(semEmpresa.Fim(), 1);
  EXPECT_EQ(semEmpresa.out, Cabecalho(ini, banco) + "Startup ERecordNotFound: Empresa 1 não localizada !!!\n");
  EXPECT_EQ(semEmpresa.err, "ERecordNotFound: Empresa 1 não localizada !!!\n");

  // A database file that does not exist: one attempt, then the manager's message.
  const std::string inexistente = mardo::test::TempDir() + "/nao-existe.fdb";
  const std::string iniInexistente = Ini("inexistente", inexistente);
  TServidor semBanco(iniInexistente);
  EXPECT_EQ(semBanco.Fim(), 1);
  EXPECT_EQ(semBanco.out.rfind(Cabecalho(iniInexistente, inexistente) +
                                   "Erro ao inicializar banco de dados: Não foi possível conectar no banco de dados!",
                               0),
            0u)
      << semBanco.out;
  EXPECT_NE(semBanco.out.find("Arquivo configurado: " + inexistente + "\nStartup "), std::string::npos);
  EXPECT_NE(semBanco.err.find("Arquivo configurado: " + inexistente), std::string::npos);
}

}  // namespace
