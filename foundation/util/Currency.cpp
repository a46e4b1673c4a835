#include "foundation/util/Currency.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/util/Rounding.h"
#include "foundation/util/ValueErrors.h"

namespace zyl {
namespace {

using Int128 = __int128;

[[noreturn]] void RaiseOverflow() {
  throw EOverflow("Currency overflow");
}

int64_t Checked(Int128 value) {
  if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min()) RaiseOverflow();
  return static_cast<int64_t>(value);
}

// num / den rounded half to even, exact.
Int128 DivideHalfEven(Int128 num, Int128 den) {
  Int128 quotient = num / den;
  Int128 remainder = num % den;
  if (remainder != 0) {
    Int128 twice = 2 * (remainder < 0 ? -remainder : remainder);
    Int128 absDen = den < 0 ? -den : den;
    if (twice > absDen || (twice == absDen && (quotient % 2) != 0)) quotient += ((num < 0) != (den < 0)) ? -1 : 1;
  }
  return quotient;
}

int64_t ScaledFromLongDouble(long double scaled) {
  if (!std::isfinite(scaled)) RaiseOverflow();
  long double rounded = RoundHalfEven(scaled);
  // 2^63 is exact in long double; everything below it fits.
  if (rounded >= 9223372036854775808.0L || rounded < -9223372036854775808.0L) RaiseOverflow();
  return static_cast<int64_t>(rounded);
}

}  // namespace

Currency Currency::FromInt(int64_t units) {
  return Currency(Checked(Int128(units) * kScale));
}

Currency Currency::FromDouble(double value) {
  return FromLongDouble(value);
}

Currency Currency::FromLongDouble(long double value) {
  return Currency(ScaledFromLongDouble(value * kScale));
}

bool Currency::TryParse(std::string_view text, Currency& out, char decimalSeparator) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  Int128 scaled = 0;
  int decimals = -1;  // -1 before the separator
  bool anyDigit = false;
  int roundDigit = -1;  // the fifth decimal, then whether anything non-zero follows it
  bool sticky = false;
  for (char c : text) {
    if (c == decimalSeparator && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    anyDigit = true;
    if (decimals >= 4) {
      if (roundDigit < 0)
        roundDigit = c - '0';
      else if (c != '0')
        sticky = true;
      continue;
    }
    scaled = scaled * 10 + (c - '0');
    if (scaled > Int128(std::numeric_limits<int64_t>::max()) + 1) return false;
    if (decimals >= 0) ++decimals;
  }
  if (!anyDigit) return false;
  for (int i = decimals < 0 ? 0 : decimals; i < 4; ++i) scaled *= 10;
  if (roundDigit > 5 || (roundDigit == 5 && (sticky || scaled % 2 != 0))) ++scaled;
  if (negative) scaled = -scaled;
  if (scaled > std::numeric_limits<int64_t>::max() || scaled < std::numeric_limits<int64_t>::min()) return false;
  out = Currency(static_cast<int64_t>(scaled));
  return true;
}

std::string Currency::ToSqlText() const {
  uint64_t magnitude = scaled_ < 0 ? 0 - static_cast<uint64_t>(scaled_) : static_cast<uint64_t>(scaled_);
  std::string text = scaled_ < 0 ? "-" : "";
  text += std::to_string(magnitude / kScale);
  uint64_t fraction = magnitude % kScale;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction + kScale).substr(1);  // four digits with leading zeros
    while (digits.back() == '0') digits.pop_back();
    text += '.';
    text += digits;
  }
  return text;
}

Currency Currency::operator-() const {
  return Currency(Checked(-Int128(scaled_)));
}

Currency& Currency::operator+=(Currency other) {
  scaled_ = Checked(Int128(scaled_) + other.scaled_);
  return *this;
}

Currency& Currency::operator-=(Currency other) {
  scaled_ = Checked(Int128(scaled_) - other.scaled_);
  return *this;
}

Currency& Currency::operator*=(int64_t factor) {
  scaled_ = Checked(Int128(scaled_) * factor);
  return *this;
}

Currency& Currency::operator/=(int64_t divisor) {
  if (divisor == 0) throw EZeroDivide("Divisão Por Zero!");
  scaled_ = Checked(DivideHalfEven(scaled_, divisor));
  return *this;
}

Currency operator*(Currency a, Currency b) {
  return Currency(Checked(DivideHalfEven(Int128(a.scaled_) * b.scaled_, Currency::kScale)));
}

Currency operator/(Currency a, Currency b) {
  if (b.scaled_ == 0) throw EZeroDivide("Divisão Por Zero!");
  return Currency(Checked(DivideHalfEven(Int128(a.scaled_) * Currency::kScale, b.scaled_)));
}

Currency operator*(Currency a, double factor) {
  return Currency(ScaledFromLongDouble(static_cast<long double>(a.scaled_) * factor));
}

Currency operator/(Currency a, double divisor) {
  if (divisor == 0) throw EZeroDivide("Divisão Por Zero!");
  return Currency(ScaledFromLongDouble(static_cast<long double>(a.scaled_) / divisor));
}

Currency MulDiv(Currency value, Currency numerator, Currency denominator, int decimals) {
  if (denominator.Scaled() == 0) throw EZeroDivide("Divisão Por Zero!");
  Int128 step = 1;
  for (int i = std::clamp(decimals, 0, 4); i < 4; ++i) step *= 10;
  const Int128 units = DivideHalfEven(Int128(value.Scaled()) * numerator.Scaled(), Int128(denominator.Scaled()) * step);
  return Currency::FromScaled(Checked(units * step));
}

}  // namespace zyl
