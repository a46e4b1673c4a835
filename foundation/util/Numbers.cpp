/*
 * Number helpers that work on doubles and decimal text. Division is guarded by the sign of the
 * denominator, and rounding works either on the exact quotient by a power of ten (RoundToDecimals)
 * or on a long double scaled by Pow10 (RoundABNT). Truncation cuts decimal text instead of
 * computing. Apportion and the percentage helpers are built on Divide and RoundToDecimals, and the
 * remaining helpers convert Variants and texts or handle small integer lists.
 */
#include "foundation/util/Numbers.h"

#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <random>
#include <string>

#include "foundation/util/Format.h"
#include "foundation/util/Rounding.h"
#include "foundation/util/Strings.h"
#include "foundation/util/ValueErrors.h"

namespace zyl {
namespace {

// 10^n for n >= 0, by repeated products as the original's IntPower.
long double Pow10(int n) {
  long double result = 1;
  for (int i = 0; i < n; ++i) result *= 10;
  return result;
}

// A "1.5E-7" style text written out as plain decimals ("0.00000015").
std::string PlainDecimal(const std::string& text) {
  // Trace "1.5E3": mantissa "1.5", digits "15", integerDigits 1 + 3 = 4, no fewer than the 2
  // digits, so "15" + "00" gives "1500". "1.2345E2" gives integerDigits 3 and "123.45".
  size_t e = text.find('E');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  int exponent = std::stoi(text.substr(e + 1));
  bool negative = !mantissa.empty() && mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  size_t point = mantissa.find('.');
  std::string digits = mantissa;
  int integerDigits = static_cast<int>(mantissa.size());
  if (point != std::string::npos) {
    digits.erase(point, 1);
    integerDigits = static_cast<int>(point);
  }
  integerDigits += exponent;
  std::string out;
  if (integerDigits <= 0) {
    // Trace "1.5E-7": integerDigits 1 - 7 = -6, so six zeros go between "0." and "15".
    out = "0." + std::string(static_cast<size_t>(-integerDigits), '0') + digits;
  } else if (integerDigits >= static_cast<int>(digits.size())) {
    out = digits + std::string(static_cast<size_t>(integerDigits) - digits.size(), '0');
  } else {
    out =
        digits.substr(0, static_cast<size_t>(integerDigits)) + "." + digits.substr(static_cast<size_t>(integerDigits));
  }
  return negative ? "-" + out : out;
}

}  // namespace

double Divide(double numerator, double denominator, double fallback, int decimals) {
  // Any denominator not above 0 takes the fallback, negative ones too: Divide(10, -2) is 0.
  double result = denominator > 0 ? numerator / denominator : Currency::FromDouble(fallback).ToDouble();
  return decimals >= 0 ? RoundToDecimals(decimals, result) : result;
}

double CheckedDivide(double numerator, double denominator) {
  // Only exactly 0 raises; a negative denominator passes this check and Divide returns its
  // fallback 0.
  if (denominator == 0) throw EZeroDivide("Divisão Por Zero!");
  return Divide(numerator, denominator);
}

double RoundToDecimals(int decimals, double x) {
  // 10^n is exact up to 10^22; the literals of 10^-n are the doubles nearest to them (0.01 lies a little
  // above a hundredth), fixed at compile time whatever the floating-point environment.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  static constexpr double kFractions[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                          1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                          1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
  constexpr int kMaxDecimals = static_cast<int>(std::size(kPowers)) - 1;
  // Zero, NaN, infinities and scales beyond 22 digits either way come back unchanged.
  if (!std::isfinite(x) || x == 0 || decimals > kMaxDecimals || decimals < -kMaxDecimals) return x;
  const int n = decimals >= 0 ? decimals : -decimals;
  const double divisor = decimals >= 0 ? kFractions[n] : kPowers[n];
  const double magnitude = std::fabs(x);
  const double approximate = magnitude / divisor;
  // Also reached by huge values such as 1e300 at 2 decimals, which come back unchanged.
  if (!(approximate < 0x1p52)) return x;  // no fraction left at that scale
  // The tie is judged on the exact quotient of the two doubles, not on the quotient rounded to a double
  // (which turns 2.675 / 0.01 into exactly 267.5): the sign of magnitude - (whole + 0.5) x divisor comes
  // out exact from one fused multiply-add. A quotient rounded across a whole number only moves `whole`
  // where no tie is near.
  double whole = std::floor(approximate);
  const double rest = std::fma(-(whole + 0.5), divisor, magnitude);
  // rest > 0 means above the half, so up; exactly a half goes to the even neighbour. Trace 2.675
  // at 2 decimals: whole 267, and rest is negative because the double 2.675 lies below the decimal
  // and 0.01 above, so 2.67.
  if (rest > 0 || (rest == 0 && std::fmod(whole, 2.0) != 0)) whole += 1;
  // Returns a positive zero, so -0.004 at 2 decimals gives 0 rather than -0.
  if (whole == 0) return 0;
  // Back to the double nearest the rounded decimal (whole / 100 rather than whole x 0.01, which can land
  // one unit off, as 35 x 0.01 = 0.35000000000000003).
  const double result = decimals >= 0 ? whole / kPowers[n] : whole * kPowers[n];
  return x < 0 ? -result : result;
}

double RoundABNT(double x, int decimals, double tolerance) {
  if (!std::isfinite(x)) return x;
  const long double factor = decimals >= 0 ? Pow10(decimals) : 1.0L / Pow10(-decimals);
  long double scaled = std::fabs(static_cast<long double>(x)) * factor;
  scaled = RoundHalfEven(scaled * 1e9L) / 1e9L;  // drop the binary noise of decimal inputs
  long double whole = std::floor(scaled);
  // Tolerance check: with tolerance 0.00001 a scaled 12.500004 has rest - 0.5 = 0.000004, not
  // above it, so the tie rule applies and the even 12 stays.
  long double rest = scaled - whole;
  if (rest - 0.5L > tolerance)
    whole += 1;
  else if (rest >= 0.5L && std::fmod(whole, 2.0L) != 0)
    whole += 1;
  long double result = whole / factor;
  return static_cast<double>(x < 0 ? -result : result);
}

double TruncateToDecimals(int decimals, double x) {
  if (!std::isfinite(x)) return x;
  std::string text = PlainDecimal(FloatToStr(x));
  size_t point = text.find('.');
  // Text without a point is already whole and is returned as it is.
  if (point == std::string::npos) return x;
  // Trace "1.239" with 2 decimals: point 1, so min(5, 4) keeps "1.23"; decimals 0 or below keep
  // only the integer part.
  text.resize(decimals > 0 ? std::min(text.size(), point + 1 + static_cast<size_t>(decimals)) : point);
  return StrToFloat(text);
}

std::vector<double> Apportion(const std::vector<double>& weights, int decimals, double total) {
  double weightSum = 0;
  for (double weight : weights) weightSum += weight;
  // The sum is computed first but unused for an empty list, which gives no shares.
  if (weights.empty()) return {};
  if (weightSum == 0) throw EZeroDivide("Não é possível ratear: a soma dos pesos é zero");
  std::vector<double> shares;
  shares.reserve(weights.size());
  double given = 0;
  // Every share but the last is its own rounded proportion: 10 over weights 1, 2 at 2 decimals
  // gives 3.33, and the last share gets 10 - 3.33 = 6.67.
  for (size_t i = 0; i + 1 < weights.size(); ++i) {
    shares.push_back(RoundToDecimals(decimals, weights[i] / weightSum * total));
    given += shares.back();
  }
  shares.push_back(RoundToDecimals(decimals, total - given));
  return shares;
}

double TPorcentagem::Percentual(double part, double whole) {
  // A whole of 0 or less makes Divide return 0, so the result is 0.
  return Divide(part, whole) * 100;
}

double TPorcentagem::Margem(double price, double cost) {
  if (price == 0 || cost == 0) return 0;
  // A negative price also gives 0, through Divide's fallback.
  return Divide(price - cost, price) * 100;
}

double TPorcentagem::Aplicar(double value, double percent) {
  return value * percent / 100;
}

double TPorcentagem::Variacao(double base, double other) {
  if (base == 0) return 0;
  // A negative base keeps its sign: base -10, other -5 gives 5 / -10 * 100 = -50.
  return (other - base) / base * 100;
}

std::vector<int> StrToIntArray(std::string_view text, char separator) {
  std::vector<int> result;
  for (const std::string& item : Split(text, separator)) result.push_back(StrToInt(item));
  return result;
}

int VarToIntDef(const Variant& value, int fallback) {
  if (value.IsEmptyOrNull()) return fallback;
  if (value.Type() == TVarType::String) {
    std::string text = value.AsString();
    return text.empty() ? fallback : StrToIntDef(text, fallback);
  }
  // Non-text values go straight to AsInteger, with no fallback on failure.
  return value.AsInteger();
}

int64_t VarToInt64Def(const Variant& value, int64_t fallback) {
  if (value.IsEmptyOrNull()) return fallback;
  if (value.Type() == TVarType::String && value.AsString().empty()) return fallback;
  try {
    // A conversion error of type ZylException becomes the fallback; other exceptions pass through.
    return value.AsInt64();
  } catch (const ZylException&) {
    return fallback;
  }
}

bool VarIsInteger(const Variant& value) {
  return value.Type() == TVarType::Integer || value.Type() == TVarType::Int64;
}

bool VarIsFloat(const Variant& value) {
  return value.Type() == TVarType::Double || value.Type() == TVarType::Currency;
}

// The first matching index, or -1 when the value is absent.
int IndexOfInt(const std::vector<int>& items, int value) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == value) return static_cast<int>(i);
  return -1;
}

