/*
 * Tests Format and the number, currency and date conversions around it. Each case uses the default
 * settings or the display settings passed in. The expected texts show the defaults: '.' for
 * decimals and dates, no grouping, English names. They show the display settings too: ',' for
 * decimals, '.' for grouping, R$ and Portuguese names. The date readers that fill a missing year
 * run under a fixed clock.
 */
#include "foundation/util/Format.h"

#include <gtest/gtest.h>

#include "foundation/util/Clock.h"

namespace {

using namespace zyl;

TEST(FormatTest, DirectivesFollowTheOriginalRules) {
  // The value is scaled by 10000, so four decimals are stored.
  const Currency money = Currency::FromScaled(12345600);  // 1234.56
  // %f defaults to two decimals and rounds half away from zero on the stored double, so an exact
  // half such as 0.125 rounds up to 0.13.
  EXPECT_EQ(Format("%f", 1.5), "1.50");
  EXPECT_EQ(Format("%.3f|%.0f|%.0f", 2.0, 0.5, 2.5), "2.000|1|3");  // ties away from zero
  EXPECT_EQ(Format("%.2f", 0.125), "0.13");
  EXPECT_EQ(Format("%.2f", 2.675), "2.67");  // the double lies below the tie
  // -0.001 rounds to zero and prints with no minus sign. -1.005 is stored a little under 1.005 in
  // size, so it gives -1.00.
  EXPECT_EQ(Format("%.2f|%.2f", -0.001, -1.005), "0.00|-1.00");
  EXPECT_EQ(Format("%.7d", 42), "0000042");
  // A %d precision pads with zeros after the sign.
  EXPECT_EQ(Format("%.5d|%d|%d", -12, INT64_MIN, 7u), "-00012|-9223372036854775808|7");
  EXPECT_EQ(Format("%5d|%-5d|%5s|%-5s|%.2s", 42, 42, "ab", "ab", "abc"), "   42|42   |   ab|ab   |ab");
  // %x is uppercase and its width follows the argument's type: -1 as int prints 4294967295 under
  // %u, and as int64_t it prints sixteen Fs under %x.
  EXPECT_EQ(Format("%x|%.4x|%u", 255, 10, -1), "FF|000A|4294967295");
  EXPECT_EQ(Format("%x", int64_t{-1}), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Format("%s=%d%%", std::string("a"), 5), "a=5%");
  // %1:s picks an argument by index, and a later plain directive takes the argument after the last
  // one used, so the final %s reads "b" again.
  EXPECT_EQ(Format("%1:s %0:s %s", "a", "b"), "b a b");
  EXPECT_EQ(Format("%g|%g|%g", 1.5, 0.1, 1e20), "1.5|0.1|1E20");
  EXPECT_EQ(Format("%e|%.3e", 1.5, -12345.0), "1.50000000000000E+000|-1.23E+004");
  // %n groups thousands with the settings' separator, which the defaults leave empty. %m adds the
  // currency sign and puts the minus ahead of it.
  EXPECT_EQ(Format("%n|%.1n", 1234567.891, 1234.56), "1234567.89|1234.6");
  EXPECT_EQ(Format(DisplayFormatSettings(), "%n", 1234567.891), "1.234.567,89");
  EXPECT_EQ(Format(DisplayFormatSettings(), "%m|%m|%.0m", money, -1234.5, 0.5), "R$ 1.234,56|-R$ 1.234,50|R$ 1");
  EXPECT_EQ(Format(DisplayFormatSettings(), "%f|%.4f", 1.5, money), "1,50|1234,5600");
  EXPECT_EQ(Format("%s|%5s|", "ção", "ção"), "ção|  ção|");  // widths count characters, not bytes
  // A date formats as its serial day number.
  EXPECT_EQ(Format("%.2f", EncodeDate(2024, 1, 1)), "45292.00");
}

// A type mismatch, too few arguments, an unknown letter or a trailing '%' all throw EConvertError,
// and the message quotes the directive.
TEST(FormatTest, MismatchedOrMissingArgumentsRaise) {
  EXPECT_THROW(Format("%s", 1), EConvertError);
  EXPECT_THROW(Format("%d", 1.5), EConvertError);
  EXPECT_THROW(Format("%d", "1"), EConvertError);
  EXPECT_THROW(Format("%f", 1), EConvertError);
  EXPECT_THROW(Format("%d %d", 1), EConvertError);
  EXPECT_THROW(Format("%q", 1), EConvertError);
  EXPECT_THROW(Format("50%"), EConvertError);
  try {
    Format("%s", 1);
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Format '%s' invalid or incompatible with argument");
  }
}

// FloatToStr keeps at most 15 significant digits, so 0.1 + 0.2 prints 0.3 and 1/3 prints fifteen
// 3s. Plain notation holds from 0.0001 up to just below 1E15, and values outside that range use
// the exponent form.
TEST(FormatTest, FloatToStrGivesTheShortestText) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{0, "0"},           {1.5, "1.5"},
                        {-2, "-2"},         {0.1, "0.1"},
                        {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
                        {1e15, "1E15"},     {123456789012345.0, "123456789012345"},
                        {0.0001, "0.0001"}, {0.00001, "1E-5"},
                        {1.5e-7, "1.5E-7"}, {-1e100, "-1E100"}};
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
  EXPECT_EQ(FloatToStr(1234.5, DisplayFormatSettings()), "1234,5");
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
}

