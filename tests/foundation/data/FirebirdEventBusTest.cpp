/*
 * Tests the Firebird event bus: subscribing by name and member function, batching re-registration
 * behind a delay, and delivery on the main thread only after the posting transaction commits. It
 * also covers name checks and the 63-character cut, spreading many names over listener threads,
 * shutdown, and recovery from a lost event connection. Events arrive on the bus's own threads and
 * reach subscribers through the main-thread dispatcher, so the tests pump it with PumpFor and
 * PumpUntil. PostingTest posts from this process through a TThreadDatabase; CrossProcessTest posts
 * from isql over a local server.
 */
#include "foundation/data/FirebirdEventBus.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/MainThreadDispatcher.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/Pump.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using mardo::test::PumpFor;
using mardo::test::PumpUntil;
using namespace std::chrono_literals;
using zyl::TFirebirdEventBus;

// A subscriber: records the names it was called with, in a log it may share with others.
class Listener {
public:
  // Holds a reference to the log, so the log must outlive the listener.
  Listener(std::string tag, std::vector<std::string>& log) : tag_(std::move(tag)), log_(log) {}
  void OnEvent(const std::string& name) { log_.push_back(tag_ + ":" + name); }
  void OnOther(const std::string& name) { log_.push_back(tag_ + "/other:" + name); }

private:
  std::string tag_;
  std::vector<std::string>& log_;
};

class FirebirdEventBusTest : public ::testing::Test {
protected:
  // Connects the bus to a database (a file for the embedded engine, or one over the server) and
  // waits for the registration that connecting schedules.
  void ConnectTo(const std::string& database, const std::string& password = {}) {
    // No host and port 0 give a local path for the embedded engine; with a server path the host is
    // part of the database text.
    zyl::TDatabaseConfig config({}, 0, database, "SYSDBA", password);
    bus.Connect(config);
    // Connecting is only done once at least two registrations have been counted.
    ASSERT_TRUE(PumpUntil([&] { return bus.Events().RegistrationCount() >= 2; }));
  }
  // Subscribes and waits until the names are registered and every thread took its first answer.
  void Registered(int registrations) {
    // Both conditions are needed: a registration count alone can be reached before the listener
    // threads are waiting.
    ASSERT_TRUE(
        PumpUntil([&] { return bus.Events().RegistrationCount() >= registrations && bus.Events().Listening(); }));
  }

  TFirebirdEventBus bus;
  std::vector<std::string> log;
};

// Posts with the data layer: a main connection in the thread's slot and a pool around it.
class PostingTest : public FirebirdEventBusTest {
protected:
  void SetUp() override {
    path = mardo::test::FreshDatabase();
    db = std::make_unique<mardo::test::TThreadDatabase>(path);
  }
  std::string path;
  std::unique_ptr<mardo::test::TThreadDatabase> db;
};

TEST_F(PostingTest, BurstOfSubscriptionsRegistersOnceAfterTheLast) {
  ConnectTo(path);
  const int before = bus.Events().RegistrationCount();
  Listener a("a", log);
  std::chrono::steady_clock::time_point last;
  for (const char* name : {"EVT_UM", "EVT_DOIS", "EVT_TRES"}) {
    bus.Subscribe(name, &a, &Listener::OnEvent);
    last = std::chrono::steady_clock::now();
    // Each subscription within kRegisterDelay restarts the delay, so the three changes give one
    // registration that starts at least kRegisterDelay after the last one.
    PumpFor(300ms);  // quicker than the delay: each change restarts it
  }
  ASSERT_TRUE(PumpUntil([&] { return bus.Events().RegistrationCount() > before; }));
  const auto waited = std::chrono::steady_clock::now() - last;
  EXPECT_GE(waited, TFirebirdEventBus::kRegisterDelay);
  // Registered names come back sorted.
  EXPECT_EQ(bus.Events().Events(), (std::vector<std::string>{"EVT_DOIS", "EVT_TRES", "EVT_UM"}));
  // Pumping a while longer shows no further registration followed.
  PumpFor(1500ms);
  EXPECT_EQ(bus.Events().RegistrationCount(), before + 1);
}

