/*
 * Tests the schema helper functions on the DataFixture database: generators, positive id
 * allocation, MaxIdPlusOne, existence checks, constraints, context variables, the TDatabaseInfo
 * snapshot, ServerNow and identifier checks. The helpers run on the fixture's thread connection
 * and pool. ServerNow keeps its first server measurement and then follows the local clock, so the
 * test that fixes the clock resets it before and after.
 */
#include "foundation/data/DatabaseSchema.h"

#include "foundation/data/DatabaseInfo.h"
#include "foundation/data/Query.h"
#include "foundation/util/Clock.h"
#include "tests/foundation/data/DataFixture.h"

#include <optional>

namespace zyl::test {
namespace {

class DatabaseSchemaTest : public DataTest {};

// A missing generator is created on demand and answers 0, then counts up by one; names match
// without regard to case.
TEST_F(DatabaseSchemaTest, GeneratorsCountAsBigIntegersAndAreCreatedOnDemand) {
  EXPECT_FALSE(GeneratorExists("GEN_TTST_NOVO"));
  EXPECT_EQ(GenIdAutoCreate("GEN_TTST_NOVO"), 0);
  EXPECT_TRUE(GeneratorExists("gen_ttst_novo"));
  EXPECT_EQ(GenIdAutoCreate("GEN_TTST_NOVO"), 1);
  EXPECT_EQ(GenId("GEN_TTST_NOVO"), 2);

  // Values are 64-bit: 3000000000 is past the 32-bit range, and the next id is 3000000001.
  SetGenerator("GEN_TTST_NOVO", 3000000000LL);  // past the 32-bit range
  EXPECT_EQ(GenId("GEN_TTST_NOVO"), 3000000001LL);
  SetGenerator("GEN_TTST_OUTRO", 5);  // created first
  EXPECT_EQ(GenId("GEN_TTST_OUTRO"), 6);

  DropGenerator("GEN_TTST_NOVO");
  DropGenerator("GEN_TTST_NOVO");  // already gone: nothing
  EXPECT_FALSE(GeneratorExists("GEN_TTST_NOVO"));
  // GenId on a dropped generator throws the engine's error, while a name that is not a plain
  // identifier is rejected with ZylInvalidArgument before any SQL runs.
  EXPECT_THROW(GenId("GEN_TTST_NOVO"), fb::Error);
  EXPECT_THROW(GenId("GEN_X, 1) FROM RDB$DATABASE UNION SELECT 1"), ZylInvalidArgument);
}

TEST_F(DatabaseSchemaTest, PositiveIdsOneAtATimeOrInABlock) {
  struct Case {
    const char* what;
    std::optional<int64_t> start;  // none: the generator is missing
    int32_t count;
    int64_t first;
    int64_t next;  // what the generator gives afterwards
  };
  // A block of n reserves n ids and returns the first: from 10 with 4, ids 11 to 14 are taken and
  // the next GenId gives 15. A count of 0 acts as 1. From -2 with 3, the block -1..1 would reach
  // below 1, so it is dropped and 2..4 is taken, which leaves 5 next.
  const Case cases[] = {
      {"missing, one", std::nullopt, 1, 1, 2},
      {"missing, a block", std::nullopt, 3, 1, 4},
      {"one", 10, 1, 11, 12},
      {"a block", 10, 4, 11, 15},
      {"no count is one", 10, 0, 11, 12},
      {"0 is skipped", -1, 1, 1, 2},
      // -1, 0 and 1 would reach below 1: the whole block is left unused.
      {"a block across 0", -2, 3, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no generator; cases without a start value rely on the call to create
    // it.
    DropGenerator("GEN_TTST_BLOCO");
    if (c.start) SetGenerator("GEN_TTST_BLOCO", *c.start);
    EXPECT_EQ(c.count == 1 ? GenIdPositive("GEN_TTST_BLOCO") : GenIdsPositive("GEN_TTST_BLOCO", c.count), c.first);
    EXPECT_EQ(GenId("GEN_TTST_BLOCO"), c.next);
  }
  DropGenerator("GEN_TTST_BLOCO");
}

TEST_F(DatabaseSchemaTest, MaxIdPlusOneScopedByCompany) {
  ExecuteSQL("CREATE TABLE TTstMax (Id INTEGER, Empresa INTEGER)");
  // An empty table gives 1; the column name matches without regard to case.
  EXPECT_EQ(MaxIdPlusOne("TTstMax", "Id"), 1);
  ExecuteSQL("INSERT INTO TTstMax VALUES (41, 1)");
  ExecuteSQL("INSERT INTO TTstMax VALUES (7, 3)");
  EXPECT_EQ(MaxIdPlusOne("TTstMax", "id"), 42);
  // The optional third argument filters on Empresa: company 3 has max 7, giving 8, and company 2
  // has no rows, giving 1.
  EXPECT_EQ(MaxIdPlusOne("TTstMax", "Id", 3), 8);
  EXPECT_EQ(MaxIdPlusOne("TTstMax", "Id", 2), 1);
  ExecuteSQL("DROP TABLE TTstMax");
}

TEST_F(DatabaseSchemaTest, ExistenceTests) {
  EXPECT_TRUE(TableExists("ttstpai"));
  EXPECT_FALSE(TableExists("TTstNada"));
  // A name shaped like injected SQL is simply reported as absent.
  EXPECT_FALSE(TableExists("X' OR '1'='1"));
  EXPECT_TRUE(KeyConstraintExists("ttstfilho_fk1"));
  EXPECT_TRUE(KeyConstraintExists("TTSTPAI_PK"));
  EXPECT_FALSE(KeyConstraintExists("TTSTFILHO_FK9"));
  EXPECT_TRUE(RecordExists("TTstPai", "Id = 2"));
  EXPECT_FALSE(RecordExists("TTstPai", "Id = 99"));
}

TEST_F(DatabaseSchemaTest, AddConstraintAndDropNotNull) {
  ExecuteSQL("CREATE TABLE TTstNeto (Id INTEGER NOT NULL, IdFilho INTEGER NOT NULL)");
  AddConstraint(MakeConstraint("TTSTNETO_FK1", "TTstNeto", {"IdFilho"}, "TTstFilho", {"Id"}, 2, true));
  EXPECT_TRUE(KeyConstraintExists("TTSTNETO_FK1"));
  // The foreign key created above cascades on both update and delete.
  auto rule = QueryScalar(
      "SELECT TRIM(RDB$UPDATE_RULE) || '/' || TRIM(RDB$DELETE_RULE) FROM RDB$REF_CONSTRAINTS WHERE "
      "RDB$CONSTRAINT_NAME = 'TTSTNETO_FK1'");
  EXPECT_EQ(rule.AsString(), "CASCADE/CASCADE");

  TConstraint pk;
  pk.Kind = TConstraintKind::PrimaryKey;
  pk.Name = "TTSTNETO_PK";
  pk.Table = "TTstNeto";
  pk.Columns = {"Id"};
  // The constraint can also be added through an explicitly given connection.
  AddConstraint(pk, &Main());
  EXPECT_TRUE(KeyConstraintExists("TTSTNETO_PK"));

  DropNotNull("TTSTNETO", "IDFILHO");
  // After DropNotNull the column accepts NULL, so this insert succeeds.
  ExecuteSQL("INSERT INTO TTstNeto (Id, IdFilho) VALUES (1, NULL)");
  ExecuteSQL("DROP TABLE TTstNeto");
}

TEST_F(DatabaseSchemaTest, ContextVariablesAndEngineVersion) {
  // A value containing a quote is stored intact.
  SetContextVariable(Main(), "USER_SESSION", "EMPRESA", "O'Brien");
  EXPECT_EQ(QueryScalar("SELECT RDB$GET_CONTEXT('USER_SESSION', 'EMPRESA') FROM RDB$DATABASE").AsString(), "O'Brien");
  EXPECT_EQ(GetEngineVersion(Main()).rfind("3.0", 0), 0u);
}

TEST_F(DatabaseSchemaTest, DatabaseInfoSnapshot) {
  const TDatabaseInfo info(&Main());
  EXPECT_EQ(info.DatabaseName, Path());
  EXPECT_EQ(info.ODSVersion, "12.0");
  EXPECT_EQ(info.EngineVersion.rfind("3.0", 0), 0u);
  EXPECT_EQ(info.PageSize, 8192);
  EXPECT_GT(info.Pages, 0);
  EXPECT_GE(info.ClientProcesses, 1);
  EXPECT_GT(info.CreationDate.Value(), EncodeDate(2020, 1, 1).Value());

  // A null connection leaves every field empty or zero.
  const TDatabaseInfo none(nullptr);
  EXPECT_EQ(none.EngineVersion, "");
  EXPECT_EQ(none.Pages, 0);
}

TEST_F(DatabaseSchemaTest, ServerNowIsMeasuredOnceThenFollowsTheLocalClock) {
  auto clock = std::make_shared<TFixedClock>(EncodeDateTime(2030, 5, 6, 7, 8, 9));
  TClockOverride useFixed(clock);
  ResetServerNow();
  const TDateTime first = ServerNow();
  const TDateTime server = QueryScalar("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE").AsDateTime();
  // The first call asks the server, so it matches CURRENT_TIMESTAMP within 5 s and ignores the
  // fixed 2030 clock.
  EXPECT_NEAR((server - first) * kMSecsPerDay, 0, 5000) << "the server's time, not the fixed clock's";

  clock->Advance(1000);
  // Without any connection: the second call never asks the server.
  SetThreadConnectionPool(nullptr);
  const TDateTime second = ServerNow();
  SetThreadConnectionPool(&Pool());
  // The second call adds the local clock's 1000 ms advance to the first measurement, within 1 ms.
  EXPECT_NEAR((second - first) * kMSecsPerDay, 1000, 1);
  ResetServerNow();
}

TEST(IdentifierTest, OnlyPlainNamesPass) {
  for (const char* good : {"TGerParametros", "GEN_TVDAPEDIDO_ID", "RDB$DATABASE", "A1"})
    EXPECT_NO_THROW(CheckIdentifier(good)) << good;
  // Sixty-four characters is over the length limit.
  const std::string tooLong(64, 'A');
  // Rejected identifiers include the empty string, a name starting with a digit, and names
  // containing spaces, punctuation, comment marks or quotes.
  for (const std::string& bad : {std::string(), std::string("1ABC"), std::string("T; DROP TABLE X"), std::string("T--"),
                                 std::string("NOME'"), tooLong})
    EXPECT_THROW(CheckIdentifier(bad), ZylInvalidArgument) << bad;
}

}  // namespace
}  // namespace zyl::test
