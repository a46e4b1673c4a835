#include "platform/fb/Attachment.h"
#include "platform/fb/Script.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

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