bool ContainsInt(const std::vector<int>& items, int value) {
  return IndexOfInt(items, value) >= 0;
}

std::vector<int> ConcatInts(const std::vector<int>& first, const std::vector<int>& second) {
  std::vector<int> result(first);
  result.insert(result.end(), second.begin(), second.end());
  return result;
}

std::vector<int> DistinctInts(const std::vector<int>& items) {
  std::vector<int> result;
  // Linear search of what is kept so far, so the first occurrence keeps its place.
  for (int item : items)
    if (!ContainsInt(result, item)) result.push_back(item);
  return result;
}

// Trace "1.234,,5x6" with '.' for grouping and ',' for decimals: dropping dots gives "1234,,5x6",
// the adjacent ",," collapses, and only digits follow the comma, so the text read is "1234,56".
// Characters before the decimal separator are not filtered, and unreadable text gives 0.
double LenientStrToFloat(std::string_view text, const TFormatSettings& settings) {
  const char decimal = settings.DecimalSeparator;
  std::string plain;
  for (char c : text) {
    if (settings.ThousandSeparator != '\0' && c == settings.ThousandSeparator) continue;
    // Only a separator right after another is dropped; later ones fall out with the non-digits
    // below.
    if (c == decimal && !plain.empty() && plain.back() == decimal) continue;
    plain += c;
  }
  size_t point = plain.find(decimal);
  if (point != std::string::npos) {
    std::string fraction;
    for (size_t i = point + 1; i < plain.size(); ++i)
      if (plain[i] >= '0' && plain[i] <= '9') fraction += plain[i];
    plain.resize(point + 1);
    plain += fraction;
  }
  double value = 0;
  return TryStrToFloat(plain, value, settings) ? value : 0;
}

uint64_t Random64() {
  static std::mutex mutex;
  static std::mt19937 generator(static_cast<std::mt19937::result_type>(
      std::random_device{}() ^ std::chrono::steady_clock::now().time_since_epoch().count()));
  // The generator is shared by every thread, so each draw takes the lock.
  std::lock_guard lock(mutex);
  uint64_t high = generator();
  uint64_t low = generator();
  // std::mt19937 yields 32-bit values, so two draws fill the 64 bits.
  return (high << 32) | low;
}

TIntRange MakeIntRange(int first, int last) {
  // first equal to last is a valid one-number range.
  if (last < first) throw EInvalidRange("O número inicial do intervalo dever ser igual ou menor que o número final");
  return TIntRange{first, last};
}

}  // namespace zyl
