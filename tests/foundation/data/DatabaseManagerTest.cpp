/*
 * Runs the database manager against a fresh Firebird database for each test. It covers the engine
 * version check, opening the main connection and the event bus, retries with recorded waits,
 * refusing a skewed local clock, and reading and upgrading the stored script release through
 * registered steps. It also covers passing context variables to pooled connections and routing a
 * lost-connection report to the main thread. Manager() builds the manager on the fixture's own
 * main_ connection, with a Sleep hook that records each wait instead of blocking. Outro writes
 * through a separate attachment and commits, so the manager sees changes made outside its
 * connection.
 */
#include "foundation/data/DatabaseManager.h"

#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/ExceptionHandler.h"
#include "foundation/data/FbValue.h"
#include "foundation/data/FirebirdEventBus.h"
#include "foundation/data/Query.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/MainThreadDispatcher.h"
#include "foundation/util/Messages.h"
#include "foundation/util/SystemInfo.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zyl::TDatabaseManager;

// Fixed prefix of the connection failure text; the tests append the configured database path to
// get the full message carried by fb::Error.
const std::string kFalhaConexao =
    "Não foi possível conectar no banco de dados!\r\n\r\n  - Verifique se o arquivo de banco de dados existe\r\n"
    "  - Verifique o usuário e senha de conexão.\r\n\r\nArquivo configurado: ";

// Only 2.5.9, 3.0.x and 4.0.x pass; 2.5.8, 5.0.1 and an empty version are refused, with a message
// naming the refused version and recommending 2.5.9.
TEST(DatabaseManagerVersion, OnlySupportedEnginesAreAccepted) {
  struct Case {
    const char* version;
    bool accepted;
  };
  for (const Case& c : {Case{"2.5.8", false}, Case{"2.5.9", true}, Case{"3.0.11", true}, Case{"3.0.12", true},
                        Case{"4.0.5", true}, Case{"5.0.1", false}, Case{"", false}}) {
    if (c.accepted) {
      EXPECT_NO_THROW(TDatabaseManager::CheckFirebirdVersion(c.version)) << c.version;
      continue;
    }
    // A refused version must throw ZylException, so reaching ADD_FAILURE means the version was
    // wrongly accepted.
    try {
      TDatabaseManager::CheckFirebirdVersion(c.version);
      ADD_FAILURE() << c.version << " accepted";
    } catch (const zyl::ZylException& e) {
      EXPECT_EQ(e.what(), "Versão do FIREBIRD não suportada!\r\nVersão atual: " + std::string(c.version) +
                              "\r\nVersão recomendada: 2.5.9");
    }
  }
}

// A fresh database per test and a manager on a main connection of the test's own.
class DatabaseManagerTest : public ::testing::Test {
protected:
  void SetUp() override { path_ = mardo::test::FreshDatabase(); }
  // The manager goes first; then the thread connection slot and the message hook, which some tests
  // install globally, are cleared so the next test starts without them.
  void TearDown() override {
    manager_.reset();
    zyl::SetThreadConnection(nullptr);
    zyl::SetMessageHook(nullptr);
  }

  // Each call replaces any earlier manager. An empty database means the fixture's fresh file, and
  // an empty host gives port 0 and a local path; with a host, port 3050 is used.
  TDatabaseManager& Manager(std::string database = {}, std::string host = {}, std::string password = {}) {
    zyl::TDatabaseManagerSettings options;
    // Recording instead of sleeping lets retry tests check the exact waits, e.g. one 3000 ms entry
    // per failed attempt, without slowing the run.
    options.Sleep = [this](std::chrono::milliseconds wait) { waits_.push_back(wait); };
    settings_ =
        zyl::NewDatabaseConfig(host, host.empty() ? 0 : 3050, database.empty() ? path_ : database, "SYSDBA", password);
    manager_ = std::make_unique<TDatabaseManager>(main_, settings_, options);
    return *manager_;
  }
  // Runs one statement on an attachment and transaction of its own and commits, so the manager's
  // connection only sees the result once committed.
  void Outro(const std::string& sql) {
    auto att = fb::Attachment::Attach(mardo::test::ParamsFor(path_));
    auto tra = att->StartTransaction();
    att->Execute(*tra, sql);
    tra->Commit();
  }

  std::string path_;
  // Owned by the fixture and lent to the manager, so its state can still be checked after the
  // manager is destroyed.
  zyl::TSQLConnection main_;
  zyl::IDatabaseConfigPtr settings_;
  std::unique_ptr<TDatabaseManager> manager_;
  std::vector<std::chrono::milliseconds> waits_;
};

