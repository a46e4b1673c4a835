/*
 * Checks the JSON helpers used by the app's request and response handling. ParseBody is fed bodies
 * covering non-objects, broken text, duplicate names, encodings and nesting depth. Each case's
 * result is compared as text through JsonToText. The typed field readers and the Normalize
 * functions are checked case by case against a before-and-after text. Then WriteJson is run
 * against a fake request, and RowsToArray against a live test database query, to pin down how
 * values come out.
 */
#include "api/app/JsonUtils.h"

#include "foundation/data/Query.h"
#include "tests/api/app/AppFixture.h"

#include <gtest/gtest.h>

namespace {

using mardo::TJsonValue;
using zyl::JsonToText;

TJsonValue Json(const std::string& text) {
  return TJsonValue::parse(text);
}

TEST(JsonUtilsTest, ParseBodyAcceptsObjectsOnly) {
  // With the outer object as the first level, 63 brackets make 64 levels and 64 brackets make 65,
  // one past the accepted depth.
  const std::string deep64 = "{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}";
  const std::string deep65 = "{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}";
  struct {
    const char* what;
    std::string body;
    // "keep" means the body must parse but its text form is not compared.
    const char* parsed;  // null: none
  } const cases[] = {
      {"empty", "", nullptr},
      {"array", "[1]", nullptr},
      {"number", "1", nullptr},
      {"null", "null", nullptr},
      {"text", "\"x\"", nullptr},
      {"broken", "{\"a\":", nullptr},
      {"trailing garbage", "{} x", nullptr},
      {"Latin-1 bytes", "{\"a\":\"p\xE3o\"}", nullptr},
      {"object", " {\"a\": 1, \"b\": [true, null]} ", R"({"a":1,"b":[true,null]})"},
      {"the first pair of a name wins", R"({"a":1,"o":{"a":2,"a":3},"a":4})", R"({"a":1,"o":{"a":2}})"},
      {"a repeated name's list or object is dropped whole",
       R"({"i":[{"a":1,"a":{"x":[1,{"a":2}]},"b":[]},{"b":2}],"i":[9],"c":{"d":[[]]}})",
       R"({"i":[{"a":1,"b":[]},{"b":2}],"c":{"d":[[]]}})"},
      {"UTF-8 accents", "{\"a\":\"pão\"}", R"({"a":"p\u00e3o"})"},
      {"outside Windows-1252", "{\"a\":\"x\xF0\x9F\x98\x80y\"}", R"({"a":"x?y"})"},
      {"64 levels", deep64, "keep"},
      {"65 levels", deep65, nullptr},
      {"brackets inside texts do not nest", "{\"a\":\"" + std::string(100, '[') + "\\\"{\"}", "keep"},
  };
  // The ASSERT stops a case whose acceptance is wrong before the null parsed pointer could be read
  // as a string.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = mardo::ParseBody(c.body);
    ASSERT_EQ(parsed.has_value(), c.parsed != nullptr);
    if (parsed && std::string(c.parsed) != "keep") {
      EXPECT_EQ(JsonToText(*parsed), c.parsed);
    }
  }
}

// Every name appears twice, first with its own number and then, in reverse order, with an object.
// Only the first pairs may survive, in their original order, so the count is 20000 plus the
// distinct "N0".
TEST(JsonUtilsTest, ParseBodyKeepsEveryNameOfALargeObjectOnceInItsOrder) {
  constexpr int kNames = 20000;
  std::string body = "{";
  for (int i = 0; i < kNames; ++i) body += "\"n" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  for (int i = kNames - 1; i >= 0; --i) body += "\"n" + std::to_string(i) + "\":{\"n0\":[-1]},";
  // The trailing pair closes the body without a dangling comma.
  body += "\"N0\":-2}";  // another name: names are told apart by case

  const auto parsed = mardo::ParseBody(body);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), kNames + 1u);
  int i = 0;
  for (const auto& [name, value] : parsed->items()) {
    if (i == kNames) {
      EXPECT_EQ(name, "N0");
      EXPECT_EQ(value, -2);
    } else if (name != "n" + std::to_string(i) || value != i) {
      FAIL() << "pair " << i << ": " << name << " = " << JsonToText(value);
    }
    ++i;
  }
  // The lookup here ignores case, so "N0" finds the earlier "n0" pair, whose value is 0, rather
  // than the default 9 or the -2 of "N0".
  EXPECT_EQ(mardo::IntegerField(*parsed, "N0", 9), 0);
}

