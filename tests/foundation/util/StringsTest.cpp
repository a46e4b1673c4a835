#include "foundation/util/Strings.h"

#include <gtest/gtest.h>

#include "foundation/util/ValueErrors.h"

namespace {

using namespace zyl;

TEST(StringsTest, FlagsConditionsAndArrays) {
  EXPECT_EQ(BoolToSN(true), "S");
  EXPECT_EQ(BoolToSN(false), "N");
  struct Case {
    const char* text;
    bool value;
  };
  for (const Case& c : {Case{"S", true}, Case{"Sim", true}, Case{"1", true}, Case{"s", false}, Case{"N", false},
                        Case{"", false}, Case{" S", false}})
    EXPECT_EQ(SNToBool(c.text), c.value) << c.text;
  EXPECT_EQ(IfThen(true, "a", "b"), "a");
  EXPECT_EQ(IfThen(false, 1, 2), 2);
  EXPECT_TRUE(IsBlank(" \t\r\n"));
  EXPECT_TRUE(IsNotBlank(" x "));
  EXPECT_EQ(IfBlank("  ", "padrão"), "padrão");
  EXPECT_EQ(IfBlank(" x ", "padrão"), " x ");
  EXPECT_TRUE(TextInArray("JOÃO", {"maria", "joão"}));
  EXPECT_FALSE(TextInArray("jo", {"joão"}));
  EXPECT_EQ(MapStrings({"a", "b"}, [](const std::string& s) { return s + "!"; }), StringArray({"a!", "b!"}));
  EXPECT_EQ(FilterStrings({"a", "", "b"}, [](const std::string& s) { return !s.empty(); }), StringArray({"a", "b"}));
  EXPECT_EQ(DistinctStrings({"b", "a", "b", "A"}), StringArray({"b", "a", "A"}));
}

TEST(StringsTest, DigitsAndPadding) {
  EXPECT_EQ(OnlyDigits("(11) 9.8765-4321"), "11987654321");
  EXPECT_EQ(OnlyLettersAndDigits("12.abc.345/0001-9z é"), "12ABC3450001" "9Z");
  EXPECT_EQ(OnlyNumericChars("R$ 1.234,56"), "1.234,56");
  EXPECT_EQ(NumericText("R$ -1.234,56-,7"), "-1234,567");
  EXPECT_EQ(NumericText("-12,5", SqlFormatSettings()), "-12.5");
  EXPECT_EQ(NumericText("abc"), "0");
  EXPECT_EQ(ZeroPad(Variant("12a3"), 6), "000123");
  EXPECT_EQ(ZeroPad(Variant::Null(), 3), "000");
  EXPECT_EQ(ZeroPad(Variant(), 1), "0");
  EXPECT_EQ(ZeroPad(Variant(42), 5), "00042");
  EXPECT_EQ(ZeroPad(Variant(1234567), 3), "1234567");

  struct PadCase {
    const char* side;
    int width;
    bool cut;
    const char* text;
    const char* result;
  };
  const PadCase pads[] = {
      {"X", 7, false, "abc", "**abc**"}, {"X", 6, false, "abc", "*abc**"}, {"D", 5, false, "abc", "abc**"},
      {"E", 5, false, "abc", "**abc"},   {"E", 2, false, "abc", "abc"},    {"E", 2, true, "abc", "ab"},
      {"D", 4, false, "pão", "pão*"},  // widths count characters
  };
  for (const auto& c : pads) EXPECT_EQ(Pad(c.side, c.width, '*', c.cut, c.text), c.result) << c.side << c.width;
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  EXPECT_EQ(Align("abcdef", 4, 0), "abcd");
  EXPECT_EQ(Align("ab", 5, 0, '.'), "ab...");
  EXPECT_EQ(Align("ab", 5, 1, '.'), ".ab..");
  EXPECT_EQ(Align("ab", 5, 2, '.'), "...ab");
  EXPECT_EQ(Align("ação", 6, 2), "  ação");
  EXPECT_EQ(RepeatChar("-=", 3), "---");
  EXPECT_EQ(RepeatChar("é", 2), "éé");
  EXPECT_EQ(RepeatChar("", 2), "");
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(PositiveIntText(0, 3), "");
  EXPECT_EQ(PositiveIntText(7, 3), "007");
  EXPECT_EQ(PositiveIntText(7, 0), "7");
  EXPECT_EQ(ReplaceChar("a'b'c", '\'', '"', false), "a\"b\"c");
  EXPECT_EQ(ReplaceChar("a'b", '\'', '\'', true), "a''b");
  EXPECT_EQ(TrimLeftChar("000120", '0'), "120");
  EXPECT_EQ(TrimChars("--[x]--", "-[]"), "x");
  EXPECT_EQ(TrimChars("---", "-"), "");
  EXPECT_EQ(CharAt("pão", 2), U'ã');
  EXPECT_EQ(CharAt("pão", 4), 0u);
  EXPECT_EQ(CharAt("", 1), 0u);
  EXPECT_EQ(FirstUpper("abc"), "Abc");
  EXPECT_EQ(FirstUpper("ábc"), "ábc");
}

TEST(StringsTest, ProperCaseAndAccents) {
  EXPECT_EQ(ProperCase("MARIA DA SILVA"), "Maria da Silva");
  EXPECT_EQ(ProperCase("DA COSTA DOS SANTOS E NO PORTO"), "Da Costa dos Santos E no Porto");
  EXPECT_EQ(ProperCase("JOSÉ  ÉLIO ÀS"), "José  Élio às");
  EXPECT_EQ(UpperCase("ação"), "AÇÃO");
  EXPECT_EQ(RemoveAccents("Açaí à vontade: São João"), "Acai a vontade: Sao Joao");
  EXPECT_EQ(RemoveAccents("nº 5\tfim€"), "no 5 fim ");
  EXPECT_EQ(RemoveAccentsUpper("coração"), "CORACAO");
}

// SQL text and identifiers: only ASCII letters change case and only ASCII blanks are trimmed, so
// UTF-8 bytes and control characters inside a value survive.
TEST(StringsTest, AsciiFormsLeaveOtherBytesAlone) {
  EXPECT_EQ(AsciiUpperCase("select ção_1$ from t"), "SELECT çãO_1$ FROM T");
  EXPECT_EQ(AsciiUpperCase("\xE7\xFF"), "\xE7\xFF");  // not UTF-8: untouched, unlike UpperCase
  EXPECT_TRUE(AsciiSameText("Null", "NULL"));
  EXPECT_FALSE(AsciiSameText("ção", "ÇÃO"));
  EXPECT_FALSE(AsciiSameText("NULL", "NULL "));
  EXPECT_EQ(AsciiTrim(" \t\r\n id = 1 \n"), "id = 1");
  EXPECT_EQ(AsciiTrim("\x01x\x01"), "\x01x\x01");  // unlike Trim
  EXPECT_EQ(AsciiTrim(" \t"), "");
}

TEST(StringsTest, NumbersAndMasks) {
  EXPECT_EQ(FormatNumberDecimals(2, 3.14159, SqlFormatSettings()), "3.14");
  EXPECT_EQ(FormatNumberDecimals(2, 3.14159), "3,14");
  EXPECT_EQ(FormatNumberDecimals(0, 1234.5), "1235");  // pictures round ties away from zero
  EXPECT_EQ(FormatNumberDecimals(-1, 0.05), "0,1");
  EXPECT_EQ(FormatNumberDecimals(4, 2.5), "2,5000");
  EXPECT_EQ(FormatNumberDecimals(12, 1234.5), "1.234,500000000000");
  EXPECT_EQ(FormatNumberDecimals(2, std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(FormatNumberGrouped(0, 1234567.5), "1.234.568");
  EXPECT_EQ(FormatNumberGrouped(2, -1234.5), "-1.234,50");

  EXPECT_EQ(FormatCpfCnpj("12345678909"), "123.456.789-09");
  EXPECT_EQ(FormatCpfCnpj("11222333000181"), "11.222.333/0001-81");
  EXPECT_EQ(FormatCpfCnpj("11.222.333/0001-81"), "11.222.333/0001-81");
  EXPECT_EQ(FormatCpfCnpj("123"), "123");
  EXPECT_EQ(FormatCep("01310-100"), "01.310-100");
  EXPECT_EQ(FormatCep("0131"), "01.31 -   ");
  struct MaskCase {
    const char* mask;
    const char* text;
    const char* result;
  };
  const MaskCase masks[] = {
      {"(99) 9 9999-9999;0; ", "11987654321", "(11) 9 8765-4321"},
      {"999-9999;0; ", "0012345", "001-2345"},
      {"99/99/9999;1;_", "05/03/2024", "05/03/2024"},
      {"99/99/9999;1;_", "0503", "05/03/____"},
      {">LL-999;0;_", "ab123", "AB-123"},
      {"\\9\\9-99;0;_", "12", "99-12"},
      {"999", "12", "12_"},
  };
  for (const auto& c : masks) EXPECT_EQ(MaskText(c.mask, c.text), c.result) << c.mask;
}

TEST(StringsTest, SqlValueText) {
  EXPECT_EQ(VariantToSqlText(Variant()), "NULL");
  EXPECT_EQ(VariantToSqlText(Variant::Null()), "NULL");
  EXPECT_EQ(VariantToSqlText(Variant(-42)), "-42");
  EXPECT_EQ(VariantToSqlText(Variant(int64_t{9007199254740993})), "9007199254740993");
  EXPECT_EQ(VariantToSqlText(Variant(12.5)), "12.5");  // not truncated to 12
  EXPECT_EQ(VariantToSqlText(Variant(Currency::FromScaled(-12345))), "-1.2345");
  EXPECT_EQ(VariantToSqlText(Variant(true)), "'S'");
  EXPECT_EQ(VariantToSqlText(Variant(EncodeDate(2024, 3, 5))), "'05.03.2024'");
  EXPECT_EQ(VariantToSqlText(Variant(EncodeDateTime(2024, 3, 5, 14, 7, 9))), "'05.03.2024 14:07:09'");
  EXPECT_EQ(VariantToSqlText(Variant(EncodeDateTime(2024, 3, 5, 14, 7, 9, 45))), "'05.03.2024 14:07:09.045'");
  EXPECT_EQ(VariantToSqlText(Variant("  O'Brien  ")), "'O''Brien'");
  EXPECT_EQ(VariantToSqlText(Variant("x'; DROP TABLE TGerUsuario; --")), "'x''; DROP TABLE TGerUsuario; --'");
  EXPECT_THROW(VariantToSqlText(Variant(std::numeric_limits<double>::infinity())), EConvertError);
}

TEST(StringsTest, SplittingAndJoining) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"a,b,", {"a", "b", ""}},        {"", {}},        {" a , b ", {"a", "b"}}, {"a,,b", {"a", "", "b"}},
      {"a\r\nb,c\n", {"a", "b", "c"}}, {",", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text, ','), c.items) << c.text;
  std::vector<std::string> list{"old"};
  SplitInto(';', "x;y", list);
  EXPECT_EQ(list, StringArray({"x", "y"}));