TEST_F(DatabaseManagerTest, ConnectingOpensTheMainConnectionAndTheEventBus) {
  TDatabaseManager& manager = Manager();
  // The pool and the event bus are published as process-wide globals when the manager is built,
  // before Connect is called.
  EXPECT_EQ(zyl::ThreadConnectionPool(), &manager.Pool());
  EXPECT_EQ(zyl::FirebirdEventBus(), &manager.EventBus());
  // One attempt that succeeds records no wait, opens main_ with the RDB$ADMIN role and makes it
  // the thread's connection.
  manager.Connect(1);
  EXPECT_TRUE(main_.Connected());
  EXPECT_EQ(main_.Params().Database, path_);
  EXPECT_EQ(main_.Params().RoleName, "RDB$ADMIN");
  EXPECT_EQ(zyl::ThreadConnection(), &main_);
  EXPECT_TRUE(manager.EventBus().Connected());
  EXPECT_TRUE(waits_.empty());

  // Destroying the manager disconnects main_ and clears both globals it published.
  manager_.reset();
  EXPECT_FALSE(main_.Connected());
  EXPECT_EQ(zyl::ThreadConnectionPool(), nullptr);
  EXPECT_EQ(zyl::FirebirdEventBus(), nullptr);
}

TEST_F(DatabaseManagerTest, AFailedConnectionWaitsAndNamesTheConfiguredDatabase) {
  const std::string missing = mardo::test::TempDir() + "/nao-existe.fdb";
  TDatabaseManager& manager = Manager(missing);
  try {
    // A missing file fails the single attempt; the manager waits 3000 ms after it and then throws
    // with the configured path appended to the message.
    manager.Connect(1);
    FAIL();
  } catch (const fb::Error& e) {
    EXPECT_EQ(e.what(), kFalhaConexao + missing);
  }
  EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{3000ms}));

  waits_.clear();
  // With three attempts allowed, the manager waits after each failure, including the last, so
  // three waits are recorded.
  EXPECT_THROW(manager.Connect(3), fb::Error);
  EXPECT_EQ(waits_.size(), 3u) << "one wait after each attempt";
}

TEST_F(DatabaseManagerTest, AWrongPasswordFailsAfterOneAttempt) {
  MARDO_REQUIRE_FIREBIRD_SERVER();
  const std::string remote = mardo::test::FreshServerDatabase();  // "localhost:/folder/file.fdb"
  // The file part is whatever follows the first colon, e.g. "localhost:/folder/file.fdb" gives
  // "/folder/file.fdb".
  const std::string file = remote.substr(remote.find(':') + 1);
  TDatabaseManager& manager = Manager(file, "localhost", "senha-errada");
  try {
    manager.Connect(1);
    FAIL();
  } catch (const fb::Error& e) {
    // The message names only the configured file, not the host.
    EXPECT_EQ(e.what(), kFalhaConexao + file);
  }
  EXPECT_EQ(waits_.size(), 1u);
}

TEST_F(DatabaseManagerTest, AConfiguredHostStaysInTheConnection) {
  MARDO_REQUIRE_FIREBIRD_SERVER();
  const std::string remote = mardo::test::FreshServerDatabase();
  const std::string file = remote.substr(remote.find(':') + 1);
  TDatabaseManager& manager = Manager(file, "localhost", mardo::test::ServerParams(remote).password);
  manager.Connect(1);
  // A configured host is kept in the connection string as host/port before the file, e.g.
  // "localhost/3050:/folder/file.fdb".
  EXPECT_EQ(main_.Params().Database, "localhost/3050:" + file);
  EXPECT_TRUE(manager.EventBus().Connected());
  EXPECT_EQ(manager.CompareScriptRelease(), 0);
}

TEST_F(DatabaseManagerTest, AComputerClockOneDayAheadIsRefused) {
  TDatabaseManager& manager = Manager();
  auto probe = fb::Attachment::Attach(mardo::test::ParamsFor(path_));
  auto tra = probe->StartTransaction();
  const zyl::TDateTime server =
      zyl::DateOf(zyl::FbToDateTime((*probe->QueryRow(*tra, "SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE"))[0]));
  // The server's date at midnight plus 1.5 days: the fixed local clock reads the next day at noon,
  // so the dates differ by one day.
  const zyl::TDateTime ahead = server + 1.5;
  zyl::TClockOverride clock(std::make_shared<zyl::TFixedClock>(ahead));
  try {
    manager.Connect(1);
    FAIL();
  } catch (const zyl::ZylException& e) {
    EXPECT_EQ(e.what(), zyl::Format("A data deste computador (%s) não coincide com a data do Banco de dados (%s)!",
                                    zyl::DateToStr(ahead, zyl::DisplayFormatSettings()),
                                    zyl::DateToStr(server, zyl::DisplayFormatSettings())));
  }
  // The clock check comes after the main connection opens and before the event bus connects, so
  // main_ stays connected while the bus does not.
  EXPECT_TRUE(main_.Connected());
  EXPECT_FALSE(manager.EventBus().Connected());
  // ServerNow keeps its first measurement, so it is reset to keep this test's skewed clock from
  // carrying over into later ones.
  zyl::ResetServerNow();
}

