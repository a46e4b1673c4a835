/*
 * Checks the date helpers: Easter and the national holiday calendar, the next business day,
 * lenient and mask-based reading, ISO 8601 text, SQL and display literals, and month-year values.
 * The fixture installs a fixed clock, so readers that fill a missing part from today always see 15
 * June 2025, and the results do not depend on when the tests run. Each table-driven test loops
 * over its cases and streams the input into the failure message, so a broken row names itself.
 */
#include "foundation/util/Dates.h"

#include <gtest/gtest.h>

#include "foundation/util/Clock.h"
#include "foundation/util/ValueErrors.h"

namespace {

using namespace zyl;

// The override is a fixture member, so it is in place for the whole of every test body and each
// test starts from the same today.
class DatesTest : public ::testing::Test {
protected:
  // Sunday 15 June 2025, mid-afternoon: the "today" of the lenient readers.
  TClockOverride clock_{std::make_shared<TFixedClock>(EncodeDateTime(2025, 6, 15, 15, 30, 0))};
};

TEST_F(DatesTest, EasterAndTheHolidaysOf2024To2026) {
  EXPECT_EQ(EasterSunday(2024), EncodeDate(2024, 3, 31));
  EXPECT_EQ(EasterSunday(2025), EncodeDate(2025, 4, 20));
  EXPECT_EQ(EasterSunday(2026), EncodeDate(2026, 4, 5));
  EXPECT_EQ(EasterSunday(2019), EncodeDate(2019, 4, 21));  // the day after would be Tiradentes
  struct Case {
    int year, month, day;
    const char* name;  // nullptr: no holiday
  };
  // Movable dates are offsets from that year's Easter. For 2025 (Easter 20 April), Good Friday is
  // 2 days before (18 April), Carnival Tuesday is 47 days before (4 March), Ash Wednesday is 46
  // days before (5 March), and Corpus Christi is 60 days after (19 June).
  const Case cases[] = {
      {2024, 2, 13, "Carnaval (Terça-Feira)"},
      {2024, 2, 14, "Quarta-Feira de Cinzas"},
      {2024, 3, 29, "Sexta-feira Santa"},
      {2024, 5, 30, "Corpus Christi"},
      {2024, 4, 3, nullptr},  // Good Friday moves with Easter: 3 April is no fixed holiday
      {2024, 2, 12, nullptr},
      {2025, 3, 4, "Carnaval (Terça-Feira)"},
      {2025, 3, 5, "Quarta-Feira de Cinzas"},
      {2025, 4, 18, "Sexta-feira Santa"},
      {2025, 4, 20, nullptr},  // Easter Sunday itself
      {2025, 6, 19, "Corpus Christi"},
      {2026, 2, 17, "Carnaval (Terça-Feira)"},
      {2026, 2, 18, "Quarta-Feira de Cinzas"},
      {2026, 4, 3, "Sexta-feira Santa"},
      {2026, 6, 4, "Corpus Christi"},
      {2024, 1, 1, "Confraternização Universal"},
      {2025, 4, 21, "Tiradentes"},
      {2026, 5, 1, "Dia Mundial do Trabalho"},
      {2024, 9, 7, "Independência do Brasil"},
      {2025, 10, 12, "Nossa Senhora Aparecida"},
      {2026, 11, 2, "Finados"},
      {2024, 11, 15, "Proclamação da República"},
      {2025, 11, 20, "Consciência Negra"},
      {2026, 12, 25, "Natal"},
      {2026, 12, 24, nullptr},
  };
  for (const auto& c : cases) {
    std::string name;
    const TDateTime evening = EncodeDateTime(c.year, c.month, c.day, 21, 0, 0);  // the whole day counts
    // The boolean result is checked for every row, but the name only for holidays, so a nullptr
    // row only asserts that IsHoliday returns false.
    EXPECT_EQ(IsHoliday(evening, &name), c.name != nullptr) << c.year << "-" << c.month << "-" << c.day;
    if (c.name) {
      EXPECT_EQ(name, c.name);
    }
  }
  // A movable date on a fixed one is named by the movable one.
  std::string name;
  ASSERT_TRUE(IsHoliday(EncodeDate(2079, 4, 21), &name));  // Easter 2079 is 23 April
  // Easter on 23 April puts Good Friday on 21 April, which is Tiradentes' fixed date, so the
  // expected name shows that the movable holiday is the one reported.
  EXPECT_EQ(name, "Sexta-feira Santa");
}

// NextBusinessDay keeps a business day as it is and otherwise steps forward until neither a
// weekend nor a holiday applies. The result drops the time: the Friday 18:00 case returns midnight
// of that same Friday.
TEST_F(DatesTest, NextBusinessDaySkipsHolidaysAndWeekendsUntilNoneApplies) {
  struct Case {
    TDateTime from, to;
  };
  // Worked chain from Good Friday 18 April 2025: the 19th and 20th are the weekend and the 21st is
  // Tiradentes, so the 22nd is the first day to which neither applies.
  const Case cases[] = {
      {EncodeDate(2024, 2, 13), EncodeDate(2024, 2, 15)},                // Carnival Tuesday
      {EncodeDate(2024, 9, 7), EncodeDate(2024, 9, 9)},                  // Saturday and a holiday
      {EncodeDateTime(2024, 9, 13, 18, 0, 0), EncodeDate(2024, 9, 13)},  // an ordinary Friday
      {EncodeDate(2025, 4, 18), EncodeDate(2025, 4, 22)},                // Good Friday, weekend, Tiradentes
      {EncodeDate(2025, 4, 19), EncodeDate(2025, 4, 22)},
      {EncodeDate(2025, 11, 2), EncodeDate(2025, 11, 3)},    // Finados on a Sunday
      {EncodeDate(2026, 12, 25), EncodeDate(2026, 12, 28)},  // Christmas on a Friday
      {EncodeDate(2025, 3, 3), EncodeDate(2025, 3, 3)},      // Carnival Monday is no holiday
  };
  for (const auto& c : cases) EXPECT_EQ(NextBusinessDay(c.from), c.to) << DisplayDate(c.from);
}

// LenientStrToDate reads the digits, fills a missing day, month or year from the fixed today, and
// pulls a day that is too large back to the month's last day. A zero day or month gives today
// instead.
TEST_F(DatesTest, LenientReadingFillsWhatIsMissing) {
  struct Case {
    const char* text;
    TDateTime date;
  };
  // Worked cases: a two-digit year 85 gives 1985 but 24 gives 2024. The year 150 rises to 1900 and
  // 2250 falls to 2199. In 151399 the month 13 becomes 12. In 29021900 the day falls back to 28
  // because 1900 has no 29 February.
  const Case cases[] = {
      {"31/02/2023", EncodeDate(2023, 2, 28)}, {"0101", EncodeDate(2025, 1, 1)},
      {"010124", EncodeDate(2024, 1, 1)},      {"01.01.85", EncodeDate(1985, 1, 1)},
      {"", EncodeDate(2025, 6, 15)},           {"00/05/2020", EncodeDate(2025, 6, 15)},
      {"7", EncodeDate(2025, 6, 7)},           {"151399", EncodeDate(1999, 12, 15)},
      {"31/12/150", EncodeDate(1900, 12, 31)}, {"01012250", EncodeDate(2199, 1, 1)},
      {"29021900", EncodeDate(1900, 2, 28)},   {"dia 5 do 3", EncodeDate(2025, 6, 30)}  // "53": day 53 of this month,
  };
  for (const auto& c : cases) EXPECT_EQ(LenientStrToDate(c.text), c.date) << c.text;
}

// StrToDateByMask takes the fields at the mask's positions in either letter case and ignores input
// past the mask's length. Input shorter than the mask returns the given default if there is one
// and otherwise throws EConvertError quoting both texts. Non-digit fields and a month of 13 also
// throw.
TEST_F(DatesTest, MaskReading) {
  EXPECT_EQ(StrToDateByMask("ddmmyyyy", "05032024"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateByMask("YYYY-MM-DD HH:NN:SS", "2024-03-05 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(StrToDateByMask("dd/mm/yyyy", "05/03/2024 trailing"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(StrToDateByMask("ddmmyyyy", "0503", EncodeDate(2000, 1, 1)), EncodeDate(2000, 1, 1));
  try {
    StrToDateByMask("ddmmyyyy", "0503");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Format \"ddmmyyyy\" is different from input Date \"0503\"");
  }
  EXPECT_THROW(StrToDateByMask("dd/mm/yyyy", "aa/03/2024"), EConvertError);
  EXPECT_THROW(StrToDateByMask("dd/mm/yyyy", "05/13/2024"), EConvertError);
}

// With true as the second argument the text ends in Z. Otherwise the third argument is a bias in
// minutes, written with the opposite sign: 180 gives -03:00, -330 gives +05:30, and 0 gives Z.
// With no bias, the local bias of that moment is used.
TEST_F(DatesTest, Iso8601) {
  const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  EXPECT_EQ(DateTimeToIso8601(moment, true), "2024-03-05T14:07:09.045Z");
  EXPECT_EQ(DateTimeToIso8601(moment, false, 180), "2024-03-05T14:07:09.045-03:00");
  EXPECT_EQ(DateTimeToIso8601(moment, false, -330), "2024-03-05T14:07:09.045+05:30");
  EXPECT_EQ(DateTimeToIso8601(moment, false, 0), "2024-03-05T14:07:09.045Z");
  EXPECT_EQ(DateTimeToIso8601(moment, false), DateTimeToIso8601(moment, false, LocalTimeZoneBias(moment)));
  // Reading keeps the written clock digits, drops the fraction and does not shift by the offset.
  // Empty text gives a default TDateTime, while a date with no time part or with a non-digit
  // throws.
  EXPECT_EQ(Iso8601ToDateTime("2024-03-05T14:07:09.123-03:00"), EncodeDateTime(2024, 3, 5, 14, 7, 9));
  EXPECT_EQ(Iso8601ToDateTime(""), TDateTime());
  EXPECT_THROW(Iso8601ToDateTime("2024-03-05"), EConvertError);
  EXPECT_THROW(Iso8601ToDateTime("2024-0x-05T14:07:09"), EConvertError);
}

TEST_F(DatesTest, LiteralsAndMonthNames) {
  // SqlDate drops the time and quotes the date as day.month.year. A serial as large as 1e9 gives
  // the quoted word Null instead.
  EXPECT_EQ(SqlDate(EncodeDateTime(2024, 3, 5, 14, 0, 0)), "'05.03.2024'");
  EXPECT_EQ(SqlDate(TDateTime(1e9)), "'Null'");
  EXPECT_EQ(DisplayDate(EncodeDate(2024, 3, 5)), "05/03/2024");
  EXPECT_EQ(DisplayDate(TDateTime(std::numeric_limits<double>::quiet_NaN())), "");
  // MonthName uses Portuguese names by default and English names under the SQL settings. AddMonths
  // pulls 31 January forward to 29 February in the leap year 2024.
  EXPECT_EQ(MonthName(3), "Março");
  EXPECT_EQ(MonthName(12, SqlFormatSettings()), "December");
  EXPECT_EQ(AddMonths(1, EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(DaysInMonth(2, 2024), 29);
}

TEST_F(DatesTest, MonthYearValues) {
  // Text reads as month/year. Year digits past four are dropped (202599 gives 2025), and a missing
  // year comes from the fixed today.
  EXPECT_EQ(MonthYearFromText("3/2025"), (TMonthYear{2025, 3}));
  EXPECT_EQ(MonthYearFromText("11/202599"), (TMonthYear{2025, 11}));
  EXPECT_EQ(MonthYearFromText("07"), (TMonthYear{2025, 7}));
  // A month that does not parse gives month 0, which IsEmpty reports and MonthYearToText writes as
  // empty text.
  EXPECT_EQ(MonthYearFromText("ab/2025"), (TMonthYear{2025, 0}));
  EXPECT_TRUE(MonthYearFromText("ab/2025").IsEmpty());
  EXPECT_EQ(MonthYearToText(TMonthYear{2025, 3}), "03/2025");
  EXPECT_EQ(MonthYearToText(TMonthYear{2025, 0}), "");
  EXPECT_EQ(MonthYearOf(EncodeDate(2024, 12, 31)), (TMonthYear{2024, 12}));
  EXPECT_EQ(FirstDayOf(TMonthYear{2025, 3}), EncodeDate(2025, 3, 1));
  // A two-digit year 25 is read as 2025.
  EXPECT_EQ(FirstDayOf(TMonthYear{25, 3}), EncodeDate(2025, 3, 1));
  // Months carry into the year both ways: November 2025 plus 3 is February 2026, and January 2025
  // minus 13 is December 2023. A value with year 0 comes back unchanged.
  EXPECT_EQ(AddMonths(TMonthYear{2025, 11}, 3), (TMonthYear{2026, 2}));
  EXPECT_EQ(AddMonths(TMonthYear{2025, 1}, -13), (TMonthYear{2023, 12}));
  EXPECT_EQ(AddMonths(TMonthYear{0, 5}, 3), (TMonthYear{0, 5}));
}

}  // namespace