TEST_F(PostingTest, SubscribersRunInOrderOnTheMainThreadAfterCommitOnly) {
  ConnectTo(path);
  Listener first("1", log), second("2", log), other("x", log);
  bus.Subscribe("EVT_PARAMETROS_ATUALIZADOS", &first, &Listener::OnEvent);
  bus.Subscribe("EVT_PARAMETROS_ATUALIZADOS", &second, &Listener::OnEvent);
  // Names match by case, so this lower-case subscription is never called.
  bus.Subscribe("evt_parametros_atualizados", &other, &Listener::OnEvent);  // case matters
  Registered(3);

  // No connection given: the thread's connection, inside its transaction.
  zyl::StartTransaction();
  // Posted on the thread's connection inside its open transaction.
  TFirebirdEventBus::PostFirebirdEvent("EVT_PARAMETROS_ATUALIZADOS");
  zyl::Rollback();
  PumpFor(500ms);
  EXPECT_TRUE(log.empty()) << "a rolled-back post reaches nobody";

  zyl::StartTransaction();
  TFirebirdEventBus::PostFirebirdEvent("EVT_PARAMETROS_ATUALIZADOS");
  PumpFor(300ms);
  EXPECT_TRUE(log.empty()) << "nothing before the commit";
  zyl::Commit();
  ASSERT_TRUE(PumpUntil([&] { return log.size() >= 2; }));
  PumpFor(200ms);
  // Both subscribers run in the order they subscribed, and only once.
  EXPECT_EQ(log, (std::vector<std::string>{"1:EVT_PARAMETROS_ATUALIZADOS", "2:EVT_PARAMETROS_ATUALIZADOS"}));
}

TEST_F(PostingTest, UnsubscribeMatchesObjectAndMethod) {
  ConnectTo(path);
  Listener one("1", log), two("2", log);
  bus.Subscribe("EVT_PERIODO_ATUALIZADO", &one, &Listener::OnEvent);
  bus.Subscribe("EVT_PERIODO_ATUALIZADO", &two, &Listener::OnEvent);
  bus.Subscribe("EVT_PERIODO_ATUALIZADO", &one, &Listener::OnOther);
  // Only the entry with this object and this method is removed; one's OnOther stays subscribed.
  bus.Unsubscribe("EVT_PERIODO_ATUALIZADO", &one, &Listener::OnEvent);
  bus.Unsubscribe("EVT_OUTRO", &two, &Listener::OnEvent);  // no such entry: nothing
  EXPECT_EQ(bus.SubscriptionCount(), 2u);
  Registered(3);
  TFirebirdEventBus::PostFirebirdEvent("EVT_PERIODO_ATUALIZADO", &db->Main());
  ASSERT_TRUE(PumpUntil([&] { return log.size() >= 2; }));
  // Delivery follows the order of the remaining subscriptions.
  EXPECT_EQ(log, (std::vector<std::string>{"2:EVT_PERIODO_ATUALIZADO", "1/other:EVT_PERIODO_ATUALIZADO"}));
}

TEST_F(PostingTest, EventNamesAreCheckedBeforeTheyReachSql) {
  // An empty name, a name with quotes or semicolons, lower case and a space are all refused with
  // EIBClientError before any SQL is built.
  for (const std::string bad : {"", "EVT_X'); DELETE FROM TGerParametros; --", "evt_minusculo", "EVT ESPACO"}) {
    try {
      TFirebirdEventBus::PostFirebirdEvent(bad, &db->Main());
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const zyl::EIBClientError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Evento inválido", 0), 0u) << e.what();
    }
  }
  // Cut first, then checked: what is past the 63rd character does not matter.
  EXPECT_NO_THROW(TFirebirdEventBus::PostFirebirdEvent("EVT_" + std::string(59, 'A') + "-x", &db->Main()));
}

TEST_F(PostingTest, SixteenNamesUseTwoThreadsAndLongNamesAreCut) {
  ConnectTo(path);
  Listener l("l", log);
  const std::string longName = "EVT_" + std::string(66, 'N');  // 70 characters
  bus.Subscribe(longName, &l, &Listener::OnEvent);
  for (int i = 0; i < 15; ++i) bus.Subscribe("EVT_NOME_" + std::to_string(i), &l, &Listener::OnEvent);
  Registered(3);
  // With sixteen names the bus uses two listener threads.
  EXPECT_EQ(bus.Events().ThreadCount(), 2u);
  const std::string cut = longName.substr(0, 63);
  EXPECT_NE(std::find(bus.Events().Events().begin(), bus.Events().Events().end(), cut), bus.Events().Events().end());
  // Poster and subscriber both name the event by 70 characters; the server sees the first 63.
  TFirebirdEventBus::PostFirebirdEvent(longName, &db->Main());
  ASSERT_TRUE(PumpUntil([&] { return !log.empty(); }));
  // The subscriber is called with the cut name, not the 70-character one it subscribed with.
  EXPECT_EQ(log, std::vector<std::string>{"l:" + cut});
}

