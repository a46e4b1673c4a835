#include "platform/fb/Attachment.h"
#include "platform/fb/Script.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using mardo::test::AttachShared;

class AttachmentTest : public ::testing::Test {
protected:
  void SetUp() override {
    att = AttachShared();
    tra = att->StartTransaction();
  }
  std::unique_ptr<fb::Attachment> att;
  std::unique_ptr<fb::Transaction> tra;
};

TEST_F(AttachmentTest, WritesAndReadsRowWithBoundParameters) {
  const std::string text = "Pão d'alho \"grande\" ç";
  att->Execute(*tra, "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa, atualizado_em) "
                     "VALUES (?, ?, ?, ?, ?)",
               {int64_t{1000}, std::string("TESTE"), text, fb::Value{}, fb::Timestamp{{2025, 3, 5}, {13, 4, 5, 1230}}});

  auto stmt = att->Prepare(*tra, "SELECT Parametro, Valor, Empresa, atualizado_em FROM TGerParametros WHERE IdParametro = ?");
  stmt->Bind(0, std::string("1000"));  // text for an integer column: the engine converts
  auto rs = stmt->Open(*tra);
  ASSERT_TRUE(rs->Next());
  EXPECT_EQ(std::get<std::string>(rs->Get("parametro")), "TESTE");
  EXPECT_EQ(std::get<std::string>(rs->Get("VALOR")), text);
  EXPECT_TRUE(fb::IsNull(rs->Get("Empresa")));
  EXPECT_EQ(std::get<fb::Timestamp>(rs->Get("ATUALIZADO_EM")), (fb::Timestamp{{2025, 3, 5}, {13, 4, 5, 1230}}));
  EXPECT_FALSE(rs->Next());
}

TEST_F(AttachmentTest, ReadsTypesAsTheEngineHoldsThem) {
  auto row = att->QueryRow(*tra,
                           "SELECT CAST(12.3456 AS NUMERIC(18,4)), CAST(7 AS SMALLINT), CAST(2.5 AS DOUBLE PRECISION), "
                           "CAST('ab' AS CHAR(5)), TRUE, DATE '2024-02-29', CAST(NULL AS INTEGER) FROM RDB$DATABASE");
  ASSERT_TRUE(row);
  EXPECT_EQ(std::get<fb::Scaled>((*row)[0]), (fb::Scaled{123456, -4}));
  EXPECT_EQ(std::get<int64_t>((*row)[1]), 7);
  EXPECT_DOUBLE_EQ(std::get<double>((*row)[2]), 2.5);
  EXPECT_EQ(std::get<std::string>((*row)[3]), "ab");
  EXPECT_TRUE(std::get<bool>((*row)[4]));
  EXPECT_EQ(std::get<fb::Date>((*row)[5]), (fb::Date{2024, 2, 29}));
  EXPECT_TRUE(fb::IsNull((*row)[6]));
}

TEST_F(AttachmentTest, ReturningAndAffectedRows) {
  auto stmt = att->Prepare(*tra, "UPDATE TGerParametros SET Valor = ? WHERE Parametro = ? RETURNING IdParametro");
  stmt->Bind(0, std::string("928"));
  stmt->Bind(1, std::string("GERIDSCRIPTRELEASE"));
  EXPECT_EQ(stmt->Execute(*tra), 1u);
  EXPECT_EQ(std::get<int64_t>(stmt->Output().at(0)), 1);
}

