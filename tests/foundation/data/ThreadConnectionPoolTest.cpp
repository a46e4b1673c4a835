#include "foundation/data/ThreadConnectionPool.h"

#include "tests/foundation/data/DataFixture.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace zyl::test {
namespace {

TEST(ConnectionSettingsTest, DatabaseParameterCarriesHostAndPortOnlyWhenHostIsGiven) {
  struct Case {
    std::string host;
    int port;
    std::string database;
    std::string expected;
  };
  for (const Case& c : {Case{"localhost", 3050, R"(C:\dados\ERP.FDB)", R"(localhost/3050:C:\dados\ERP.FDB)"},
                        Case{"", 3050, "/var/lib/erp/ERP.FDB", "/var/lib/erp/ERP.FDB"}}) {
    auto config = NewDatabaseConfig(c.host, c.port, c.database, "sysdba", "segredo");
    TConnectionParams p = ConnectionParamsFor(*config);
    EXPECT_EQ(p.Database, c.expected);
    EXPECT_EQ(p.UserName, "sysdba");
    EXPECT_EQ(p.Password, "segredo");
    EXPECT_EQ(p.SQLDialect, 3);
  }
}

TEST(ConnectionSettingsTest, EmptyDatabaseGivesClosedConnectionAndBadPathRaises) {
  auto closed = NewFirebirdConnection(*NewDatabaseConfig("", 0, "", "SYSDBA", ""));
  EXPECT_FALSE(closed->Connected());
  EXPECT_EQ(closed->ConnectionName(), "ConexaoVexa");
  // Also with a host: nothing is opened, nothing raised.
  EXPECT_FALSE(NewFirebirdConnection(*NewDatabaseConfig("localhost", 3050, "", "SYSDBA", ""))->Connected());
  EXPECT_THROW(NewFirebirdConnection(*NewDatabaseConfig("", 0, "/nonexistent/dir/x.fdb", "SYSDBA", "")), fb::Error);
  EXPECT_FALSE(CloneConnection(nullptr)->Connected());
}

class ThreadConnectionPoolTest : public DataTest {};

TEST_F(ThreadConnectionPoolTest, MainThreadGetsMainConnectionWithoutEntries) {
  EXPECT_EQ(Pool().Acquire(), &Main());
  Pool().Release(&Main());
  EXPECT_EQ(Pool().EntryCount(), 0u);
  EXPECT_TRUE(Main().Connected());
}

TEST_F(ThreadConnectionPoolTest, WorkerSharesOneAttachmentUntilLastReleaseClosesIt) {
  const int64_t before = UserAttachments();
  OnWorker([&] {
    TSQLConnection* first = Pool().Acquire();
    TSQLConnection* second = Pool().Acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, &Main());
    EXPECT_EQ(ThreadConnection(), first);
    EXPECT_EQ(UserAttachments(), before + 1);

    Pool().Release(first);
    EXPECT_EQ(Pool().EntryCount(), 1u);
    EXPECT_EQ(UserAttachments(), before + 1);

    Pool().Release(second);
    EXPECT_EQ(Pool().EntryCount(), 0u);
    EXPECT_EQ(ThreadConnection(), nullptr);
    EXPECT_EQ(UserAttachments(), before);

    // The next request on the thread clones a fresh connection.
    TPooledConnection again;
    EXPECT_TRUE(again->Connected());
    EXPECT_EQ(UserAttachments(), before + 1);
  });
  EXPECT_EQ(UserAttachments(), before);
}

