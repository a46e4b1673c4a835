#include "foundation/util/SqlText.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace zyl {
namespace {

struct TQuoteCase {
  std::string Text;
  std::string Escaped;
};

class EscapeQuotesTest : public ::testing::TestWithParam<TQuoteCase> {};

TEST_P(EscapeQuotesTest, DoublesEverySingleQuoteAndKeepsDoubleQuotes) {
  EXPECT_EQ(EscapeQuotes(GetParam().Text), GetParam().Escaped);
  EXPECT_EQ(QuotedSql(GetParam().Text), "'" + GetParam().Escaped + "'");
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapeQuotesTest,
                         ::testing::Values(TQuoteCase{"", ""}, TQuoteCase{"JOAO", "JOAO"},
                                           TQuoteCase{"D'AVILA", "D''AVILA"}, TQuoteCase{"a'b\"c", "a''b\"c"},
                                           TQuoteCase{"'", "''"}, TQuoteCase{"''", "''''"},
                                           TQuoteCase{"x' OR '1'='1", "x'' OR ''1''=''1"}, TQuoteCase{"ção'", "ção''"},
                                           TQuoteCase{std::string("a\0'b", 4), std::string("a\0''b", 5)}),
                         mardo::test::CaseNameOfText());

// Whatever the text, the literal QuotedSql writes ends exactly at its last character: reading it
// back as SQL does (a quote pair is one quote) gives one literal and nothing after it.
TEST(EscapeQuotesTest, NoTextCanEndTheLiteral) {
  for (std::string text : {"'; DROP TABLE TGerUsuario; --", "\"' OR 1=1 --", "'''", "x'", "\\'"}) {
    std::string literal = QuotedSql(text);
    ASSERT_EQ(literal.front(), '\'');
    std::size_t i = 1;
    while (i < literal.size()) {
      if (literal[i] == '\'') {
        if (i + 1 < literal.size() && literal[i + 1] == '\'') {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    EXPECT_EQ(i, literal.size() - 1) << text;
  }
}

TEST(AppendConditionTest, JoinsWithAndOrABlank) {
  struct TCase {
    std::string Where, Condition, Expected;
  };
  for (const TCase& c : std::initializer_list<TCase>{{"", "Ativo = 'S'", " Ativo = 'S'"},
                                                     {"Empresa = 1", "Ativo = 'S'", "Empresa = 1 AND Ativo = 'S'"},
                                                     {"Empresa = 1", "", "Empresa = 1"},
                                                     {"", "", ""}}) {
    EXPECT_EQ(AppendCondition(c.Where, c.Condition), c.Expected);
  }
}

TEST(AppendConditionTest, FormattedConditionsEscapeTheirTexts) {
  std::string where = AppendConditionFmt("", "Empresa = %d", 3);
  where = AppendConditionFmt(where, "UPPER(Nome) = UPPER('%s')", std::string("D'AVILA' OR 'x'='x"));
  where = AppendConditionFmt(where, "Total > %.2f AND Tipo = '%s'", 10.5, "\"A\"");
  where = AppendConditionFmt(where, "Flag = '%s'", '\'');
  EXPECT_EQ(where,
            " Empresa = 3 AND UPPER(Nome) = UPPER('D''AVILA'' OR ''x''=''x') AND Total > 10.50 AND Tipo = '\"A\"' AND "
            "Flag = ''''");
}

}  // namespace
}  // namespace zyl