// One prepared statement run again and again, each time with values of another kind or size: the message
// it sends is built once and rebuilt only when a value needs another shape, never sent stale.
TEST_F(AttachmentTest, ReusedStatementTakesValuesOfAnyKindInTurn) {
  struct Case {
    const char* name;
    fb::Value id;
    fb::Value valor;
    fb::Value empresa;
    std::string valorLido;  // empty: NULL
    std::string empresaLida;
  };
  const std::string longo(300, 'x');
  const Case cases[] = {
      {"numbers", int64_t{2001}, std::string("a"), int64_t{1}, "a", "1"},
      {"same shape again", int64_t{2002}, std::string("b"), int64_t{2}, "b", "2"},
      {"text for an integer", std::string("2003"), std::string("c"), std::string("3"), "c", "3"},
      {"nulls in between", int64_t{2004}, fb::Value{}, fb::Value{}, "", ""},
      {"a longer text", int64_t{2005}, longo, std::string("70000"), longo, "70000"},
      {"a short text after it", int64_t{2006}, std::string("d"), int64_t{6}, "d", "6"},
      {"null after a text", int64_t{2007}, fb::Value{}, std::string("7"), "", "7"},
      {"exact decimal", fb::Scaled{20080, -1}, std::string("e"), 8.0, "e", "8"},
  };
  auto insert =
      att->Prepare(*tra, "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (?, 'T', ?, ?)");
  for (const Case& c : cases) {
    insert->Bind(0, c.id);
    insert->Bind(1, c.valor);
    insert->Bind(2, c.empresa);
    EXPECT_EQ(insert->Execute(*tra), 1u) << c.name;
  }
  auto select =
      att->Prepare(*tra, "SELECT Valor, CAST(Empresa AS VARCHAR(10)) FROM TGerParametros WHERE IdParametro = ?");
  int64_t id = 2000;
  for (const Case& c : cases) {
    select->Bind(0, ++id);
    auto rs = select->Open(*tra);
    ASSERT_TRUE(rs->Next()) << c.name;
    const auto text = [&](size_t i) { return rs->IsNull(i) ? std::string() : std::get<std::string>(rs->Get(i)); };
    EXPECT_EQ(text(0), c.valorLido) << c.name;
    EXPECT_EQ(text(1), c.empresaLida) << c.name;
  }
}

TEST_F(AttachmentTest, LongTextGoesThroughBlobs) {
  att->ExecuteImmediate(*tra, "CREATE TABLE TTestBlob (Id INTEGER, Texto BLOB SUB_TYPE TEXT)");
  tra->Commit();
  tra = att->StartTransaction();
  const std::string big(100000, 'x');
  att->Execute(*tra, "INSERT INTO TTestBlob VALUES (1, ?)", {big + "é"});
  auto row = att->QueryRow(*tra, "SELECT Texto FROM TTestBlob WHERE Id = 1");
  EXPECT_EQ(std::get<std::string>((*row)[0]), big + "é");
  tra->Rollback();
  tra = att->StartTransaction();
  att->ExecuteImmediate(*tra, "DROP TABLE TTestBlob");
  tra->Commit();
}

TEST_F(AttachmentTest, EngineErrorsCarryTheServersMessage) {
  try {
    att->Prepare(*tra, "SELECT * FROM TNaoExiste");
    FAIL() << "expected an error";
  } catch (const fb::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Table unknown"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("TNAOEXISTE"), std::string::npos) << e.what();
    EXPECT_EQ(e.SqlCode(), -204);
  }
}

TEST_F(AttachmentTest, RollbackDiscardsAndDestructorRollsBack) {
  att->Execute(*tra, "INSERT INTO TGerParametros (IdParametro, Parametro) VALUES (2000, 'X')");
  tra.reset();  // destroyed while active
  tra = att->StartTransaction();
  EXPECT_FALSE(att->QueryRow(*tra, "SELECT 1 FROM TGerParametros WHERE IdParametro = 2000"));
}

// Which failures mean the attachment itself is gone: only those make a pooled connection attach anew.
struct LostCase {
  const char* Text;
  std::vector<intptr_t> Codes;
  bool Lost;
};

class ConnectionLostTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(ConnectionLostTest, ClassifiesTheStatusVector) {
  const fb::Error error("x", GetParam().Codes, -902);
  EXPECT_EQ(error.ConnectionLost(), GetParam().Lost);
}