  EXPECT_EQ(ToDelimitedText("a; b c ;d\"e", ';'), "a,\"b c\",\"d\"\"e\"");
  EXPECT_EQ(ToDelimitedText("a;b;", ';'), "a,b;");  // the last character stays in the last item
  EXPECT_EQ(ToDelimitedText("a,b;c", ';'), "\"a,b\",c");
  EXPECT_EQ(ToDelimitedText(" ", ';'), "\"\"");
  EXPECT_EQ(ToDelimitedText("", ';'), "");

  EXPECT_EQ(Join({"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(Join({}, ","), "");
  EXPECT_EQ(JoinInts(std::vector<int>{1, -2, 3}, ","), "1,-2,3");
  EXPECT_EQ(JoinInts(std::vector<int64_t>{9007199254740993}, ","), "9007199254740993");

  struct IntsCase {
    const char* text;
    std::vector<int> values;
  };
  const IntsCase ints[] = {
      {"1,,x, 2", {1, 2}},         {" 3, 4, ", {3, 4}}, {"", {}}, {" , ,", {}},
      {"$A,0x1F,-1,+2", {}},        // only plain decimal digits: no hexadecimal, no signs
      {"7,99999999999,8", {7, 8}},  // past the int range
  };
  for (const auto& c : ints) EXPECT_EQ(SplitInts(c.text, ','), c.values) << c.text;
}

TEST(StringsTest, WrapLineBreaksAndJustifies) {
  const std::string text = "O rato   roeu a roupa do rei de Roma";  // blank runs collapse
  struct Case {
    int width, firstWidth;
    bool force;
    int line;
    const char* result;
  };
  const Case cases[] = {
      {12, 12, false, 1, "O rato  roeu"},  // gaps widen from the right
      {12, 12, false, 2, "a  roupa  do"},
      {12, 12, false, 3, "rei de Roma"},  // the paragraph's last line stays as it is
      {12, 12, true, 3, "rei de  Roma"},
      {12, 12, false, 4, ""},
      {12, 12, false, 0, ""},
      {12, 6, false, 1, "O rato"},
      {12, 6, false, 2, "roeu a roupa"},
      {10, 10, false, 1, "O     rato"},  // passes repeat over the one gap
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrapLine(text, c.width, c.firstWidth, c.force, c.line), c.result) << c.width << "/" << c.line;

  // A word longer than the width is cut hard; a line without blanks is never justified.
  EXPECT_EQ(WrapLine("abcdefghijkl mn", 5, 5, false, 1), "abcde");
  EXPECT_EQ(WrapLine("abcdefghijkl mn", 5, 5, false, 2), "fghij");
  EXPECT_EQ(WrapLine("abcdefghijkl mn", 5, 5, false, 3), "kl mn");
  // A line break ends a paragraph, also within the first line.
  EXPECT_EQ(WrapLine("abc def\r\nghi jkl", 20, 20, false, 1), "abc def");
  EXPECT_EQ(WrapLine("abc def\r\nghi jkl", 20, 20, false, 2), "ghi jkl");
  EXPECT_EQ(WrapLine("Açúcar mascavo orgânico", 14, 14, false, 1), "Açúcar mascavo");
  EXPECT_EQ(WrapLine("Açúcar mascavo orgânico", 9, 9, false, 1), "Açúcar");  // widths count characters
}

TEST(StringsTest, WrapLineStopsAtThe99thLine) {
  std::string text;
  for (int i = 1; i <= 150; ++i) text += PositiveIntText(i, 3) + " ";
  EXPECT_EQ(WrapLine(text, 3, 3, false, 98), "098");
  EXPECT_EQ(WrapLine(text, 3, 3, false, 99), "099");
  EXPECT_EQ(WrapLine(text, 3, 3, false, 150), "099");
}

TEST(StringsTest, WrapLinesIndentsEachParagraph) {
  EXPECT_EQ(WrapLines("Primeira linha longa\nSegunda\n", 10, 2),
            StringArray({"  Primeira", "linha", "longa", "  Segunda"}));
  EXPECT_EQ(WrapLines("a\r\n\r\nb", 10, 0), StringArray({"a", "", "b"}));
  EXPECT_TRUE(WrapLines("", 10, 0).empty());
}

}  // namespace