TEST_F(ThreadConnectionPoolTest, EachWorkerGetsItsOwnConnectionAndNewOnesAreAnnounced) {
  std::mutex m;
  std::condition_variable cv;
  int ready = 0;
  bool done = false;
  std::vector<TSQLConnection*> seen;
  std::atomic<int> announced{0};
  Pool().OnNewConnection = [&](TSQLConnection& c) {
    EXPECT_TRUE(c.Connected());
    ++announced;
  };
  auto work = [&] {
    TPooledConnection conn;
    std::unique_lock<std::mutex> lock(m);
    seen.push_back(conn.Get());
    ++ready;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
  };
  std::thread a(work), b(work);
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return ready == 2; });
    EXPECT_EQ(Pool().EntryCount(), 2u);
    done = true;
    cv.notify_all();
  }
  a.join();
  b.join();
  Pool().OnNewConnection = nullptr;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(Pool().EntryCount(), 0u);
}

TEST_F(ThreadConnectionPoolTest, CloneFailureGivesNoConnectionWithoutRaising) {
  TSQLConnection broken;
  broken.Params().Database = Path() + ".missing";
  broken.Params().UserName = "SYSDBA";
  TThreadConnectionPool pool(&broken);
  OnWorker([&] {
    EXPECT_EQ(pool.Acquire(), nullptr);
    EXPECT_EQ(pool.EntryCount(), 0u);
  });
  TThreadConnectionPool* previous = ThreadConnectionPool();
  SetThreadConnectionPool(&pool);
  OnWorker([&] { EXPECT_THROW(AcquireConnection(), ENoConnection); });
  SetThreadConnectionPool(previous);
}

TEST_F(ThreadConnectionPoolTest, AThreadsEntryServesOnlyThePoolThatMadeIt) {
  OnWorker([&] {
    std::optional<TThreadConnectionPool> pool(std::in_place, &Main());
    TSQLConnection* first = pool->Acquire();
    ASSERT_NE(first, nullptr);
    // Another pool on the same thread gets its own entry; the first keeps its own.
    {
      TThreadConnectionPool other(&Main());
      TSQLConnection* second = other.Acquire();
      EXPECT_NE(second, first);
      EXPECT_EQ(pool->Acquire(), first);
      pool->Release(first);
      other.Release(second);
      EXPECT_EQ(other.EntryCount(), 0u);
    }
    // A pool freed with the thread's entry still counted, and a new one made in its place: the thread must not
    // reach the freed entry through what it remembers of the old pool.
    pool.reset();
    pool.emplace(&Main());
    TSQLConnection* fresh = pool->Acquire();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(pool->EntryCount(), 1u);
    EXPECT_TRUE(fresh->Connected());
    EXPECT_TRUE(fresh->QueryRow("SELECT 1 FROM RDB$DATABASE").has_value());
    pool->Release(fresh);
    EXPECT_EQ(pool->EntryCount(), 0u);
  });
}

// Cuts an attachment off from another one, as a database shutdown or a lost link does to it.
void CutOff(const std::string& path, int64_t attachmentId) {
  auto admin = fb::Attachment::Attach(mardo::test::ParamsFor(path));
  auto tra = admin->StartTransaction();
  admin->Execute(*tra, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {attachmentId});
  tra->Commit();
}