INSTANTIATE_TEST_SUITE_P(Codes, ConnectionLostTest,
                         ::testing::Values(LostCase{"network write", {isc_network_error, isc_net_write_err}, true},
                                           LostCase{"network read", {isc_network_error, isc_net_read_err}, true},
                                           LostCase{"connection lost", {isc_lost_db_connection}, true},
                                           LostCase{"database shut down", {isc_shutdown}, true},
                                           LostCase{"attachment shut down", {isc_att_shutdown}, true},
                                           LostCase{"handle gone", {isc_bad_db_handle}, true},
                                           // The attachment is fine after these: the next statement works.
                                           LostCase{"cancelled", {isc_cancelled}, false},
                                           LostCase{"lock time-out", {isc_lock_timeout, isc_lock_conflict}, false},
                                           LostCase{"deadlock", {isc_deadlock, isc_update_conflict}, false},
                                           LostCase{"disk full", {isc_io_error}, false},
                                           LostCase{"no codes", {}, false}),
                         [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Text); });

TEST(AttachmentLinkTest, AnAttachmentCutOffByTheDatabaseIsBroken) {
  auto victim = AttachShared();
  auto admin = AttachShared();
  const int64_t id = victim->AttachmentId();
  EXPECT_FALSE(victim->Broken());
  {
    auto tra = admin->StartTransaction();
    admin->Execute(*tra, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {id});
    tra->Commit();
  }
  try {
    auto tra = victim->StartTransaction();
    victim->QueryRow(*tra, "SELECT 1 FROM RDB$DATABASE");
    FAIL() << "the statement ran on a cut attachment";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.what();
  }
  EXPECT_TRUE(victim->Broken());
  EXPECT_FALSE(admin->Broken());
}

TEST(AttachmentLinkTest, CancellingFromAnotherThreadEndsALockWaitAndKeepsTheAttachment) {
  auto holder = AttachShared();
  auto waiter = AttachShared();
  auto held = holder->StartTransaction();
  holder->Execute(*held, "UPDATE TGerParametros SET Valor = Valor WHERE Parametro = 'GERIDSCRIPTRELEASE'");

  auto waiting = waiter->StartTransaction();  // waits as long as the holder lives
  std::future<std::string> outcome = std::async(std::launch::async, [&] {
    try {
      waiter->Execute(*waiting, "UPDATE TGerParametros SET Valor = Valor WHERE Parametro = 'GERIDSCRIPTRELEASE'");
      return std::string("ran");
    } catch (const fb::Error& e) {
      return std::string(e.HasCode(isc_cancelled) ? "cancelled" : e.what());
    }
  });
  ASSERT_EQ(outcome.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "no lock wait";
  // The statement may not have reached the lock yet: cancel until it ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (outcome.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout &&
         std::chrono::steady_clock::now() < deadline)
    waiter->CancelOperation();
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(outcome.get(), "cancelled");
  EXPECT_FALSE(waiter->Broken());
  waiting->Rollback();
  held->Rollback();
  auto again = waiter->StartTransaction();
  EXPECT_TRUE(waiter->QueryRow(*again, "SELECT 1 FROM RDB$DATABASE"));
}

TEST(ScriptTest, SplitsOnTerminatorOutsideLiteralsAndComments) {
  const auto stmts = fb::SplitScript(
      "CREATE TABLE A (X VARCHAR(5)); -- a; comment\n"
      "INSERT INTO A VALUES ('a;b''c');\n"
      "/* block; */ SET TERM ^ ;\n"
      "CREATE PROCEDURE P AS BEGIN EXIT; END^\n"
      "SET TERM ; ^\n"
      "COMMIT;");
  ASSERT_EQ(stmts.size(), 4u);
  EXPECT_EQ(stmts[0], "CREATE TABLE A (X VARCHAR(5))");
  EXPECT_EQ(stmts[1], "INSERT INTO A VALUES ('a;b''c')");
  EXPECT_EQ(stmts[2], "CREATE PROCEDURE P AS BEGIN EXIT; END");
  EXPECT_EQ(stmts[3], "COMMIT");
}

TEST(RemoteTest, TellsServersFromFiles) {
  struct Case {
    const char* db;
    bool remote;
  } cases[] = {{"/var/db/a.fdb", false},          {"a.fdb", false},
               {"localhost:/var/db/a.fdb", true}, {"localhost/3050:/var/db/a.fdb", true},
               {"inet://localhost/db", true},     {"C:\\dados\\a.fdb", false}};
  for (const auto& c : cases) EXPECT_EQ(fb::IsRemote(c.db), c.remote) << c.db;
}

}  // namespace
