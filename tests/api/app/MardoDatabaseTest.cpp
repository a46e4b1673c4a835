// The server's database module: opening and refusing databases, the formatted helpers and the handlers'
// transactions.

#include "api/app/MardoDatabase.h"
#include "api/web/ErrorAnswer.h"
#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/TableList.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/log/LogManager.h"
#include "platform/fb/Client.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <optional>
#include <thread>
#include <vector>

namespace mardo {
namespace {

const char* const kTestTable = "CREATE TABLE TTstMardo (Id INTEGER NOT NULL PRIMARY KEY, Nome VARCHAR(40));\n";

std::string DatabaseAtRelease(const std::string& release) {
  return test::FreshDatabase(std::string(kTestTable) + "UPDATE TGerParametros SET Valor = '" + release +
                             "' WHERE Parametro = 'GERIDSCRIPTRELEASE';\n");
}

zyl::IDatabaseConfigPtr Settings(const std::string& path) {
  return zyl::NewDatabaseConfig("", 3050, path, "SYSDBA", "");
}

class MardoDatabaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    zyl::RootLogger()->SetLevel(zyl::TLogLevel::Debug);
    log_.emplace("memoria-teste");
    zyl::TableList().Clear();
  }
  void TearDown() override {
    FinalizeDatabase();
    log_.reset();
  }

  static const std::string& Database928() {
    static const std::string path = DatabaseAtRelease("928");
    return path;
  }

  static int64_t Count(const std::string& where = "") {
    return Open("SELECT COUNT(*) FROM TTstMardo " + where)->Fields().front().AsLargeInt();
  }

  std::optional<test::TCapturaLog> log_;
};