TEST_F(ThreadConnectionPoolTest, ABrokenConnectionIsAttachedAnewAtTheThreadsNextStart) {
  std::atomic<int> announced{0};
  Pool().OnNewConnection = [&](TSQLConnection&) { ++announced; };
  OnWorker([&] {
    TPooledConnection kept;  // what a server thread keeps for its life
    const int64_t before = kept->Attachment().AttachmentId();
    EXPECT_FALSE(Pool().RenewIfBroken());  // nothing to do on a sound one

    // A request's transaction whose link breaks: its statements and commit fail, and while it is open the
    // request's work holds the connection, so it is left for the next start.
    kept->StartTransaction({});
    CutOff(Path(), before);
    EXPECT_THROW(kept->QueryRow("SELECT 1 FROM RDB$DATABASE"), fb::Error);
    EXPECT_TRUE(kept->Broken());
    EXPECT_FALSE(Pool().RenewIfBroken());
    EXPECT_THROW(kept->Commit({}), EConnectionLost);
    EXPECT_ANY_THROW(kept->Rollback({}));
    EXPECT_FALSE(kept->InTransaction());

    // While the database stays away the connection stays broken, and the next start tries again.
    const std::string database = kept->Params().Database;
    kept->Params().Database = Path() + ".away";
    EXPECT_THROW(Pool().RenewIfBroken(), ENoConnection);
    EXPECT_TRUE(kept->Broken());
    kept->Params().Database = database;

    EXPECT_TRUE(Pool().RenewIfBroken());
    EXPECT_FALSE(kept->Broken());
    EXPECT_NE(kept->Attachment().AttachmentId(), before);
    EXPECT_TRUE(kept->QueryRow("SELECT 1 FROM RDB$DATABASE").has_value());
    EXPECT_EQ(Pool().Acquire(), kept.Get());  // the same connection for everything the thread holds
    Pool().Release(kept.Get());
  });
  Pool().OnNewConnection = nullptr;
  EXPECT_EQ(announced, 2);  // the clone, then the new attachment: context variables are set again
}

// Rows of TTstPai as another attachment sees them (committed work only).
int64_t CommittedRows(const std::string& path, int id) {
  auto probe = fb::Attachment::Attach(mardo::test::ParamsFor(path));
  auto tra = probe->StartTransaction();
  auto row = probe->QueryRow(*tra, "SELECT COUNT(*) FROM TTstPai WHERE Id = ?", {int64_t{id}});
  return std::get<int64_t>((*row)[0]);
}

TEST_F(ThreadConnectionPoolTest, NestedStartAndCommitLeaveTheOuterTransactionOpen) {
  StartTransaction();
  StartTransaction();  // no second transaction: the depth is counted
  EXPECT_EQ(Main().TransactionDepth(), 2);
  Main().ExecuteDirect("INSERT INTO TTstPai (Id, Nome) VALUES (100, 'aninhado')");
  Commit();  // the inner level only
  EXPECT_TRUE(Main().InTransaction());
  EXPECT_EQ(CommittedRows(Path(), 100), 0);
  Commit();
  EXPECT_FALSE(Main().InTransaction());
  EXPECT_EQ(CommittedRows(Path(), 100), 1);
  Main().ExecuteDirect("DELETE FROM TTstPai WHERE Id = 100");
}

TEST_F(ThreadConnectionPoolTest, InnerRollbackUndoesEverythingAndOuterCommitReportsIt) {
  StartTransaction();
  Main().ExecuteDirect("INSERT INTO TTstPai (Id, Nome) VALUES (101, 'externo')");
  StartTransaction();
  Main().ExecuteDirect("INSERT INTO TTstPai (Id, Nome) VALUES (102, 'interno')");
  Rollback();
  // Nothing may commit piecemeal in place of the undone unit.
  EXPECT_THROW(Main().ExecuteDirect("INSERT INTO TTstPai (Id, Nome) VALUES (103, 'solto')"), ETransactionAborted);
  EXPECT_THROW(Commit(), ETransactionAborted);
  EXPECT_FALSE(Main().InTransaction());
  for (int id : {101, 102, 103}) EXPECT_EQ(CommittedRows(Path(), id), 0) << id;
  EXPECT_THROW(Commit(), EDatabaseError);  // nothing active any more
}

TEST_F(ThreadConnectionPoolTest, TransactionProceduresUseTheCallingThreadsSlot) {
  OnWorker([&] {
    EXPECT_THROW(StartTransaction(), ENoConnection);  // nothing in this thread's slot yet
    TPooledConnection conn;
    StartTransaction();
    EXPECT_TRUE(conn->InTransaction());
    EXPECT_EQ(ThreadTransactionDesc().TransactionID, CurrentThreadId());
    EXPECT_FALSE(Main().InTransaction());
    Rollback();
  });
}

}  // namespace
}  // namespace zyl::test
