#pragma once

// Numeric helpers of the base library: the guarded division and the decimal roundings that every amount
// goes through, truncation, apportionment, percentages (TPorcentagem) and small integer-array helpers.

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/util/Exception.h"
#include "foundation/util/FormatSettings.h"
#include "foundation/util/Variant.h"

namespace zyl {

// A range whose first number lies above its last.
ZYL_DECLARE_EXCEPTION(EInvalidRange, ZylException);

// numerator / denominator when the denominator is above 0, otherwise the fallback (taken at four decimals,
// as money). decimals >= 0 rounds the result (also the fallback) with RoundToDecimals; -1 leaves it as is.
double Divide(double numerator, double denominator, double fallback = 0, int decimals = -1);
// Divide without rounding, but a denominator of exactly 0 raises EZeroDivide "Divisão Por Zero!".
double CheckedDivide(double numerator, double denominator);

// x divided by the double 10^-n (0.01 for n = 2), the exact quotient rounded to a whole number with ties to
// even, and scaled back to the double nearest that many units. As 0.01 lies a little above a hundredth,
// 2.675 rounds to 2.67 and 0.125 to 0.12. Negative n rounds to tens, hundreds...
double RoundToDecimals(int decimals, double x);
// ABNT NBR 5891 (the fiscal rounding): the digit after the last kept one decides; a 5 followed by nothing
// more than `tolerance` (in units of the last kept digit) goes to the even neighbour; binary noise below
// 1e-9 of that unit is ignored. RoundABNT(2.675, 2) is 2.68; RoundABNT(2.665, 2) is 2.66.
double RoundABNT(double x, int decimals, double tolerance = 0.00001);
// Cuts the shortest decimal text of x after `decimals` digits (no rounding): 1.239 gives 1.23.
double TruncateToDecimals(int decimals, double x);
// Splits total in proportion to the weights, each share rounded to `decimals`; the last share takes every
// rounding difference so the shares add up to the total (100 over 1,1,1 gives 33.33, 33.33, 33.34).
// Weights adding up to 0 raise EZeroDivide.
std::vector<double> Apportion(const std::vector<double>& weights, int decimals, double total);

// Percentage helpers.
class TPorcentagem {
public:
  // part as a percentage of whole; 0 when whole is 0 or less.
  static double Percentual(double part, double whole);
  // (price - cost) / price * 100; 0 when price or cost is 0.
  static double Margem(double price, double cost);
  // value * percent / 100.
  static double Aplicar(double value, double percent);
  // (other - base) / base * 100; 0 when base is 0.
  static double Variacao(double base, double other);
};

// Integers from a separated list ("1, 2,3"); raises EConvertError on a non-number; empty text gives none.
std::vector<int> StrToIntArray(std::string_view text, char separator);
// Empty, Null or the empty text give the fallback; texts are read with StrToIntDef; others converted.
int VarToIntDef(const Variant& value, int fallback);
// Empty, Null or the empty text give the fallback; others rounded to the nearest integer; overflow and
// unreadable texts give the fallback.
int64_t VarToInt64Def(const Variant& value, int64_t fallback);
bool VarIsInteger(const Variant& value);
bool VarIsFloat(const Variant& value);

template <typename T>
bool InRange(T value, T min, T max) {
  return min <= value && value <= max;
}

int IndexOfInt(const std::vector<int>& items, int value);
bool ContainsInt(const std::vector<int>& items, int value);
std::vector<int> ConcatInts(const std::vector<int>& first, const std::vector<int>& second);
// Items in first-occurrence order without repeats.
std::vector<int> DistinctInts(const std::vector<int>& items);

// Reads a number as people type it: grouping separators dropped, repeated decimal separators collapsed,
// only digits kept after the first decimal separator; 0 when nothing readable is left.
double LenientStrToFloat(std::string_view text, const TFormatSettings& settings = DisplayFormatSettings());

// A random 64-bit value (not for secrets).
uint64_t Random64();

struct TIntRange {
  int First = 0;
  int Last = 0;
};
// Raises EInvalidRange "O número inicial do intervalo dever ser igual ou menor que o número final" when
// last < first.
TIntRange MakeIntRange(int first, int last);

}  // namespace zyl
