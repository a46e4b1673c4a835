/*
 * Checks the numeric helpers: guarded division, rounding by dividing by the binary power of ten,
 * ABNT rounding on decimal digits, truncation, apportionment that adds up to the total,
 * percentages and small conversions. DecimalExato is a reference that works on the exact decimal
 * expansion of doubles. It computes the expected cents for every x.xx5 tie from 0.005 to 1000.005,
 * so rounding is compared with exact arithmetic rather than with more floating-point code.
 */
#include "foundation/util/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/util/ValueErrors.h"

namespace {

using namespace zyl;

TEST(NumbersTest, GuardedDivision) {
  struct Case {
    double numerator, denominator, fallback;
    int decimals;
    double result;
  };
  // -7/2 with 0 decimals gives -4, because the tie -3.5 goes to the even neighbour. A denominator
  // of 0 or below gives the fallback.
  const Case cases[] = {
      {10, 3, 0, 2, 3.33},
      {10, 0, 0, -1, 0},
      {10, -2, 0, -1, 0},  // not above 0: the fallback
      {1, 8, 0, 2, 0.12},
      {3, 8, 0, 2, 0.37},  // 0.375 / 0.01 lies below 37.5: 0.01 is a little above a hundredth
      {10, 4, 0, -1, 2.5},
      {10, 0, 1.23456, -1, 1.2346},  // the fallback is money: four decimals
      {10, 0, 1.23456, 2, 1.23},
      {-7, 2, 0, 0, -4},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(Divide(c.numerator, c.denominator, c.fallback, c.decimals), c.result)
        << c.numerator << "/" << c.denominator;
  // CheckedDivide also gives 0 for a negative denominator, but a zero denominator throws
  // EZeroDivide.
  EXPECT_DOUBLE_EQ(CheckedDivide(10, 4), 2.5);
  EXPECT_DOUBLE_EQ(CheckedDivide(10, -2), 0);
  try {
    CheckedDivide(1, 0);
    FAIL();
  } catch (const EZeroDivide& e) {
    EXPECT_STREQ(e.what(), "Divisão Por Zero!");
  }
}

TEST(NumbersTest, RoundingToDecimalsDividesByTheBinaryPowerOfTen) {
  struct Case {
    int decimals;
    double value, result;
  };
  // Ties go to the even neighbour (2.5 to 2, 3.5 to 4), but only after dividing by the double
  // nearest 10^-decimals. So a value stored just below its tie, such as 2.675, becomes 2.67.
  // Negative decimals round to tens or hundreds (25 to 20, 150 to 200).
  const Case cases[] = {
      {2, 2.675, 2.67},
      {2, 0.125, 0.12},
      {2, 0.375, 0.37},  // an exact binary tie, but 0.01 lies above a hundredth: the quotient is below 37.5
      {2, -0.125, -0.12},
      {2, 0.015, 0.01},
      {2, 1.005, 1.0},
      {2, 10.005, 10.01},
      {2, 33.335, 33.34},
      {2, 100.125, 100.12},
      {2, 12345.675, 12345.67},
      {2, 1234567.125, 1234567.12},
      {2, 98765432.105, 98765432.11},
      {0, 2.5, 2},
      {0, 3.5, 4},
      {0, -2.5, -2},
      {1, 0.25, 0.2},
      {1, 0.35, 0.3},
      {3, 1.0005, 1.0},
      {3, 2.0625, 2.062},
      {4, 0.00005, 0},
      {4, 1.00005, 1.0001},
      {-1, 25, 20},
      {-1, 35, 40},
      {-2, 150, 200},
      {2, 0, 0},
      {2, 1234567.891, 1234567.89},
  };
  // The nearest double to the rounded decimal, exactly.
  for (const auto& c : cases) EXPECT_EQ(RoundToDecimals(c.decimals, c.value), c.result) << c.value;
}

// Exact non-negative decimals as big integers of 10^-80 units, base 10^9, least significant limb first.
class DecimalExato {
public:
  // Dropping the point turns the value into a whole count of 10^-80 units. Eighty places hold
  // every bit of the values used here: the finest is 0.005, whose lowest bit is 2^-60.
  explicit DecimalExato(double valor) {
    char texto[160];
    std::snprintf(texto, sizeof texto, "%.80f", valor);  // glibc writes the exact expansion
    std::string digitos;
    for (const char* p = texto; *p; ++p)
      if (*p != '.') digitos += *p;
    // Cuts the digits into nine-digit chunks from the right, least significant first, to match
    // base 10^9. The last chunk may be shorter.
    for (size_t fim = digitos.size(); fim > 0; fim = fim >= 9 ? fim - 9 : 0) {
      const size_t inicio = fim >= 9 ? fim - 9 : 0;
      limbs_.push_back(static_cast<uint32_t>(std::stoul(digitos.substr(inicio, fim - inicio))));
    }
    // Removes high zero limbs, such as the one from the "0" before the point, so that Comparar can
    // order numbers by limb count first.
    Normalizar();
  }
  // Each limb (below 10^9) times a 64-bit factor plus the carry stays below 2^128. The 128-bit
  // product therefore cannot overflow, and its quotient by the base carries into the next limb.
  DecimalExato Vezes(uint64_t fator) const {
    DecimalExato resultado = *this;
    uint64_t vaiUm = 0;
    for (uint32_t& limb : resultado.limbs_) {
      const unsigned __int128 produto = static_cast<unsigned __int128>(limb) * fator + vaiUm;
      limb = static_cast<uint32_t>(produto % kBase);
      vaiUm = static_cast<uint64_t>(produto / kBase);
    }
    while (vaiUm > 0) {
      resultado.limbs_.push_back(static_cast<uint32_t>(vaiUm % kBase));
      vaiUm /= kBase;
    }
    resultado.Normalizar();
    return resultado;
  }
  // Correct only because Normalizar strips high zero limbs. A longer number is then the larger
  // one; otherwise limbs compare from the most significant down.
  friend int Comparar(const DecimalExato& a, const DecimalExato& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }

private:
  static constexpr uint64_t kBase = 1000000000;
  void Normalizar() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

// Cents of x / 0.01 by the rule, from the exact decimal values of the two doubles.
int64_t CentavosDeReferencia(double x) {
  const DecimalExato valor(x);
  const DecimalExato divisor(0.01);
  // The floating-point quotient is only a first guess. The two loops move it with exact products
  // until divisor·c ≤ value < divisor·(c+1).
  int64_t centavos = static_cast<int64_t>(std::floor(x / 0.01));
  while (Comparar(divisor.Vezes(static_cast<uint64_t>(centavos + 1)), valor) <= 0) ++centavos;
  while (centavos > 0 && Comparar(divisor.Vezes(static_cast<uint64_t>(centavos)), valor) > 0) --centavos;
  // Compares 2·value with (2c+1)·divisor, which places value against the midpoint c + ½ without
  // fractions. Above the midpoint it rounds up; at an exact tie it keeps the even count.
  const int lado = Comparar(valor.Vezes(2), divisor.Vezes(static_cast<uint64_t>(2 * centavos + 1)));
  return lado > 0 || (lado == 0 && centavos % 2 != 0) ? centavos + 1 : centavos;
}

TEST(NumbersTest, RoundingToDecimalsOfEveryTieUpToAThousandMatchesTheDecimalReference) {
  int diferentes = 0;
  // Each value is built as text and parsed, so it is the double nearest to the decimal with a 5 in
  // the thousandths.
  for (int64_t milesimos = 5; milesimos <= 1000005; milesimos += 10) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%lld.%03lld", static_cast<long long>(milesimos / 1000),
                  static_cast<long long>(milesimos % 1000));
    const double valor = std::strtod(texto, nullptr);
    const double esperado = static_cast<double>(CentavosDeReferencia(valor)) / 100;
    // Only the first ten mismatches are reported, but all of them are counted.
    if (RoundToDecimals(2, valor) != esperado && ++diferentes <= 10)
      ADD_FAILURE() << texto << ": " << RoundToDecimals(2, valor) << " in place of " << esperado;
  }
  EXPECT_EQ(diferentes, 0);
}

TEST(NumbersTest, AbntRoundingLooksAtTheDecimalDigits) {
  struct Case {
    double value;
    int decimals;
    double result;
  };
  // ABNT rounding reads the decimal digits. A lone 5 goes to the even neighbour (2.665 to 2.66,
  // 2.675 to 2.68), and any further digit after the 5 rounds up (2.6651 to 2.67).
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
  // Truncation cuts toward zero on both signs: 1.239 becomes 1.23 and -1.239 becomes -1.23.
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
  // Each share is rounded, and the rounding remainder lands on the last share, so 100 over three
  // equal weights gives 33.33, 33.33, 33.34. A zero weight gets 0, and weights that sum to zero
  // throw EZeroDivide.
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
  // Margem(10, 7) gives 30 and Variacao(4, 5) gives 25. A zero in either Margem argument, a zero
  // Variacao base, or a Percentual total that is not positive gives 0.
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
  // Items are trimmed of spaces, and any item that is not an integer throws EConvertError.
  EXPECT_THROW(StrToIntArray("1,x", ','), EConvertError);
  EXPECT_THROW(StrToIntArray("1,2,", ','), EConvertError);  // the final empty item is no number

  EXPECT_EQ(VarToIntDef(Variant(), 7), 7);
  EXPECT_EQ(VarToIntDef(Variant::Null(), 7), 7);
  EXPECT_EQ(VarToIntDef(Variant(""), 7), 7);
  EXPECT_EQ(VarToIntDef(Variant("x"), 7), 7);
  EXPECT_EQ(VarToIntDef(Variant("12"), 7), 12);
  // VarToIntDef cuts 2.5 to 2, while VarToInt64Def rounds 12.6 to 13 and gives the default for a
  // double outside the int64 range.
  EXPECT_EQ(VarToIntDef(Variant(2.5), 7), 2);
  EXPECT_EQ(VarToInt64Def(Variant(1e300), -1), -1);
  EXPECT_EQ(VarToInt64Def(Variant(12.6), -1), 13);
  // Read from text, 2^53 + 1 keeps its last digit.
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

  // By default '.' groups thousands and ',' marks decimals. Text that starts with something else,
  // such as "R$", and empty text both give 0.
  EXPECT_DOUBLE_EQ(LenientStrToFloat("1.234,56"), 1234.56);
  EXPECT_DOUBLE_EQ(LenientStrToFloat("R$ 1.234,56"), 0);  // the currency text is not a number
  EXPECT_DOUBLE_EQ(LenientStrToFloat("12,,5"), 12.5);
  EXPECT_DOUBLE_EQ(LenientStrToFloat("12,5,0 kg"), 12.5);
  EXPECT_DOUBLE_EQ(LenientStrToFloat("-3,75"), -3.75);
  EXPECT_DOUBLE_EQ(LenientStrToFloat("1,234.5", SqlFormatSettings()), 0);  // ',' is no SQL separator
  EXPECT_DOUBLE_EQ(LenientStrToFloat(""), 0);

  EXPECT_NE(Random64(), Random64());
  // A range of a single value is accepted; a first value above the last throws EInvalidRange.
  EXPECT_EQ(MakeIntRange(2, 2).Last, 2);
  try {
    MakeIntRange(3, 2);
    FAIL();
  } catch (const EInvalidRange& e) {
    EXPECT_STREQ(e.what(), "O número inicial do intervalo dever ser igual ou menor que o número final");
  }
}

}  // namespace
