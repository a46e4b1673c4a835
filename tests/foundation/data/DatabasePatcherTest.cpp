/*
 * Tests the SQL script patcher in three layers. The first is ParseSqlScript, which splits script
 * text into statements tagged by kind. The second is the static helpers that evaluate
 * engine-version conditions and read a major version. The third is applying embedded scripts and
 * single statements to a fresh database. The splitting cases form a parameterized table, each case
 * named after what it checks. Running tests build a patcher on the fixture's main connection with
 * the thread transaction description, then read results on a separate attachment so that only
 * committed rows count. SetCollectErrors decides failure handling: off, the error propagates and
 * the transaction is left open; on, the message is kept and the current script ends.
 */
#include "foundation/data/DatabasePatcher.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using zyl::TDatabasePatcher;
using zyl::TScriptStatementKind;

// ---- splitting ------------------------------------------------------------------------------------------

struct SplitCase {
  const char* name;
  std::string script;
  std::vector<zyl::TScriptStatement> expected;
};

// Parameterized by SplitCase; each instance compares the parsed statements with the expected list,
// in order.
class ParseSqlScriptTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ParseSqlScriptTest, SplitsIntoStatementsOfTheirKind) {
  const std::vector<zyl::TScriptStatement> got = zyl::ParseSqlScript(GetParam().script);
  // Sizes are asserted first so that a count mismatch stops the test before indexing past the end
  // of either list.
  ASSERT_EQ(got.size(), GetParam().expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Kind, GetParam().expected[i].Kind) << i << ": " << got[i].Text;
    EXPECT_EQ(got[i].Text, GetParam().expected[i].Text) << i;
  }
}

// Short aliases keep the expected-statement tables readable.
const TScriptStatementKind DDL = TScriptStatementKind::DDL, DML = TScriptStatementKind::DML,
                           COMMIT = TScriptStatementKind::Commit, COMMENT = TScriptStatementKind::Comment,
                           OTHER = TScriptStatementKind::Other;

