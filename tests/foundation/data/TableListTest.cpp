#include "foundation/data/TableList.h"

#include "foundation/data/Query.h"
#include "platform/fb/Client.h"
#include "tests/foundation/data/DataFixture.h"

namespace zyl::test {
namespace {

class TableListTest : public DataTest {};

TEST_F(TableListTest, LooksTablesUpByNameInAnyCase) {
  const TTable& lower = TableList().Get("ttsttipos", Main());
  const TTable& upper = TableList().Get("TTSTTIPOS", Main());
  EXPECT_EQ(&lower, &upper);
  EXPECT_EQ(lower.Name(), "TTSTTIPOS");
  EXPECT_EQ(&lower.FieldByName("nome"), &lower.FieldByName("NOME"));
}

TEST_F(TableListTest, ReadsTypeLengthScaleAndNullabilityOfEachColumn) {
  const TTable& t = TableList().Get("TTstTipos", Main());
  struct Case {
    const char* column;
    TColumnType type;
    int length;
    int scale;
    bool notNull;
  };
  const Case cases[] = {
      {"ID", TColumnType::Integer, 0, 0, true},
      {"CODIGO", TColumnType::SmallInt, 0, 0, true},
      {"GRANDE", TColumnType::BigInt, 0, 0, false},
      {"NOME", TColumnType::VarText, 10, 0, true},
      {"SIGLA", TColumnType::FixedText, 2, 0, false},
      {"VALOR", TColumnType::Double, 0, -2, true},
      {"DESCONTO", TColumnType::Integer, 0, -2, false},
      {"TAXA", TColumnType::Double, 0, 0, false},
      {"PESO", TColumnType::Float, 0, 0, true},
      {"EMISSAO", TColumnType::Date, 0, 0, true},
      {"CRIADO", TColumnType::Timestamp, 0, 0, true},
      {"HORA", TColumnType::Time, 0, 0, true},
      {"OBS", TColumnType::Blob, 0, 0, false},
      // Characters, not bytes, whatever the column's character set.
      {"DESCRICAO", TColumnType::VarText, 60, 0, false},
      {"ROTULO", TColumnType::VarText, 10, 0, false},
  };
  for (const Case& c : cases) {
    const TFieldDefinition& f = t.FieldByName(c.column);
    EXPECT_EQ(f.FieldType, c.type) << c.column;
    EXPECT_EQ(f.Length, c.length) << c.column;
    EXPECT_EQ(f.Scale, c.scale) << c.column;
    EXPECT_EQ(f.NotNull, c.notNull) << c.column;
  }
  EXPECT_NE(t.FieldByName("DESCONTO").SubType, 0);  // exact numeric stored as integer
  ASSERT_EQ(t.Fields().size(), 25u);
  EXPECT_EQ(t.Fields().front().Name, "ID");
  EXPECT_EQ(t.Fields().back().Name, "ROTULO");
  ASSERT_EQ(t.PrimaryKey().size(), 2u);
  EXPECT_EQ(t.PrimaryKey()[0].Name, "ID");
  EXPECT_EQ(t.PrimaryKey()[1].Name, "EMPRESA");
}

TEST_F(TableListTest, MissingTableAndColumnRaiseTheirMessages) {
  try {
    TableList().Get("TNaoExiste", Main());
    FAIL();
  } catch (const ETableNotFound& e) {
    EXPECT_STREQ(e.what(), "Tabela \"TNAOEXISTE\" não possui campos");
  }
  try {
    TableList().Get("TTstPai", Main()).FieldByName("Sobrenome");
    FAIL();
  } catch (const EFieldNotFound& e) {
    EXPECT_STREQ(e.what(), "Campo não econtrado !!!\r\nCampo: Sobrenome\r\nTabela: TTSTPAI ");
  }
  try {
    ColumnTypeFromFirebird(23);
    FAIL();
  } catch (const ZylInvalidArgument& e) {
    EXPECT_STREQ(e.what(), "Unknown Firebird field type number: \"23\"");
  }
}

TEST_F(TableListTest, ATextFitsAColumnByItsCharactersLessTrailingBlanks) {
  struct Case {
    const char* column;
    std::string text;
    bool fits;
  };
  const Case cases[] = {
      {"Nome", "1234567890", true},
      {"Nome", "12345678901", false},
      {"Nome", "1234567890   ", true},  // the engine drops trailing blanks
      {"Nome", " 234567890", true},
      {"Nome", "áéíóúÁÉÍÓÚ", true},  // 20 bytes, 10 characters
      {"Sigla", "SPX", false},
      {"Codigo", "not a number, never refused here", true},
      {"Obs", std::string(500, 'x'), true},
  };
  for (const Case& c : cases) EXPECT_EQ(FitsColumn(Main(), "TTstTipos", c.column, c.text), c.fits) << c.column;

  // What the check spares: a longer value bound to a comparison with the column is an engine error.
  EXPECT_THROW(QueryScalarParams("SELECT 1 FROM TTstTipos WHERE Nome = ?", {Variant("12345678901")}), fb::Error);
  EXPECT_TRUE(QueryScalarParams("SELECT 1 FROM TTstTipos WHERE Nome = ?", {Variant("1234567890  ")}).IsEmptyOrNull());
}

TEST_F(TableListTest, ThreadsMissingTheSameTableShareOneEntry) {
  TableList().Clear();
  std::vector<const TTable*> got(6, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&, i] {
      TPooledConnection conn;
      got[i] = &TableList().Get("TTstFilho", *conn);
    });
  }
  for (auto& t : threads) t.join();
  for (const TTable* t : got) EXPECT_EQ(t, got[0]);
  EXPECT_EQ(TableList().Count(), 1u);
}

}  // namespace
}  // namespace zyl::test
