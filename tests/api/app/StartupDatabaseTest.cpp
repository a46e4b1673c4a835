// The real server binary against databases of several schema releases: only the release it was built for
// starts; the others end the process with code 1 and the lines an operator reads.

#include "tests/support/RawSocket.h"
#include "tests/support/ServerProcess.h"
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

const char* const kEmpresa = "INSERT INTO TGerEmpresa (Codigo, NomeFantasia) VALUES (1, 'RESTAURANTE');\n";

std::string Banco(const std::string& release, const std::string& linhas = kEmpresa) {
  return mardo::test::FreshDatabase(linhas + "UPDATE TGerParametros SET Valor = '" + release +
                                    "' WHERE Parametro = 'GERIDSCRIPTRELEASE';\n");
}

// A configuration for the database file (embedded engine: no host).
std::string Ini(const std::string& nome, const std::string& banco) {
  const std::string ini = mardo::test::TempDir() + "/" + nome + ".ini";
  // A free port: others may run beside it.
  std::ofstream(ini) << "[database]\ndatabase=" << banco
                     << "\nhost=\nusername=SYSDBA\n[server]\nport=" << mardo::test::FreePort() << "\n";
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
    mardo::test::TServerProcess servidor({"--config-file", ini});
    EXPECT_EQ(servidor.Wait(), 1);
    EXPECT_EQ(servidor.out, Cabecalho(ini, banco) +
                                "Versao do executavel incompativel com a base de dados! Atualize o ERP Vexa nesta "
                                "base para a versao 0.1.0.0. Versao da base de dados: 0.1.0\n");
    EXPECT_EQ(servidor.err, "");
  }

  const std::string banco = Banco("928");
  const std::string ini = Ini("release928", banco);
  mardo::test::TServerProcess servidor({"--config-file", ini});
  EXPECT_EQ(servidor.ReadLine(), "Arquivo de configuração: " + ini);
  EXPECT_EQ(servidor.ReadLine(), "Inicializando banco de dados...");
  EXPECT_EQ(servidor.ReadLine(), "DB: " + banco + " Host:  User: SYSDBA");
  servidor.Signal(SIGTERM);
  EXPECT_EQ(servidor.Wait(), 0);
  EXPECT_EQ(servidor.out.find("Startup"), std::string::npos) << servidor.out;
  EXPECT_EQ(servidor.err, "");
}

TEST(StartupDatabaseTest, FailuresToOpenTheDatabaseOrBuildTheSessionEndWithCodeOne) {
  // No company 1: the session cannot be built.
  const std::string banco = Banco("928", "");
  const std::string ini = Ini("sem-empresa", banco);
  mardo::test::TServerProcess semEmpresa({"--config-file", ini});
  EXPECT_EQ(semEmpresa.Wait(), 1);
  EXPECT_EQ(semEmpresa.out, Cabecalho(ini, banco) + "Startup ERecordNotFound: Empresa 1 não localizada !!!\n");
  EXPECT_EQ(semEmpresa.err, "ERecordNotFound: Empresa 1 não localizada !!!\n");

  // A database file that does not exist: one attempt, then the manager's message.
  const std::string inexistente = mardo::test::TempDir() + "/nao-existe.fdb";
  const std::string iniInexistente = Ini("inexistente", inexistente);
  mardo::test::TServerProcess semBanco({"--config-file", iniInexistente});
  EXPECT_EQ(semBanco.Wait(), 1);
  EXPECT_EQ(semBanco.out.rfind(Cabecalho(iniInexistente, inexistente) +
                                   "Erro ao inicializar banco de dados: Não foi possível conectar no banco de dados!",
                               0),
            0u)
      << semBanco.out;
  EXPECT_NE(semBanco.out.find("Arquivo configurado: " + inexistente + "\nStartup "), std::string::npos);
  EXPECT_NE(semBanco.err.find("Arquivo configurado: " + inexistente), std::string::npos);
}

}  // namespace