// In a picture, 0 forces a digit, while # prints one only when needed, so "#.##" of zero is empty.
// A ',' anywhere turns grouping on, quoted text is copied as is, and ';' splits the positive,
// negative and zero sections. An empty negative section falls back to the positive one with a
// minus. The zero section is chosen after rounding, so 0.001 prints "zero".
TEST(FormatTest, PictureFormats) {
  struct Case {
    const char* picture;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {"#,##0.00", 1234567.891, "1,234,567.89"},  // ',' groups with the settings' separator ('.' below)
      {"#,##0.00", 0, "0.00"},
      {"#,##0.00", -5.5, "-5.50"},
      {"0.00", 0.125, "0.13"},
      {"0.##", 1.5, "1.5"},
      {"0.##", 2, "2"},
      {"#.##", 0, ""},
      {"000", 7, "007"},
      {"00000-000", 1234567, "01234-567"},
      {"0", 12345, "12345"},
      {"\"R$ \"0.00", 3, "R$ 3.00"},
      {"0.00;(0.00)", -3, "(3.00)"},
      {"0.00;(0.00);\"zero\"", 0.001, "zero"},
      {"0.00;;\"zero\"", -2, "-2.00"},
      {"#,##0", 999.5, "1,000"},
      {"0.0000", 2.675, "2.6750"},
  };
  // The SQL settings are given a ',' separator here so that the grouping pictures group.
  TFormatSettings grouped = SqlFormatSettings();
  grouped.ThousandSeparator = ',';
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.picture, c.value, grouped), c.text) << c.picture;
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, DisplayFormatSettings()), "1.234.567,89");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1234567.89");  // SQL settings do not group
  // INT64_MAX scaled gives all four decimals exactly, with no loss from conversion through a
  // double.
  EXPECT_EQ(FormatCurr("#,##0.0000", Currency::FromScaled(INT64_MAX), DisplayFormatSettings()),
            "922.337.203.685.477,5807");
}

// A picture reads the value at 15 significant digits first, then rounds half away from zero to its
// decimals: a value whose binary form lies just under the half still rounds up.
TEST(FormatTest, PicturesRoundTheFifteenDigitValue) {
  struct Case {
    const char* picture;
    double value;
    const char* text;
  };
  // Under the display settings ',' is the decimal separator, so the leading ',' of ",0.000" only
  // turns grouping on and the result reads 1,235.
  const Case cases[] = {
      {",0.000", 1.2345, "1,235"},  // binary 1.23449999…
      {"0.00", 2.675, "2,68"},      // binary 2.67499999…
      {"0.00", 1.005, "1,01"},      // binary 1.00499999…
      {"0.00", -2.675, "-2,68"},    // away from zero on both sides
      {"0", 2.5, "3"},              // no rounding to even
      {"0.00", 1.0049, "1,00"},     // truly below the half
      {"0.00", 0.125, "0,13"},      // exact halves as before
      {"#,##0.00", 1234567.885, "1.234.567,89"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.picture, c.value, DisplayFormatSettings()), c.text) << c.picture << " " << c.value;
}

TEST(FormatTest, CurrencyAndIntegerTexts) {
  // CurrToStr prints only the decimals it needs, up to four.
  EXPECT_EQ(CurrToStr(Currency::FromScaled(12345600)), "1234.56");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(-5)), "-0.0005");
  EXPECT_EQ(CurrToStr(Currency::FromScaled(12345600), DisplayFormatSettings()), "1234,56");
  EXPECT_EQ(CurrToStrF(Currency::FromScaled(-12345600), TFloatFormat::Currency, 2, DisplayFormatSettings()),
            "-R$ 1.234,56");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // StrToInt accepts leading spaces and a $ hex prefix but not trailing spaces. The Def forms
  // return the default for junk, empty text or a value outside 32 bits.
  EXPECT_EQ(StrToInt(" 42"), 42);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToIntDef("12a", -1), -1);
  EXPECT_EQ(StrToIntDef("2147483648", -1), -1);
  EXPECT_EQ(StrToIntDef("", -1), -1);
  EXPECT_THROW(StrToInt("4 "), EConvertError);
}