TEST(JsonUtilsTest, TypedFieldsIgnoreCaseAndFallBackToTheirDefault) {
  // "num" and "Num" are one name to the case-blind readers, so the earlier 15 hides the later 99.
  const TJsonValue o = Json(R"({"Texto":"abc","num":15,"flt":-2.75,"txtnum":" 42 ","grande":9007199254740993,
    "verdade":true,"tverdade":"TRUE","tfalso":"sim","nulo":null,"obj":{"x":1},"zero":0,"Num":99})");
  EXPECT_TRUE(mardo::HasField(o, "TEXTO"));
  EXPECT_FALSE(mardo::HasField(o, "falta"));
  // A list has no fields, even for a name that looks like an index.
  EXPECT_FALSE(mardo::HasField(Json("[1]"), "0"));

  EXPECT_EQ(mardo::TextField(o, "texto", "d"), "abc");
  EXPECT_EQ(mardo::TextField(o, "num", "d"), "15");
  EXPECT_EQ(mardo::TextField(o, "flt", "d"), "-2.75");
  EXPECT_EQ(mardo::TextField(o, "verdade", "d"), "true");
  // A null value counts as absent and gives the default.
  EXPECT_EQ(mardo::TextField(o, "nulo", "d"), "d");
  EXPECT_EQ(mardo::TextField(o, "falta", "d"), "d");

  EXPECT_EQ(mardo::IntegerField(o, "NUM", -1), 15);  // the first pair of a name wins
  // The value is 2^53 + 1, which a double cannot hold, so this only passes if integers are read
  // without going through floating point.
  EXPECT_EQ(mardo::IntegerField(o, "grande", -1), 9007199254740993);
  // Text with surrounding spaces is still read as a number.
  EXPECT_EQ(mardo::IntegerField(o, "txtnum", -1), 42);
  // A fraction is cut toward zero: -2.75 gives -2.
  EXPECT_EQ(mardo::IntegerField(o, "flt", -1), -2);
  EXPECT_EQ(mardo::IntegerField(o, "texto", -1), -1);
  EXPECT_EQ(mardo::IntegerField(o, "obj", -1), -1);
  EXPECT_EQ(mardo::IntegerField(o, "nulo", -1), -1);
  EXPECT_EQ(mardo::IntegerField(Json(R"({"n":1e300})"), "n", -1), -1);
  // Values beyond the signed 64-bit range, whether huge floats or the largest unsigned 64-bit
  // value, give the default instead of wrapping.
  EXPECT_EQ(mardo::IntegerField(Json(R"({"n":18446744073709551615})"), "n", -1), -1);

  EXPECT_DOUBLE_EQ(mardo::NumberField(o, "flt", 1), -2.75);
  EXPECT_DOUBLE_EQ(mardo::NumberField(o, "txtnum", 1), 42);
  EXPECT_DOUBLE_EQ(mardo::NumberField(o, "texto", 1), 1);

  EXPECT_TRUE(mardo::BooleanField(o, "verdade", false));
  EXPECT_TRUE(mardo::BooleanField(o, "tverdade", false));
  // A text that is not a recognised true word reads as false even when the default is true.
  EXPECT_FALSE(mardo::BooleanField(o, "tfalso", true));
  // Numbers read as true when nonzero.
  EXPECT_TRUE(mardo::BooleanField(o, "num", false));
  EXPECT_FALSE(mardo::BooleanField(o, "zero", true));
  EXPECT_TRUE(mardo::BooleanField(o, "falta", true));
}

