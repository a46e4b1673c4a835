#pragma once

// Text from numbers and dates with the original platform's rules (Format, FloatToStr, FormatFloat,
// FormatDateTime...), always through an explicit TFormatSettings; the SQL settings are the default.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/FormatSettings.h"
#include "foundation/util/ValueErrors.h"

namespace zyl {

// One argument of Format: an integer, a floating-point value (dates count as such), a Currency or a text.
// Booleans are refused at compile time; the caller says "S"/"N" or "True"/"False" explicitly.
class FormatArg {
public:
  enum class Kind { Int, UInt, Float, Curr, Text, Char };

  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T value)
      : kind_(std::is_signed_v<T> ? Kind::Int : Kind::UInt), wide_(sizeof(T) > 4) {
    if constexpr (std::is_signed_v<T>)
      int_ = value;
    else
      uint_ = value;
  }
  FormatArg(bool) = delete;
  FormatArg(char c) : kind_(Kind::Char), char_(c) {}
  FormatArg(double value) : kind_(Kind::Float), float_(value) {}
  FormatArg(float value) : kind_(Kind::Float), float_(value) {}
  FormatArg(long double value) : kind_(Kind::Float), float_(static_cast<double>(value)) {}
  FormatArg(TDateTime value) : kind_(Kind::Float), float_(value.Value()) {}
  FormatArg(Currency value) : kind_(Kind::Curr), curr_(value) {}
  FormatArg(const char* text) : kind_(Kind::Text), text_(text ? std::string_view(text) : std::string_view()) {}
  FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
  FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}

  Kind GetKind() const { return kind_; }
  // Integers: whether the value came from a 64-bit type (decides how %u and %x read negatives).
  bool IsWide() const { return wide_; }
  int64_t Int() const { return int_; }
  uint64_t UInt() const { return uint_; }
  double Float() const { return float_; }
  Currency Curr() const { return curr_; }
  std::string_view Text() const { return text_; }
  char Char() const { return char_; }

private:
  Kind kind_;
  bool wide_ = false;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
  double float_ = 0;
  Currency curr_;
  std::string_view text_;
  char char_ = 0;
};

// Format with the original's directives: "%" [index ":"] ["-"] [width] ["." precision] type, types
// d u x s f g e n m (case ignored) and "%%". %f, %n without precision give 2 decimals, %m the settings'
// currency decimals, %e and %g 15 digits; %.7d zero-pads to 7 digits; %x is upper-case hexadecimal.
// A missing or mismatched argument (%s of a number, %d of a text...) raises EConvertError.
std::string FormatList(std::string_view format, std::span<const FormatArg> args, const TFormatSettings& settings);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatList(format, list, SqlFormatSettings());
}

template <typename... Args>
std::string Format(const TFormatSettings& settings, std::string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatList(format, list, settings);
}

// The original's float formats.
enum class TFloatFormat { General, Exponent, Fixed, Number, Currency };

// Numbers to text. Rounding at the last shown digit is half away from zero on the value's 18 significant
// digits (so 0.125 with two decimals is "0.13" and the double 2.675 is "2.67").
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings = SqlFormatSettings());
// Shortest text, 15 significant digits: "1.5", "0.1", "1E20", "1.5E-5".
std::string FloatToStr(double value, const TFormatSettings& settings = SqlFormatSettings());
// Picture formats: '0' digit, '#' optional digit, '.' decimal point, ',' grouping, "..." and '...'
// literals, other characters literal, up to three sections "positive;negative;zero".
std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& settings = SqlFormatSettings());
std::string FormatCurr(std::string_view picture, Currency value, const TFormatSettings& settings = SqlFormatSettings());
// Money as plain number text without trailing zeros ("1234.56", "0").
std::string CurrToStr(Currency value, const TFormatSettings& settings = SqlFormatSettings());
std::string CurrToStrF(Currency value, TFloatFormat format, int digits,
                       const TFormatSettings& settings = SqlFormatSettings());

// Text to numbers: optional blanks around, sign, digits, the settings' decimal separator, exponent.
// No grouping characters. The plain forms raise EConvertError.
bool TryStrToFloat(std::string_view text, double& out, const TFormatSettings& settings = SqlFormatSettings());
double StrToFloat(std::string_view text, const TFormatSettings& settings = SqlFormatSettings());
double StrToFloatDef(std::string_view text, double fallback, const TFormatSettings& settings = SqlFormatSettings());
// Money read exactly from its text (no binary floating point on the way).
bool TryStrToCurr(std::string_view text, Currency& out, const TFormatSettings& settings = SqlFormatSettings());
Currency StrToCurr(std::string_view text, const TFormatSettings& settings = SqlFormatSettings());
Currency StrToCurrDef(std::string_view text, Currency fallback, const TFormatSettings& settings = SqlFormatSettings());

// Integers: decimal, or hexadecimal with '$' or "0x"; leading blanks allowed.
std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);
bool TryStrToInt(std::string_view text, int& out);
bool TryStrToInt64(std::string_view text, int64_t& out);
int StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
int StrToIntDef(std::string_view text, int fallback);
int64_t StrToInt64Def(std::string_view text, int64_t fallback);

// Booleans: "True"/"False" (or "-1"/"0" when useBoolStrs is false); reading accepts those words in any
// case and numbers (non-zero is true).
std::string BoolToStr(bool value, bool useBoolStrs = true);
bool TryStrToBool(std::string_view text, bool& out);
bool StrToBool(std::string_view text);

// Date-time patterns: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after h), yy yyyy, h hh,
// n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, '/' and ':' as the settings' separators, "..." and '...'
// literals. E.g. "dd.mm.yyyy", "yyyy-mm-dd hh:nn:ss.zzz", "yyyymmdd".
std::string FormatDateTime(std::string_view pattern, TDateTime value,
                           const TFormatSettings& settings = SqlFormatSettings());
std::string DateToStr(TDateTime value, const TFormatSettings& settings = SqlFormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings& settings = SqlFormatSettings());
// The date, then the long time when the time of day is not midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings = SqlFormatSettings());

// Dates in the order of the settings' short date format, numbers split by its date separator; a missing year
// is the current one; two-digit years follow the century window. Times "h:n[:s[.z]]" with optional AM/PM.
bool TryStrToDate(std::string_view text, TDateTime& out, const TFormatSettings& settings = SqlFormatSettings());
bool TryStrToTime(std::string_view text, TDateTime& out, const TFormatSettings& settings = SqlFormatSettings());
bool TryStrToDateTime(std::string_view text, TDateTime& out, const TFormatSettings& settings = SqlFormatSettings());
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings = SqlFormatSettings());
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings = SqlFormatSettings());
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings = SqlFormatSettings());

}  // namespace zyl