TEST(MardoStatementTest, ArgumentsReachTheTextQuotedByKind) {
  struct {
    std::string text;
    std::string expected;
  } const cases[] = {
      {BuildStatement("SELECT '?' FROM T WHERE A = ?"), "SELECT '?' FROM T WHERE A = ?"},
      {BuildStatement("WHERE Id = ? AND Nome = ?", 7, "O'Brien"), "WHERE Id = 7 AND Nome = 'O''Brien'"},
      {BuildStatement("WHERE Nome = ?", "x' OR '1'='1"), "WHERE Nome = 'x'' OR ''1''=''1'"},
      {BuildStatement("WHERE Valor = ? AND Tipo = ?", 1.5, 'A'), "WHERE Valor = 1.50 AND Tipo = 'A'"},
      {BuildStatement("WHERE Id = %d AND Nome = '%s'", 3, "d'Ávila"), "WHERE Id = 3 AND Nome = 'd''Ávila'"},
      {BuildStatement("WHERE Nome = ? AND Obs = ?", "50%", "\"aspas\""), "WHERE Nome = '50%' AND Obs = '\"aspas\"'"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST_F(MardoDatabaseTest, NothingWorksBeforeInitialisation) {
  EXPECT_FALSE(IsDatabaseInitialized());
  const std::vector<std::function<void()>> calls = {
      [] { Open("SELECT 1 FROM RDB$DATABASE"); },
      [] { OpenFmt("SELECT ? FROM RDB$DATABASE", 1); },
      [] { ExecuteFmt("DELETE FROM TTstMardo"); },
      [] { BeginTransaction(); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const EDatabaseNotInitialized& e) {
      EXPECT_STREQ(e.what(), "Banco de dados não inicializado.");
      EXPECT_STREQ(e.ClassName(), "EDatabaseNotInitialized");
    }
  }
  ASSERT_FALSE(log_->Mensagens().empty());
  EXPECT_EQ(log_->Mensagens().front(), "Banco de dados não inicializado. FInitialized=False Pool=False Conn=False");
}

TEST_F(MardoDatabaseTest, InitialisesOnceAndLogsTheSettings) {
  InitializeDatabase(Settings(Database928()));
  EXPECT_TRUE(IsDatabaseInitialized());
  EXPECT_EQ(zyl::ThreadConnection(), nullptr);      // the slot is left empty
  InitializeDatabase(Settings("/nao/existe.fdb"));  // already initialised: nothing happens
  const std::vector<std::string> expected = {"Inicializando banco de dados...",
                                             "DB: " + Database928() + " Host:  User: SYSDBA"};
  EXPECT_EQ(log_->Mensagens(), expected);

  FinalizeDatabase();
  EXPECT_FALSE(IsDatabaseInitialized());
  EXPECT_EQ(zyl::ThreadConnectionPool(), nullptr);
  EXPECT_THROW(Open("SELECT 1 FROM RDB$DATABASE"), EDatabaseNotInitialized);
}

// Whichever layer the engine's error of a lost link came through, the answer says the link was lost: the
// caller must look whether what it sent was saved. Other engine errors say nothing of the engine.
TEST_F(MardoDatabaseTest, AnswersNameALostLinkWhicheverLayerTheEnginesErrorCameThrough) {
  InitializeDatabase(Settings(Database928()));
  constexpr char kPerdida[] = "Conexão com o banco de dados perdida durante a operação.";
  EXPECT_EQ(ErrorAnswerText(fb::Error("Error reading data from the connection.", {isc_net_read_err}, -902)), kPerdida);
  EXPECT_EQ(ErrorAnswerText(zyl::EConnectionLost("Error writing data to the connection.")), kPerdida);
  EXPECT_EQ(
      ErrorAnswerText(fb::Error("violation of PRIMARY or UNIQUE KEY constraint", {isc_unique_key_violation}, -803)),
      kFalhaInterna);
}

TEST_F(MardoDatabaseTest, OnlyRelease928IsAccepted) {
  for (const std::string release : {"927", "929"}) {
    SCOPED_TRACE(release);
    try {
      InitializeDatabase(Settings(DatabaseAtRelease(release)));
      ADD_FAILURE() << "no failure";
    } catch (const EDatabaseIncompativel& e) {
      EXPECT_STREQ(e.what(),
                   "Versao do executavel incompativel com a base de dados! Atualize o ERP Vexa nesta base para a "
                   "versao 0.1.0.0. Versao da base de dados: 0.1.0");
    }
    EXPECT_FALSE(IsDatabaseInitialized());
    EXPECT_EQ(zyl::ThreadConnectionPool(), nullptr);
  }
  // The refusal is logged once, and not as a failure to open the database.
  for (const std::string& line : log_->Mensagens()) EXPECT_EQ(line.find("Erro ao inicializar"), std::string::npos);
}

TEST_F(MardoDatabaseTest, FormattedHelpersRunOnTheThreadsConnection) {
  InitializeDatabase(Settings(Database928()));
  ExecuteFmt("DELETE FROM TTstMardo");
  EXPECT_EQ(ExecuteFmt("INSERT INTO TTstMardo (Id, Nome) VALUES (?, ?)", 1, "O'Brien"), 1);
  EXPECT_EQ(ExecuteFmt("INSERT INTO TTstMardo (Id, Nome) VALUES (%d, '%s')", 2, "d'Ávila"), 1);
  EXPECT_EQ(OpenFmt("SELECT Nome FROM TTstMardo WHERE Id = ?", 1)->FieldByName("Nome").AsString(), "O'Brien");
  EXPECT_EQ(OpenFmt("SELECT Nome FROM TTstMardo WHERE Id = ?", 2)->FieldByName("Nome").AsString(), "d'Ávila");
  EXPECT_TRUE(OpenFmt("SELECT * FROM TTstMardo WHERE Nome = ?", "x' OR '1'='1")->Eof());
  EXPECT_EQ(Open("SELECT '?' AS Marca FROM RDB$DATABASE")->FieldByName("Marca").AsString(), "?");
}

TEST_F(MardoDatabaseTest, TransactionsEndOnceAndRollBackWhenDropped) {
  InitializeDatabase(Settings(Database928()));
  ExecuteFmt("DELETE FROM TTstMardo");

  // Dropped while active: rolled back.
  {
    IMardoTransactionPtr tr = BeginTransaction();
    EXPECT_EQ(tr->ExecuteFmt("INSERT INTO TTstMardo (Id, Nome) VALUES (?, ?)", 1, "UM"), 1);
    EXPECT_NE(zyl::ThreadConnection(), nullptr);
  }
  EXPECT_EQ(zyl::ThreadConnection(), nullptr);
  EXPECT_EQ(Count(), 0);

  // Committed twice: the second does nothing; after it nothing runs.
  IMardoTransactionPtr tr = BeginTransaction();
  tr->Execute("INSERT INTO TTstMardo (Id, Nome) VALUES (2, 'DOIS')");
  EXPECT_EQ(tr->OpenFmt("SELECT COUNT(*) AS N FROM TTstMardo WHERE Nome = ?", "DOIS")->FieldByName("N").AsInteger(), 1);
  tr->Commit();
  tr->Commit();
  tr->Rollback();
  EXPECT_FALSE(tr->Active());
  EXPECT_EQ(Count(), 1);
  const std::vector<std::function<void()>> after = {
      [&] { tr->Execute("DELETE FROM TTstMardo"); },
      [&] { tr->ExecuteFmt("DELETE FROM TTstMardo WHERE Id = ?", 2); },
      [&] { tr->Open("SELECT * FROM TTstMardo"); },
      [&] { tr->OpenFmt("SELECT * FROM TTstMardo WHERE Id = ?", 2); },
  };
  for (const auto& call : after) {
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const EDatabaseNotInitialized& e) {
      EXPECT_STREQ(e.what(), "Transassão não está ativa.");
    }
  }
  tr.reset();
  EXPECT_EQ(Count(), 1);
}

TEST_F(MardoDatabaseTest, WorkOfTheRequestThreadJoinsItsTransaction) {
  InitializeDatabase(Settings(Database928()));
  ExecuteFmt("DELETE FROM TTstMardo");
  std::string failure;
  std::thread request([&] {
    try {
      IMardoTransactionPtr tr = BeginTransaction();
      // A query of the data layer, made without the transaction, runs inside it.
      zyl::ExecuteSQL("INSERT INTO TTstMardo (Id, Nome) VALUES (3, 'TRES')");
      tr->Rollback();
      IMardoTransactionPtr outra = BeginTransaction();
      zyl::ExecuteSQL("INSERT INTO TTstMardo (Id, Nome) VALUES (4, 'QUATRO')");
      outra->Commit();
      if (zyl::ThreadConnection() != nullptr) failure = "slot left set";
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  request.join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(Count("WHERE Id = 3"), 0);
  EXPECT_EQ(Count("WHERE Id = 4"), 1);
}

}  // namespace
}  // namespace mardo
