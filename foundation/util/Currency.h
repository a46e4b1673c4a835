#pragma once

// Money: a 64-bit integer scaled by 10,000 (four decimals), exact. Conversions and the products and
// quotients that leave four decimals round half to even, as the original platform's currency type did.

#include <compare>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace zyl {

class Currency {
public:
  static constexpr int64_t kScale = 10000;

  constexpr Currency() = default;

  // The amount whose scaled integer is `scaled` (12345 is 1.2345).
  static constexpr Currency FromScaled(int64_t scaled) { return Currency(scaled); }
  // A whole amount; raises EOverflow outside the range.
  static Currency FromInt(int64_t units);
  // The nearest amount with four decimals, ties to even; raises EOverflow for NaN, infinity or out of range.
  static Currency FromDouble(double value);
  static Currency FromLongDouble(long double value);
  // Reads canonical text ("-1234.5", "0.0001"; '.' decimal, no grouping, surrounding blanks allowed).
  // Decimals beyond the fourth round half to even. False on anything else or out of range.
  static bool TryParse(std::string_view text, Currency& out, char decimalSeparator = '.');

  constexpr int64_t Scaled() const { return scaled_; }
  double ToDouble() const { return static_cast<double>(scaled_) / kScale; }
  long double ToLongDouble() const { return static_cast<long double>(scaled_) / kScale; }
  // SQL/canonical text: '.' decimal, no grouping, trailing zeros dropped ("1234.56", "-0.5", "0").
  std::string ToSqlText() const;

  constexpr auto operator<=>(const Currency&) const = default;

  Currency operator-() const;
  Currency& operator+=(Currency other);
  Currency& operator-=(Currency other);
  Currency& operator*=(int64_t factor);
  Currency& operator/=(int64_t divisor);

  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  template <std::integral T>
  friend Currency operator*(Currency a, T factor) {
    return a *= static_cast<int64_t>(factor);
  }
  template <std::integral T>
  friend Currency operator*(T factor, Currency a) {
    return a *= static_cast<int64_t>(factor);
  }
  template <std::integral T>
  friend Currency operator/(Currency a, T divisor) {
    return a /= static_cast<int64_t>(divisor);
  }
  // Products and quotients rounded half to even to four decimals; division by zero raises EZeroDivide.
  friend Currency operator*(Currency a, Currency b);
  friend Currency operator/(Currency a, Currency b);
  friend Currency operator*(Currency a, double factor);
  friend Currency operator*(double factor, Currency a) { return a * factor; }
  friend Currency operator/(Currency a, double divisor);

private:
  constexpr explicit Currency(int64_t scaled) : scaled_(scaled) {}
  int64_t scaled_ = 0;
};

}  // namespace zyl