TEST_F(DatabaseManagerTest, ReleasesCompareWithTheOneThisProgramNeeds) {
  TDatabaseManager& manager = Manager();
  manager.Connect(1);
  EXPECT_EQ(manager.GetReleaseVersion(), "0.1.0");
  struct Case {
    const char* stored;
    int32_t release;
    int comparison;
  };
  // This program needs release 928. A stored 927 compares 1, 928 compares 0 and 929 compares -1.
  // Text that is not a number reads as 0 and compares 1.
  for (const Case& c : {Case{"927", 927, 1}, Case{"928", 928, 0}, Case{"929", 929, -1}, Case{"abc", 0, 1}}) {
    Outro(zyl::Format("UPDATE TGerParametros SET Valor = '%s' WHERE Parametro = 'GERIDSCRIPTRELEASE'", c.stored));
    EXPECT_EQ(manager.GetScriptRelease(), c.release) << c.stored;
    EXPECT_EQ(manager.CompareScriptRelease(), c.comparison) << c.stored;
  }
  // With the parameter row gone, the release also reads as 0.
  Outro("DELETE FROM TGerParametros WHERE Parametro = 'GERIDSCRIPTRELEASE'");
  EXPECT_EQ(manager.GetScriptRelease(), 0);
}

TEST_F(DatabaseManagerTest, TheLadderRunsEachStepFromTheDatabasesReleaseAndStoresTheNext) {
  // The database starts at 926, so the 925 step lies below it and must not run.
  Outro("UPDATE TGerParametros SET Valor = '926' WHERE Parametro = 'GERIDSCRIPTRELEASE'");
  TDatabaseManager& manager = Manager();
  manager.Connect(1);
  std::vector<std::string> messages;
  // The hook records kind and text and returns true; the only message expected is the elapsed
  // upgrade time.
  zyl::SetMessageHook([&](const std::string& text, zyl::TMessageKind kind) {
    messages.push_back(std::to_string(static_cast<int>(kind)) + ":" + text);
    return true;
  });
  std::vector<int32_t> seen;
  manager.RegisterUpgradeStep(925, [&](zyl::TDatabasePatcher&) { seen.push_back(925); });
  // Each step sees the release it starts from: the 926 step creates and fills the table, and the
  // 927 step adds to it.
  manager.RegisterUpgradeStep(926, [&](zyl::TDatabasePatcher& patcher) {
    seen.push_back(manager.GetScriptRelease());
    patcher.ApplySQL("CREATE TABLE TTstEscada (Nivel INTEGER)");
    patcher.ApplySQL("INSERT INTO TTstEscada VALUES (926)");
  });
  manager.RegisterUpgradeStep(927, [&](zyl::TDatabasePatcher& patcher) {
    seen.push_back(manager.GetScriptRelease());
    patcher.ApplySQL("INSERT INTO TTstEscada VALUES (927)");
  });
  // A fixed clock makes the measured upgrade time exactly zero, so the timing message text can be
  // compared whole.
  zyl::TClockOverride clock(std::make_shared<zyl::TFixedClock>(zyl::Now()));

  // An empty result means no collected errors. After the 927 step the stored release is 928, and
  // the release version becomes the program's file version.
  EXPECT_TRUE(manager.UpgradeSchema().empty());
  EXPECT_EQ(seen, (std::vector<int32_t>{926, 927}));
  EXPECT_EQ(manager.GetScriptRelease(), 928);
  EXPECT_EQ(manager.GetReleaseVersion(), zyl::FileVersion());
  EXPECT_TRUE(manager.UpgradeRan());
  EXPECT_EQ(zyl::QueryScalar("SELECT COUNT(*) FROM TTstEscada").AsInteger(), 2);
  EXPECT_EQ(messages, (std::vector<std::string>{"2:Tempo de atualização: 00:00:00.000"}));

  seen.clear();
  // A second run on a database already at 928 finds no step to run.
  EXPECT_TRUE(manager.UpgradeSchema().empty());
  EXPECT_TRUE(seen.empty()) << "a database at 928 runs nothing";
}

