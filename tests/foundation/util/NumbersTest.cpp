#include "foundation/util/Numbers.h"

#include <gtest/gtest.h>

#include "foundation/util/ValueErrors.h"

namespace {

using namespace zyl;

TEST(NumbersTest, GuardedDivision) {
  struct Case {
    double numerator, denominator, fallback;
    int decimals;
    double result;
  };
  const Case cases[] = {
      {10, 3, 0, 2, 3.33},          {10, 0, 0, -1, 0},  {10, -2, 0, -1, 0},  // not above 0: the fallback
      {1, 8, 0, 2, 0.12},           {3, 8, 0, 2, 0.38}, {10, 4, 0, -1, 2.5},
      {10, 0, 1.23456, -1, 1.2346},  // the fallback is money: four decimals
      {10, 0, 1.23456, 2, 1.23},    {-7, 2, 0, 0, -4},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(Divide(c.numerator, c.denominator, c.fallback, c.decimals), c.result)
        << c.numerator << "/" << c.denominator;
  EXPECT_DOUBLE_EQ(CheckedDivide(10, 4), 2.5);
  EXPECT_DOUBLE_EQ(CheckedDivide(10, -2), 0);
  try {
    CheckedDivide(1, 0);
    FAIL();
  } catch (const EZeroDivide& e) {
    EXPECT_STREQ(e.what(), "Divisão Por Zero!");
  }
}

TEST(NumbersTest, RoundingToDecimalsTiesToEvenOnTheBinaryValue) {
  struct Case {
    int decimals;
    double value, result;
  };
  const Case cases[] = {
      {2, 2.675, 2.67},  // the double lies below the tie
      {2, 0.125, 0.12},
      {2, 0.375, 0.38},
      {2, -0.125, -0.12},
      {0, 2.5, 2},
      {0, 3.5, 4},
      {2, 1.005, 1.0},
      {3, 1.0005, 1.0},
      {2, 33.335, 33.34},
      {-1, 25, 20},
      {-2, 150, 200},
      {2, 1234567.891, 1234567.89},
      {4, 0.00005, 0.0001},
      {2, 0, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundToDecimals(c.decimals, c.value), c.result) << c.value;
}

TEST(NumbersTest, AbntRoundingLooksAtTheDecimalDigits) {
  struct Case {
    double value;
    int decimals;
    double result;
  };
  const Case cases[] = {
      {2.675, 2, 2.68}, {2.665, 2, 2.66},     {2.6651, 2, 2.67}, {2.66500001, 2, 2.66},  // within the tolerance
      {2.674, 2, 2.67}, {-2.675, 2, -2.68},   {1.005, 2, 1.0},   {0.125, 2, 0.12},
      {10.0, 2, 10.0},  {1.23456, 4, 1.2346}, {12.5, 0, 12},     {13.5, 0, 14},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundABNT(c.value, c.decimals), c.result) << c.value;
}

TEST(NumbersTest, TruncationUsesTheWholeNumber) {
  struct Case {
    int decimals;
    double value, result;
  };
  const Case cases[] = {
      {2, 1.239, 1.23},
      {2, 12345678.987, 12345678.98},
      {2, 0.29, 0.29},
      {0, 7.9, 7},
      {2, -1.239, -1.23},
      {2, 5, 5},
      {9, 1.5e-7, 0.00000015},
      {6, 1.5e-7, 0},
      {3, 123456789012.3456, 123456789012.346},  // the text has 15 significant digits
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TruncateToDecimals(c.decimals, c.value), c.result) << c.value;
}

TEST(NumbersTest, ApportionmentAddsUpToTheTotal) {
  struct Case {
    std::vector<double> weights;
    int decimals;
    double total;
    std::vector<double> shares;
  };
  const Case cases[] = {
      {{1, 1, 1}, 2, 100, {33.33, 33.33, 33.34}},
      {{1, 2, 3}, 2, 10, {1.67, 3.33, 5.0}},
      {{5}, 2, 9.99, {9.99}},
      {{1, 0, 3}, 2, 1, {0.25, 0.0, 0.75}},
      {{2, 1}, 0, 10, {7, 3}},
      {{}, 2, 10, {}},
  };
  for (const auto& c : cases) {
    std::vector<double> shares = Apportion(c.weights, c.decimals, c.total);
    ASSERT_EQ(shares.size(), c.shares.size());
    for (size_t i = 0; i < shares.size(); ++i) EXPECT_DOUBLE_EQ(shares[i], c.shares[i]) << i;
  }
  EXPECT_THROW(Apportion({0, 0}, 2, 100), EZeroDivide);
  EXPECT_THROW(Apportion({1, -1}, 2, 100), EZeroDivide);
}

TEST(NumbersTest, Percentages) {
  EXPECT_DOUBLE_EQ(TPorcentagem::Margem(10, 7), 30);
  EXPECT_DOUBLE_EQ(TPorcentagem::Margem(0, 7), 0);
  EXPECT_DOUBLE_EQ(TPorcentagem::Margem(10, 0), 0);
  EXPECT_DOUBLE_EQ(TPorcentagem::Variacao(0, 5), 0);
  EXPECT_DOUBLE_EQ(TPorcentagem::Variacao(4, 5), 25);
  EXPECT_DOUBLE_EQ(TPorcentagem::Variacao(-4, -5), 25);
  EXPECT_DOUBLE_EQ(TPorcentagem::Aplicar(200, 15), 30);
  EXPECT_DOUBLE_EQ(TPorcentagem::Percentual(1, 8), 12.5);
  EXPECT_DOUBLE_EQ(TPorcentagem::Percentual(1, 0), 0);
  EXPECT_DOUBLE_EQ(TPorcentagem::Percentual(1, -8), 0);
}

TEST(NumbersTest, SmallHelpers) {
  EXPECT_EQ(StrToIntArray(" 1, 2 ,3", ','), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(StrToIntArray("", ',').empty());
  EXPECT_THROW(StrToIntArray("1,x", ','), EConvertError);
  EXPECT_THROW(StrToIntArray("1,2,", ','), EConvertError);  // the final empty item is no number

  EXPECT_EQ(VarToIntDef(Variant(), 7), 7);
  EXPECT_EQ(VarToIntDef(Variant::Null(), 7), 7);
  EXPECT_EQ(VarToIntDef(Variant(""), 7), 7);
  EXPECT_EQ(VarToIntDef(Variant("x"), 7), 7);
  EXPECT_EQ(VarToIntDef(Variant("12"), 7), 12);
  EXPECT_EQ(VarToIntDef(Variant(2.5), 7), 2);
  EXPECT_EQ(VarToInt64Def(Variant(1e300), -1), -1);
  EXPECT_EQ(VarToInt64Def(Variant(12.6), -1), 13);
  EXPECT_EQ(VarToInt64Def(Variant("9007199254740993"), -1), 9007199254740993);
  EXPECT_TRUE(VarIsInteger(Variant(int64_t{1})));
  EXPECT_FALSE(VarIsInteger(Variant(1.0)));
  EXPECT_TRUE(VarIsFloat(Variant(Currency())));
  EXPECT_FALSE(VarIsFloat(Variant("1.5")));

  EXPECT_TRUE(InRange(5, 1, 5));
  EXPECT_FALSE(InRange(5.01, 1.0, 5.0));
  EXPECT_EQ(IndexOfInt({4, 5, 4}, 4), 0);
  EXPECT_EQ(IndexOfInt({4, 5}, 6), -1);
  EXPECT_TRUE(ContainsInt({4, 5}, 5));
  EXPECT_EQ(ConcatInts({1, 2}, {2, 3}), (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(DistinctInts({3, 1, 3, 2, 1}), (std::vector<int>{3, 1, 2}));

  EXPECT_DOUBLE_EQ(LenientStrToFloat("1.234,56"), 1234.56);
  EXPECT_DOUBLE_EQ(LenientStrToFloat("R$ 1.234,56"), 0);  // the currency text is not a number
  EXPECT_DOUBLE_EQ(LenientStrToFloat("12,,5"), 12.5);
  EXPECT_DOUBLE_EQ(LenientStrToFloat("12,5,0 kg"), 12.5);
  EXPECT_DOUBLE_EQ(LenientStrToFloat("-3,75"), -3.75);
  EXPECT_DOUBLE_EQ(LenientStrToFloat("1,234.5", SqlFormatSettings()), 0);  // ',' is no SQL separator
  EXPECT_DOUBLE_EQ(LenientStrToFloat(""), 0);

  EXPECT_NE(Random64(), Random64());
  EXPECT_EQ(MakeIntRange(2, 2).Last, 2);
  try {
    MakeIntRange(3, 2);
    FAIL();
  } catch (const EInvalidRange& e) {
    EXPECT_STREQ(e.what(), "O número inicial do intervalo dever ser igual ou menor que o número final");
  }
}

}  // namespace