TEST_F(PostingTest, DestroyingARegisteredBusNeverHangs) {
  auto busy = std::make_unique<TFirebirdEventBus>();
  Listener l("l", log);
  for (int i = 0; i < 31; ++i) busy->Subscribe("EVT_DESLIGA_" + std::to_string(i), &l, &Listener::OnEvent);
  busy->Connect(zyl::TDatabaseConfig({}, 0, path, "SYSDBA", ""));
  // With 31 names the bus spreads them over three threads.
  ASSERT_TRUE(PumpUntil([&] { return busy->Events().ThreadCount() == 3; }));
  // Destruction runs on another thread so that a hang shows up as a timeout instead of blocking
  // the test.
  auto done = std::async(std::launch::async, [&] { busy.reset(); });
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready) << "shutdown hangs";
  PumpFor(1200ms);  // work the bus left in the dispatcher finds it gone
}

// Two processes on one database: the second one (isql-fb) posts over the local server.
class CrossProcessTest : public FirebirdEventBusTest {
protected:
  void SetUp() override {
    // Skips the test when no local Firebird server is available.
    MARDO_REQUIRE_FIREBIRD_SERVER();
    database = mardo::test::FreshServerDatabase();
  }
  std::string database;
};

TEST_F(CrossProcessTest, PostOfAnotherProcessReachesSubscriberOnMainLoop) {
  ConnectTo(database, mardo::test::ServerParams(database).password);
  Listener l("l", log);
  bus.Subscribe("EVT_PEDIDO_ATUALIZADO", &l, &Listener::OnEvent);
  Registered(3);
  std::string output;
  // The first post is rolled back and only the second is committed, so exactly one delivery is
  // expected.
  ASSERT_EQ(mardo::test::RunIsql(database,
                                 "SET TERM ^ ;\n"
                                 "EXECUTE BLOCK AS BEGIN POST_EVENT 'EVT_PEDIDO_ATUALIZADO'; END^\n"
                                 "ROLLBACK^\n"
                                 "EXECUTE BLOCK AS BEGIN POST_EVENT 'EVT_PEDIDO_ATUALIZADO'; END^\n"
                                 "COMMIT^\n",
                                 &output),
            0)
      << output;
  ASSERT_TRUE(PumpUntil([&] { return !log.empty(); }));
  PumpFor(300ms);
  EXPECT_EQ(log, std::vector<std::string>{"l:EVT_PEDIDO_ATUALIZADO"});
}

// The event connection is killed from another process: the bus reconnects and listens again.
TEST_F(CrossProcessTest, LostEventConnectionIsReopened) {
  // Short recovery and ping intervals let the reconnection finish within the 20 s wait below.
  bus.Events().RecoverDelay = 200ms;
  bus.Events().PingInterval = 500ms;
  ConnectTo(database, mardo::test::ServerParams(database).password);
  Listener l("l", log);
  bus.Subscribe("EVT_REGISTRO_ATUALIZADO", &l, &Listener::OnEvent);
  Registered(3);
  const int before = bus.Events().RegistrationCount();
  std::string output;
  // Deleting every other attachment from MON$ATTACHMENTS ends the bus's event connection.
  ASSERT_EQ(mardo::test::RunIsql(database,
                                 "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION;\n"
                                 "COMMIT;\n",
                                 &output),
            0)
      << output;
  // Recovery counts as a new registration with the listener threads waiting again.
  ASSERT_TRUE(PumpUntil([&] { return bus.Events().RegistrationCount() > before && bus.Events().Listening(); }, 20s));
  ASSERT_EQ(mardo::test::RunIsql(database,
                                 "SET TERM ^ ;\n"
                                 "EXECUTE BLOCK AS BEGIN POST_EVENT 'EVT_REGISTRO_ATUALIZADO'; END^\n"
                                 "COMMIT^\n",
                                 &output),
            0)
      << output;
  ASSERT_TRUE(PumpUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, std::vector<std::string>{"l:EVT_REGISTRO_ATUALIZADO"});
}

}  // namespace