// Expected results show that the terminator is removed and the surrounding whitespace trimmed.
// CREATE, RECREATE, ALTER, GRANT and SET GENERATOR count as DDL, while INSERT, UPDATE OR INSERT
// and EXECUTE BLOCK count as DML. COMMIT WORK is a commit, and SET NAMES, CREATE DATABASE and
// ROLLBACK fall under Other. SET TERM lines yield no statement of their own, so procedure bodies
// keep their inner semicolons. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ParseSqlScriptTest,
    ::testing::Values(
        SplitCase{"Kinds",
                  "CREATE TABLE T (A INTEGER);\nrecreate view V as select 1 x from rdb$database;\n"
                  "INSERT INTO T VALUES (1);\nupdate or insert into T values (2) matching (A);\n"
                  "EXECUTE BLOCK AS BEGIN END;\nCOMMIT WORK;\nSET NAMES UTF8;\nSET GENERATOR G TO 5;\n"
                  "CREATE DATABASE 'x.fdb';\nALTER TABLE T ADD B INTEGER;\nGRANT ALL ON T TO PUBLIC;\nROLLBACK;",
                  {{DDL, "CREATE TABLE T (A INTEGER)"},
                   {DDL, "recreate view V as select 1 x from rdb$database"},
                   {DML, "INSERT INTO T VALUES (1)"},
                   {DML, "update or insert into T values (2) matching (A)"},
                   {DML, "EXECUTE BLOCK AS BEGIN END"},
                   {COMMIT, "COMMIT WORK"},
                   {OTHER, "SET NAMES UTF8"},
                   {DDL, "SET GENERATOR G TO 5"},
                   {OTHER, "CREATE DATABASE 'x.fdb'"},
                   {DDL, "ALTER TABLE T ADD B INTEGER"},
                   {DDL, "GRANT ALL ON T TO PUBLIC"},
                   {OTHER, "ROLLBACK"}}},
        SplitCase{"SetTermKeepsProcedureBodiesWhole",
                  "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  DELETE FROM T;\nEND^\nSET TERM ; ^\nDELETE FROM T;",
                  {{DDL, "CREATE PROCEDURE P AS\nBEGIN\n  DELETE FROM T;\nEND"}, {DML, "DELETE FROM T"}}},
        SplitCase{"TerminatorsInsideLiteralsNamesAndCommentsDoNotCount",
                  "INSERT INTO T VALUES ('a;b', 'it''s; -- no', q'{x;'y}');\n"
                  "INSERT INTO \"T;2\" VALUES (1 /* ; */);\nINSERT INTO T VALUES (2) -- tail ;\n;",
                  {{DML, "INSERT INTO T VALUES ('a;b', 'it''s; -- no', q'{x;'y}')"},
                   {DML, "INSERT INTO \"T;2\" VALUES (1 /* ; */)"},
                   {DML, "INSERT INTO T VALUES (2) -- tail ;"}}},
        SplitCase{"CommentsBetweenStatementsComeOnTheirOwn",
                  "/* IF ENGINE_VERSION >= 3 */\r\nINSERT INTO T VALUES (1);\n-- a note\n/* ENDIF */",
                  {{COMMENT, "/* IF ENGINE_VERSION >= 3 */"},
                   {DML, "INSERT INTO T VALUES (1)"},
                   {COMMENT, "-- a note"},
                   {COMMENT, "/* ENDIF */"}}},
        SplitCase{"LastStatementWithoutTerminator", "  \nDELETE FROM T\n", {{DML, "DELETE FROM T"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- directives -----------------------------------------------------------------------------------------

TEST(DatabasePatcherDirectives, ConditionsCompareTheEngineMajorVersion) {
  struct Case {
    const char* condition;
    int major;
    bool expected;
  };
  // Conditions compare ENGINE_VERSION with an integer using >=, <=, >, <, != or =, ignoring spaces
  // and letter case. Any other name, a non-integer operand such as "x" or "3.0", a missing
  // operator, or empty text all evaluate to false.
  const Case cases[] = {
      {"ENGINE_VERSION >= 3", 3, true},
      {"ENGINE_VERSION >= 3", 2, false},
      {"ENGINE_VERSION <= 2", 2, true},
      {"ENGINE_VERSION <= 2", 3, false},
      {"ENGINE_VERSION > 2", 3, true},
      {"ENGINE_VERSION > 3", 3, false},
      {"ENGINE_VERSION < 3", 2, true},
      {"ENGINE_VERSION != 2", 2, false},
      {"ENGINE_VERSION != 2", 3, true},
      {"ENGINE_VERSION = 3", 3, true},
      {"ENGINE_VERSION=4", 3, false},
      {" engine_version >= 3 ", 4, true},
      {"SERVER_VERSION >= 1", 3, false},
      {"ENGINE_VERSION >= x", 3, false},
      {"ENGINE_VERSION >= 3.0", 3, false},
      {"ENGINE_VERSION", 3, false},
      {"", 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TDatabasePatcher::EvaluateCondition(c.condition, c.major), c.expected)
        << c.condition << " on " << c.major;
}

// The major is the number before the first point, or the whole text when there is no point ("10");
// text that does not start with a number, and empty text, give 0.
TEST(DatabasePatcherDirectives, MajorVersionIsTheTextBeforeTheFirstPoint) {
  EXPECT_EQ(TDatabasePatcher::MajorVersionOf("3.0.11"), 3);
  EXPECT_EQ(TDatabasePatcher::MajorVersionOf("2.5.9"), 2);
  EXPECT_EQ(TDatabasePatcher::MajorVersionOf("10"), 10);
  EXPECT_EQ(TDatabasePatcher::MajorVersionOf("WI-V3.0"), 0);
  EXPECT_EQ(TDatabasePatcher::MajorVersionOf(""), 0);
}

// ---- embedded scripts -----------------------------------------------------------------------------------

TEST(ScriptResources, TheTestProgramCarriesItsScriptsByName) {
  // Names are listed in lower case, yet the lookup of "TESTE_ERRO" below succeeds in upper case.
  const std::vector<std::string> names = zyl::ScriptResourceNames();
  for (const char* name : {"teste_ddl", "teste_erro", "teste_versao"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_EQ(zyl::GetScriptResource("TESTE_ERRO").substr(0, 24), "INSERT INTO TTstPatch (I");
  try {
    // An unknown name throws EResNotFound, with the name in the message.
    zyl::GetScriptResource("patch_446");
    FAIL() << "no such script is carried";
  } catch (const zyl::EResNotFound& e) {
    EXPECT_STREQ(e.what(), "Resource patch_446 not found");
  }
}

// ---- running scripts ------------------------------------------------------------------------------------

const char* const kPatchTables = R"sql(
CREATE TABLE TTstPatch (
  Id INTEGER NOT NULL,
  Ramo VARCHAR(10),
  Conexao BIGINT,
  CONSTRAINT TTSTPATCH_PK PRIMARY KEY (Id)
);
)sql";

// A fresh database per test: scripts commit and reconnect.
class DatabasePatcherTest : public ::testing::Test {
protected:
  // Each test gets a new database holding TTstPatch; TThreadDatabase supplies the main connection
  // the patcher works on.
  void SetUp() override {
    path_ = mardo::test::FreshDatabase(kPatchTables);
    db_ = std::make_unique<mardo::test::TThreadDatabase>(path_);
  }

  // Committed rows of TTstPatch as Id -> (Ramo, Conexao), read on an attachment of its own.
  std::map<int64_t, std::pair<std::string, int64_t>> CommittedRows() {
    // A separate attachment and transaction see only committed data, so work left uncommitted on
    // Main never shows up here.
    auto probe = fb::Attachment::Attach(mardo::test::ParamsFor(path_));
    auto tra = probe->StartTransaction();
    // COALESCE turns a NULL Conexao into 0, so every row reads as an int64 without a NULL case.
    auto stmt = probe->Prepare(*tra, "SELECT Id, Ramo, COALESCE(Conexao, 0) FROM TTstPatch");
    auto rs = stmt->Open(*tra);
    std::map<int64_t, std::pair<std::string, int64_t>> rows;
    while (rs->Next())
      rows[std::get<int64_t>(rs->Get(0))] = {std::get<std::string>(rs->Get(1)), std::get<int64_t>(rs->Get(2))};
    return rows;
  }
  std::vector<int64_t> CommittedIds() {
    std::vector<int64_t> ids;
    for (const auto& [id, row] : CommittedRows()) ids.push_back(id);
    return ids;
  }

  zyl::TSQLConnection& Main() { return db_->Main(); }

  std::string path_;
  std::unique_ptr<mardo::test::TThreadDatabase> db_;
};

TEST_F(DatabasePatcherTest, DirectivesRunOnlyTheBranchOfTheRunningEngine) {
  TDatabasePatcher patcher(Main(), zyl::ThreadTransactionDesc());
  // The embedded engine here is major 3, so teste_versao takes its version-3 branches.
  ASSERT_EQ(patcher.EngineMajorVersion(), 3);  // the embedded engine of this machine
  patcher.ApplyResource("teste_versao");
  // Only the matching branches inserted rows, and the script committed, since Main has no open
  // transaction afterwards.
  EXPECT_EQ(CommittedIds(), (std::vector<int64_t>{1, 3, 5, 6}));
  EXPECT_FALSE(Main().InTransaction());
}

TEST_F(DatabasePatcherTest, OnAnOlderEngineTheOtherBranchesRun) {
  TDatabasePatcher patcher(Main(), zyl::ThreadTransactionDesc());
  // Forcing major 2 selects other branches of the same script without changing the server.
  patcher.SetEngineMajorVersion(2);
  patcher.ApplyResource("teste_versao");
  EXPECT_EQ(CommittedIds(), (std::vector<int64_t>{2, 5, 6}));
}

TEST_F(DatabasePatcherTest, StatementsAfterSchemaChangesRunOnAFreshAttachment) {
  TDatabasePatcher patcher(Main(), zyl::ThreadTransactionDesc());
  patcher.ApplyResource("teste_ddl");

  const auto rows = CommittedRows();
  ASSERT_EQ(rows.size(), 3u);
  // Conexao holds the attachment id each row was inserted on; three different values show a new
  // attachment after the table change and again after the procedure.
  const int64_t before = rows.at(10).second, afterTable = rows.at(11).second, afterProcedure = rows.at(12).second;
  EXPECT_NE(before, afterTable);
  EXPECT_NE(afterTable, afterProcedure);
  // The patcher leaves Main on the last attachment it opened.
  EXPECT_EQ(Main().Attachment().AttachmentId(), afterProcedure);

  auto name = Main().QueryRow("SELECT Nome FROM TTstPatchNova WHERE Id = 1");
  ASSERT_TRUE(name);
  EXPECT_EQ(std::get<std::string>((*name)[0]), "a ; inside ' -- a text /* too */");
  auto total = Main().QueryRow("SELECT Total FROM TTstPatchConta");
  ASSERT_TRUE(total);
  EXPECT_EQ(std::get<int64_t>((*total)[0]), 1);
}

TEST_F(DatabasePatcherTest, AFailingScriptRaisesAndLeavesTheTransactionToTheCaller) {
  TDatabasePatcher patcher(Main(), zyl::ThreadTransactionDesc());
  // Without collected errors, the failure propagates out of ApplyResource.
  EXPECT_THROW(patcher.ApplyResource("teste_erro"), std::exception);
  // The patcher neither commits nor rolls back on failure, so the caller must end the transaction,
  // as done next.
  EXPECT_TRUE(Main().InTransaction());
  Main().Rollback(zyl::ThreadTransactionDesc());
  EXPECT_TRUE(CommittedIds().empty());
  // Errors stays empty when errors are not collected.
  EXPECT_TRUE(patcher.Errors().empty());
}

TEST_F(DatabasePatcherTest, CollectingErrorsEndsTheScriptAndKeepsTheMessage) {
  TDatabasePatcher patcher(Main(), zyl::ThreadTransactionDesc());
  // With collection on, neither failure below throws, and each adds one message to Errors in the
  // order it happened.
  patcher.SetCollectErrors(true);
  patcher.ApplyResource("teste_erro");
  patcher.ApplySQL("DELETE FROM OutraQueNaoExiste");
  patcher.ApplySQL("INSERT INTO TTstPatch (Id, Ramo) VALUES (30, 'SQL')");

  ASSERT_EQ(patcher.Errors().size(), 2u);
  EXPECT_NE(patcher.Errors()[0].find("TABELAQUENAOEXISTE"), std::string::npos) << patcher.Errors()[0];
  EXPECT_NE(patcher.Errors()[1].find("OUTRAQUENAOEXISTE"), std::string::npos) << patcher.Errors()[1];
  // The work before the failure is committed with the script; nothing after it ran.
  EXPECT_EQ(CommittedIds(), (std::vector<int64_t>{20, 30}));
}

TEST_F(DatabasePatcherTest, ApplySqlRaisesWithoutCollectErrors) {
  TDatabasePatcher patcher(Main(), zyl::ThreadTransactionDesc());
  // A failing ApplySQL throws, but the patcher can still be used for the next statement.
  EXPECT_THROW(patcher.ApplySQL("DELETE FROM OutraQueNaoExiste"), std::exception);
  patcher.ApplySQL("ALTER TABLE TTstPatch ADD Extra INTEGER");
  EXPECT_TRUE(Main().QueryRow("SELECT COUNT(Extra) FROM TTstPatch"));  // the column exists
  // The successful DDL was committed, so no transaction remains open.
  EXPECT_FALSE(Main().InTransaction());
}

}  // namespace