TEST_F(DatabaseManagerTest, AReleaseWithoutAStepStopsTheLadderAtTheLastCompletedStep) {
  Outro("UPDATE TGerParametros SET Valor = '925' WHERE Parametro = 'GERIDSCRIPTRELEASE'");
  TDatabaseManager& manager = Manager();
  manager.Connect(1);
  // The 925 step runs and stores 926, but no step is registered for 926, so the upgrade stops
  // there and throws.
  manager.RegisterUpgradeStep(925, [](zyl::TDatabasePatcher&) {});
  try {
    manager.UpgradeSchema();
    FAIL();
  } catch (const zyl::EDatabaseUpgrade& e) {
    EXPECT_STREQ(e.what(), "Atualização do banco de dados do release 926 não disponível nesta versão do programa!");
  }
  // The release of the last completed step stays stored even though the upgrade failed.
  EXPECT_EQ(manager.GetScriptRelease(), 926);

  Outro("UPDATE TGerParametros SET Valor = '654' WHERE Parametro = 'GERIDSCRIPTRELEASE'");
  // 654 is below the lowest registered step, so nothing runs and the stored value is left
  // unchanged.
  EXPECT_TRUE(manager.UpgradeSchema().empty()) << "older than the ladder: nothing runs";
  EXPECT_EQ(manager.GetScriptRelease(), 654);
}

TEST_F(DatabaseManagerTest, CollectedStepErrorsGoToStandardOutput) {
  Outro("UPDATE TGerParametros SET Valor = '927' WHERE Parametro = 'GERIDSCRIPTRELEASE'");
  TDatabaseManager& manager = Manager();
  // This step collects errors instead of throwing, so the failing DELETE is kept as a message and
  // the upgrade goes on.
  manager.RegisterUpgradeStep(927, [](zyl::TDatabasePatcher& patcher) {
    patcher.SetCollectErrors(true);
    patcher.ApplySQL("DELETE FROM TabelaInexistente");
  });
  ::testing::internal::CaptureStdout();
  // Connects with one attempt and then upgrades; collected step errors are written to standard
  // output under a fixed heading.
  manager.ConnectAndUpgrade(true, 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // rfind with position 0 only matches at the start, so this checks that the output begins with
  // the heading.
  EXPECT_EQ(out.rfind("Ocorreram erros na atualização do banco de dados:\r\n", 0), 0u) << out;
  EXPECT_NE(out.find("TABELAINEXISTENTE"), std::string::npos) << out;
  // Collected errors do not stop the release from advancing past the step that produced them.
  EXPECT_EQ(manager.GetScriptRelease(), 928);
}

TEST_F(DatabaseManagerTest, NewPooledConnectionsGetTheContextVariables) {
  TDatabaseManager& manager = Manager();
  // Added before Connect; a pooled connection opened later, on another thread, gets it as a
  // USER_SESSION context variable.
  manager.AddContextVariable("PROGRAMA", "mardo-api");
  manager.Connect(1);
  std::string seen;
  std::thread worker([&] {
    // The worker thread has no connection of its own, so it takes one from the manager's pool.
    zyl::TPooledConnection connection;
    auto row = connection->QueryRow("SELECT RDB$GET_CONTEXT('USER_SESSION', 'PROGRAMA') FROM RDB$DATABASE");
    if (row) seen = std::get<std::string>((*row)[0]);
  });
  worker.join();
  EXPECT_EQ(seen, "mardo-api");
}

TEST_F(DatabaseManagerTest, ALostConnectionReachesTheCallbackOnTheMainThread) {
  zyl::TExceptionHandler handler;
  zyl::SetExceptionHandler(&handler);
  TDatabaseManager& manager = Manager();
  manager.Connect(1);
  std::vector<zyl::TSQLConnection*> calls;
  manager.OnConnectionProblem = [&](zyl::TSQLConnection& connection) { calls.push_back(&connection); };

  // Reported from a worker thread: the handler disables itself and posts the callback to the
  // main-thread dispatcher instead of calling it there.
  std::thread([&] { handler.ConnectionProblem(); }).join();
  EXPECT_FALSE(handler.Enabled());
  EXPECT_TRUE(calls.empty()) << "not on the reporting thread";
  // The callback runs only when the main thread pumps the dispatcher, and it receives the
  // manager's main connection.
  zyl::TMainThreadDispatcher::Instance().Pump();
  EXPECT_EQ(calls, (std::vector<zyl::TSQLConnection*>{&main_}));

  // Disabling does not stop this report from being posted, but the manager is destroyed before the
  // pump, so the posted call finds no manager and is dropped.
  handler.ConnectionProblem();
  manager_.reset();
  zyl::TMainThreadDispatcher::Instance().Pump();  // posted before the manager went: dropped
  handler.ConnectionProblem();                    // the hook went with the manager
  zyl::TMainThreadDispatcher::Instance().Pump();
  // Neither report made after the first one reached the callback.
  EXPECT_EQ(calls.size(), 1u);
  zyl::SetExceptionHandler(nullptr);
  // The process start time comes from the handler itself and is never later than the current time.
  EXPECT_LE(handler.ProcessStartTime(), zyl::Now());
}

}  // namespace
