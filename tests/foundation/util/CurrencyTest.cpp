#include "foundation/util/Currency.h"

#include <gtest/gtest.h>

#include "foundation/util/Rounding.h"
#include "foundation/util/ValueErrors.h"

namespace {

using zyl::Currency;

TEST(CurrencyTest, FromDoubleRoundsHalfToEvenAtTheFourthDecimal) {
  struct Case {
    double value;
    int64_t scaled;
  };
  const Case cases[] = {
      // exact binary ties go to the even neighbour
      {0.03125, 312},
      {0.09375, 938},
      {-0.03125, -312},
      // decimal "ties" are not ties in binary: the product in extended precision decides, as it did
      {0.00005, 1},
      {0.00015, 1},
      {1.5, 15000},
      {-1234.5678, -12345678},
      {0.1 + 0.2, 3000},
  };
  for (const auto& c : cases) EXPECT_EQ(Currency::FromDouble(c.value).Scaled(), c.scaled) << c.value;
}

TEST(CurrencyTest, TenThousandAdditionsOfOneCentDoNotDrift) {
  Currency total;
  const Currency cent = Currency::FromDouble(0.01);
  for (int i = 0; i < 10000; ++i) total += cent;
  EXPECT_EQ(total, Currency::FromInt(100));
  EXPECT_EQ(total.ToSqlText(), "100");
}

TEST(CurrencyTest, ProductsAndQuotientsRoundHalfToEven) {
  const Currency price = Currency::FromScaled(12345);                                    // 1.2345
  EXPECT_EQ((price * Currency::FromScaled(5000)).Scaled(), 6172);                        // 0.61725 -> 0.6172
  EXPECT_EQ((Currency::FromScaled(12355) * Currency::FromScaled(5000)).Scaled(), 6178);  // 0.61775 -> 0.6178
  EXPECT_EQ((Currency::FromInt(10) / 3).Scaled(), 33333);
  EXPECT_EQ((Currency::FromInt(20) / Currency::FromInt(3)).Scaled(), 66667);
  EXPECT_EQ((Currency::FromScaled(1) / 2).Scaled(), 0);  // 0.00005 -> 0
  EXPECT_EQ((Currency::FromScaled(3) / 2).Scaled(), 2);  // 0.00015 -> 0.0002
  EXPECT_EQ((Currency::FromScaled(-3) / 2).Scaled(), -2);
  EXPECT_EQ((Currency::FromInt(3) * 2.5).Scaled(), 75000);
  EXPECT_EQ((price * 3).Scaled(), 37035);
  EXPECT_EQ((-price).Scaled(), -12345);
  EXPECT_LT(-price, price);
}

TEST(CurrencyTest, MulDivIsExactAndTiesToEvenAtTheDecimalsAsked) {
  struct Case {
    const char* what;
    double value, numerator, denominator;
    int decimals;
    int64_t scaled;
  };
  const Case cases[] = {
      // As doubles 0.05 x 0.5 lies above the half cent and 0.15 x 0.5 below it; both are ties.
      {"half of 0.05", 0.05, 1, 2, 2, 200},
      {"half of 0.15", 0.15, 1, 2, 2, 800},
      {"half of 0.25", 0.25, 1, 2, 2, 1200},
      {"a quarter of 0.10", 0.10, 25, 100, 2, 200},
      {"a third of 10.00", 10, 1, 3, 2, 33300},
      {"two thirds of 10.00", 10, 2, 3, 2, 66700},
      {"just past the half cent", 0.0501, 1, 2, 2, 300},
      {"a negative tie", -0.05, 1, 2, 2, -200},
      {"a negative denominator", 0.05, 1, -2, 2, -200},
      {"whole units", 5, 1, 2, 0, 20000},
      {"four decimals", 0.0005, 1, 2, 4, 2},
      {"decimals above four are four", 0.0005, 1, 2, 9, 2},
      {"a product beyond 64 bits", 900000000, 900000000, 1000000000, 2, 8100000000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zyl::MulDiv(Currency::FromDouble(c.value), Currency::FromDouble(c.numerator),
                          Currency::FromDouble(c.denominator), c.decimals)
                  .Scaled(),
              c.scaled);
  }
  EXPECT_THROW(zyl::MulDiv(Currency::FromInt(1), Currency::FromInt(1), Currency()), zyl::EZeroDivide);
  EXPECT_THROW(zyl::MulDiv(Currency::FromInt(INT64_MAX / 100000), Currency::FromInt(20), Currency::FromInt(1)),
               zyl::EOverflow);
}

TEST(CurrencyTest, FailuresRaise) {
  EXPECT_THROW(Currency::FromInt(1) / 0, zyl::EZeroDivide);
  EXPECT_THROW(Currency::FromInt(1) / Currency(), zyl::EZeroDivide);
  EXPECT_THROW(Currency::FromDouble(1e300), zyl::EOverflow);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), zyl::EOverflow);
  EXPECT_THROW(Currency::FromScaled(INT64_MAX) + Currency::FromScaled(1), zyl::EOverflow);
  EXPECT_THROW(Currency::FromInt(INT64_MAX / 1000), zyl::EOverflow);
}

TEST(CurrencyTest, SqlTextRoundTrips) {
  struct Case {
    int64_t scaled;
    const char* text;
  };
  const Case cases[] = {{0, "0"},
                        {12345600, "1234.56"},
                        {-5000, "-0.5"},
                        {1, "0.0001"},
                        {INT64_MIN, "-922337203685477.5808"},
                        {INT64_MAX, "922337203685477.5807"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Currency::FromScaled(c.scaled).ToSqlText(), c.text);
    Currency parsed;
    ASSERT_TRUE(Currency::TryParse(c.text, parsed)) << c.text;
    EXPECT_EQ(parsed.Scaled(), c.scaled);
  }
}

TEST(CurrencyTest, ParsingIsExactAndRejectsJunk) {
  Currency value;
  ASSERT_TRUE(Currency::TryParse(" 12.34565 ", value));
  EXPECT_EQ(value.Scaled(), 123456);  // tie to even
  ASSERT_TRUE(Currency::TryParse("12.345650001", value));
  EXPECT_EQ(value.Scaled(), 123457);
  ASSERT_TRUE(Currency::TryParse("1,5", value, ','));
  EXPECT_EQ(value.Scaled(), 15000);
  for (const char* bad : {"", "-", "1.2.3", "1,5", "abc", "1e3", "99999999999999999"})
    EXPECT_FALSE(Currency::TryParse(bad, value)) << bad;
}

}  // namespace
