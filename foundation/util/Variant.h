#pragma once

// A value of one of the kinds the database and the records exchange, with the original platform's variant
// conversions:
// - Empty reads as 0, False or the empty text; Null raises EVariantTypeCastError for every As* (VarToStr
//   gives the empty text).
// - True reads as -1 and False as 0 in numbers, "True"/"False" in text.
// - Floating and Currency values read as integers round half to even; out of range raises EOverflow.
// - Texts read as numbers with the SQL settings ('.' decimal, no grouping); a text integer may also be a
//   float text (rounded) or "True"/"False". Texts read as booleans accept "True"/"False" in any case or a
//   number. Texts read as dates use the SQL date format "dd.mm.yyyy[ hh:nn:ss]", then ISO "yyyy-mm-dd".
// - Numbers, booleans and dates read as text use the SQL settings (FloatToStr, CurrToStr, DateTimeToStr).
// Equality: Empty equals Empty, Null equals Null; numbers (and booleans, dates) compare by value across kinds;
// texts compare exactly; a text never equals a number.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "foundation/util/FormatSettings.h"

namespace zyl {

enum class TVarType { Empty, Null, Boolean, Integer, Int64, Double, Currency, DateTime, String };

class Variant {
public:
  Variant() = default;
  static Variant Null();

  Variant(bool value) : value_(value) {}
  Variant(int value) : value_(static_cast<int32_t>(value)) {}
  Variant(long value) : value_(static_cast<int64_t>(value)) {}
  Variant(long long value) : value_(static_cast<int64_t>(value)) {}
  Variant(unsigned value) : value_(static_cast<int64_t>(value)) {}
  Variant(double value) : value_(value) {}
  Variant(Currency value) : value_(value) {}
  Variant(TDateTime value) : value_(value) {}
  Variant(std::string value) : value_(std::move(value)) {}
  Variant(std::string_view value) : value_(std::string(value)) {}
  Variant(const char* value) : value_(std::string(value ? value : "")) {}

  TVarType Type() const;
  bool IsEmpty() const { return Type() == TVarType::Empty; }
  bool IsNull() const { return Type() == TVarType::Null; }
  bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }

  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  std::string AsString(const TFormatSettings& settings = SqlFormatSettings()) const;

  friend bool operator==(const Variant& a, const Variant& b);

private:
  struct NullTag {
    bool operator==(const NullTag&) const = default;
  };
  using Storage =
      std::variant<std::monostate, NullTag, bool, int32_t, int64_t, double, Currency, TDateTime, std::string>;
  Storage value_;

  [[noreturn]] void CastError(const char* target) const;
};

// The name of a kind as the original printed it in conversion errors ("Null", "String", ...).
const char* VarTypeName(TVarType type);
// The text of a value, the empty text for Empty and Null.
std::string VarToStr(const Variant& value);

}  // namespace zyl