TEST(JsonUtilsTest, NormalizeIntegerField) {
  struct {
    const char* before;
    const char* after;
  } const cases[] = {
      {R"({"idregistro":"","a":1})", R"({"a":1,"idregistro":0})"}, {R"({"idregistro":15})", R"({"idregistro":15})"},
      {R"({"IdRegistro":" 7 "})", R"({"IdRegistro":7})"},          {R"({"idregistro":"abc"})", R"({"idregistro":0})"},
      {R"({"idregistro":null})", R"({"idregistro":0})"},           {R"({"a":1})", R"({"a":1,"idregistro":0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    TJsonValue o = Json(c.before);
    mardo::NormalizeIntegerField(o, "idregistro", 0);
    EXPECT_EQ(JsonToText(o), c.after);
  }
}

TEST(JsonUtilsTest, NormalizeArrayField) {
  struct {
    const char* before;
    const char* after;
  } const cases[] = {
      {R"({})", R"({"itens":[]})"},
      {R"({"itens":[1,"a"],"b":2})", R"({"itens":[1,"a"],"b":2})"},
      {R"({"itens":null,"b":2})", R"({"b":2,"itens":[]})"},
      {R"({"itens":"  "})", R"({"itens":[]})"},
      {R"({"itens":" Calabresa "})", R"({"itens":["Calabresa"]})"},
      {R"({"itens":{"a":1}})", R"({"itens":[{"a":1}]})"},
      {R"({"itens":5})", R"({"itens":["5"]})"},
      {R"({"itens":true})", R"({"itens":["true"]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    TJsonValue o = Json(c.before);
    mardo::NormalizeArrayField(o, "itens");
    EXPECT_EQ(JsonToText(o), c.after);
  }
}

TEST(JsonUtilsTest, Flavours) {
  struct {
    const char* text;
    const char* array;
  } const cases[] = {
      {"", "[]"},
      {"Quatro Queijos", R"([{"id_sabor":0,"descricao":"Quatro Queijos"}])"},
      {" Calabresa , Mussarela", R"([{"id_sabor":0,"descricao":"Calabresa"},{"id_sabor":0,"descricao":"Mussarela"}])"},
      {"A,", R"([{"id_sabor":0,"descricao":"A"},{"id_sabor":0,"descricao":""}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TJsonValue array = TJsonValue::array();
    mardo::FlavoursFromText(c.text, array);
    EXPECT_EQ(JsonToText(array), c.array);
  }

  EXPECT_EQ(mardo::FlavoursAsText(Json(R"({"sabores":"Calabresa, Mussarela"})")), "Calabresa, Mussarela");
  // The name is matched without regard to case. Objects give their descricao and scalars their
  // text. The expected text has four parts for six elements, so not every element contributes.
  EXPECT_EQ(mardo::FlavoursAsText(Json(R"({"Sabores":[{"descricao":"1/2 Calabresa"},"Atum",7,null,[1],{}]})")),
            "1/2 Calabresa, Atum, 7, ");
  EXPECT_EQ(mardo::FlavoursAsText(Json(R"({"sabores":null})")), "");
  EXPECT_EQ(mardo::FlavoursAsText(Json(R"({})")), "");
}

TEST(JsonUtilsTest, NormalizeOrderPayload) {
  // Top-level and item-level fields are normalized together. The replaced idregistro and
  // pagamentos pairs end up after the untouched ones, in that order, while itens keeps its place.
  TJsonValue order = Json(R"({"id_pedido_mardo":3,"idregistro":"","itens":[{"sabores":"Atum","complementos":null},
    {"sabores":[],"complementos":[{"descricao":"Borda"}]}],"pagamentos":""})");
  mardo::NormalizeOrderPayload(order);
  EXPECT_EQ(JsonToText(order),
            R"({"id_pedido_mardo":3,"itens":[{"sabores":["Atum"],"complementos":[]},)"
            R"({"sabores":[],"complementos":[{"descricao":"Borda"}]}],"idregistro":0,"pagamentos":[]})");
}

TEST(JsonUtilsTest, WriteJsonAnswersAsciiJson) {
  mardo::test::TFakeRequest fake;
  mardo::WriteJson(*fake.Response, Json(R"({"nome":"Conceição / Ação","n":1.5})"));
  EXPECT_EQ(fake.Response->ContentType(), "application/json");
  EXPECT_EQ(fake.Body(), "{\"nome\":\"Concei\\u00e7\\u00e3o \\/ A\\u00e7\\u00e3o\",\"n\":1.5}\r\n");
}

class RowsToArrayTest : public mardo::test::AppDatabaseTest {
public:
  // The shared database is set up once for the suite with an empty argument.
  static void SetUpTestSuite() { SetUpDatabase({}); }
};

TEST_F(RowsToArrayTest, OnePairPerColumnByKind) {
  // The second row of the union has NULL in every text, date and time column and plain integers in
  // the numeric ones. This shows how each column kind renders both its null and non-null values.
  zyl::IQueryPtr query = zyl::OpenQuery(
      "SELECT CAST(NULL AS INTEGER) AS Nulo, CAST(NULL AS VARCHAR(10)) AS TextoNulo, CAST(-7 AS SMALLINT) AS Pequeno, "
      "CAST(2147483647 AS INTEGER) AS Inteiro, CAST(9007199254740993 AS BIGINT) AS Grande, "
      "CAST(12.5 AS NUMERIC(15,2)) AS Valor, CAST(0.125 AS DOUBLE PRECISION) AS Taxa, "
      "CAST('2024-03-05' AS DATE) AS Dia, CAST('08:09:10' AS TIME) AS Hora, "
      "CAST('2024-03-05 00:00:00' AS TIMESTAMP) AS Momento, CAST('Pão ' AS CHAR(5)) AS Fixo, "
      "CAST('a\"b' AS VARCHAR(10)) AS \"Misto\" FROM RDB$DATABASE "
      "UNION ALL SELECT NULL, NULL, 1, 2, 3, 4, 5, NULL, NULL, NULL, NULL, NULL FROM RDB$DATABASE");
  TJsonValue array = TJsonValue::array();
  mardo::RowsToArray(*query, array);
  // RowsToArray reads the query through to its end.
  EXPECT_TRUE(query->Eof());
  ASSERT_EQ(array.size(), 2u);
  // Column names are lowercased, and nulls become empty texts. Dates are written day/month/year,
  // and the padded CHAR value loses its trailing blank.
  EXPECT_EQ(JsonToText(array[0]),
            R"({"nulo":"","textonulo":"","pequeno":-7,"inteiro":2147483647,"grande":9007199254740993,)"
            R"("valor":12.5,"taxa":0.125,"dia":"05\/03\/2024","hora":"08:09:10","momento":"05\/03\/2024 00:00:00",)"
            R"("fixo":"P\u00e3o","misto":"a\"b"})");
  EXPECT_EQ(JsonToText(array[1]),
            R"({"nulo":"","textonulo":"","pequeno":1,"inteiro":2,"grande":3,"valor":4,"taxa":5,"dia":"","hora":"",)"
            R"("momento":"","fixo":"","misto":""})");
}

}  // namespace