TEST(FormatTest, ReadsNumbersWithTheGivenSeparator) {
  // StrToFloat trims spaces on both sides, accepts an exponent and reads only the settings'
  // decimal separator, with no grouping.
  EXPECT_DOUBLE_EQ(StrToFloat(" 1234.5 "), 1234.5);
  EXPECT_DOUBLE_EQ(StrToFloat("-1.5E3"), -1500);
  EXPECT_DOUBLE_EQ(StrToFloat("1234,5", DisplayFormatSettings()), 1234.5);
  EXPECT_DOUBLE_EQ(StrToFloatDef("1.234,5", -1, DisplayFormatSettings()), -1);  // no grouping characters
  EXPECT_DOUBLE_EQ(StrToFloatDef("1,5", -1), -1);
  // Text that is empty, only a sign, a bare exponent, has two separators or a doubled sign is
  // rejected.
  for (const char* bad : {"", " ", "-", "1e", "abc", "1.2.3", "--1"}) {
    double out = 0;
    EXPECT_FALSE(TryStrToFloat(bad, out)) << bad;
  }
  EXPECT_THROW(StrToFloat("x"), EConvertError);
  EXPECT_EQ(StrToCurr("1234,5678", DisplayFormatSettings()).Scaled(), 12345678);
  // StrToCurr keeps four decimals, so 0.1 scales to 1000.
  EXPECT_EQ(StrToCurr("0.1").Scaled(), 1000);
  EXPECT_EQ(StrToCurrDef("x", Currency::FromInt(7)), Currency::FromInt(7));
}

TEST(FormatTest, DateTimePatterns) {
  const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  struct Case {
    const char* pattern;
    const char* text;
  };
  // '/' and ':' in a pattern take the settings' separators, quoted text is literal, and am/pm
  // switches to a 12-hour clock in the pattern's letter case. 'c' writes the date and then the
  // time.
  const Case cases[] = {
      {"dd.mm.yyyy", "05.03.2024"},
      {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"yyyymmdd", "20240305"},
      {"d/m/yy", "5.3.24"},  // '/' is the settings' date separator
      {"hh:mm", "14:07"},    // m right after h means minutes
      {"h:nn am/pm", "2:07 pm"},
      {"yyyy'-'mm'-'dd'T'hh':'nn", "2024-03-05T14:07"},
      {"dddd, mmmm", "Tuesday, March"},
      {"c", "05.03.2024 14:07:09"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, moment), c.text) << c.pattern;
  EXPECT_EQ(FormatDateTime("dddd, d 'de' mmmm", moment, DisplayFormatSettings()), "terça-feira, 5 de março");
  EXPECT_EQ(DateToStr(moment, DisplayFormatSettings()), "05/03/2024");
  EXPECT_EQ(TimeToStr(moment), "14:07:09");
  // At midnight DateTimeToStr leaves out the time.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "05.03.2024");
}

// StrToDate reads fields in the settings' order with their separator. A two-digit year falls
// within 50 years of the fixed today, and a missing year is taken from today.
TEST(FormatTest, ReadsDatesInTheSettingsOrder) {
  TClockOverride clock(std::make_shared<TFixedClock>(EncodeDate(2025, 6, 1)));
  EXPECT_EQ(StrToDate("05.03.2024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate("5/3/24", DisplayFormatSettings()), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDate("5/3/80", DisplayFormatSettings()), EncodeDate(1980, 3, 5));  // window of 50 years
  EXPECT_EQ(StrToDate("5/3", DisplayFormatSettings()), EncodeDate(2025, 3, 5));
  EXPECT_EQ(StrToDateTime("05.03.2024 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9));
  // Seconds and milliseconds are optional in the time part, and "PM" moves 2:07 to 14:07.
  EXPECT_EQ(StrToDateTime("05.03.2024 14:07:09.045"), EncodeDateTime(2024, 3, 5, 14, 7, 9, 45));
  EXPECT_EQ(StrToTime("2:07 PM"), EncodeTime(14, 7, 0));
  TDateTime out;
  // Rejected inputs: a day the month lacks, trailing text, empty text, a separator the settings do
  // not use, and a lone number. An hour of 25 throws.
  for (const char* bad : {"31.02.2024", "05.03.2024x", "", "05-03-2024", "5"})
    EXPECT_FALSE(TryStrToDate(bad, out)) << bad;
  EXPECT_THROW(StrToDateTime("05.03.2024 25:00"), EConvertError);
}

}  // namespace
