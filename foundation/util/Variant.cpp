/*
 * Implements Variant's conversions and equality. Each As* method switches on Type(), the index of
 * the active alternative in the std::variant storage. Null raises through CastError, which is
 * noreturn, so the switch does not fall through into the next case. Floating, Currency and date
 * values become integers through RoundToInt64, and texts are parsed with the SQL format settings.
 * Equality checks the kinds first and compares mixed numeric kinds as long double.
 */
#include "foundation/util/Variant.h"

#include <cmath>
#include <limits>

#include "foundation/util/Format.h"
#include "foundation/util/Rounding.h"
#include "foundation/util/ValueErrors.h"

namespace zyl {
namespace {

int64_t RoundToInt64(long double value) {
  // NaN and infinities are rejected before rounding, as no integer can hold them.
  if (!std::isfinite(value)) throw EOverflow("Variant overflow");
  long double rounded = RoundHalfEven(value);
  // 2^63 is exact in long double, so the range kept is [-2^63, 2^63); outside it the cast below
  // would be undefined, so 9.3e18 raises EOverflow here.
  if (rounded >= 9223372036854775808.0L || rounded < -9223372036854775808.0L) throw EOverflow("Variant overflow");
  return static_cast<int64_t>(rounded);
}

bool TextToDateTime(const std::string& text, TDateTime& out) {
  // The SQL settings are tried first; a text only falls back to the ISO date form when they fail.
  if (TryStrToDateTime(text, out, SqlFormatSettings())) return true;
  // ISO form "yyyy-mm-dd[ hh:nn:ss]", as the database writes it
  TFormatSettings iso = SqlFormatSettings();
  // Starting from a copy of the SQL settings keeps their time format; only the date format and
  // separator change.
  iso.ShortDateFormat = "yyyy-mm-dd";
  iso.DateSeparator = '-';
  return TryStrToDateTime(text, out, iso);
}

}  // namespace

Variant Variant::Null() {
  Variant v;
  // The default constructor leaves std::monostate, which is Empty, so Null needs its explicit tag.
  v.value_ = NullTag{};
  return v;
}

TVarType Variant::Type() const {
  // The TVarType order must match the Storage alternatives one to one; reordering either one
  // breaks every switch in this file.
  return static_cast<TVarType>(value_.index());
}

const char* VarTypeName(TVarType type) {
  switch (type) {
    case TVarType::Empty:
      return "Empty";
    case TVarType::Null:
      return "Null";
    case TVarType::Boolean:
      return "Boolean";
    case TVarType::Integer:
      return "Integer";
    case TVarType::Int64:
      return "Int64";
    case TVarType::Double:
      return "Double";
    case TVarType::Currency:
      return "Currency";
    case TVarType::DateTime:
      return "Date";
    case TVarType::String:
      return "String";
  }
  return "Unknown";
}

void Variant::CastError(const char* target) const {
  // A Null read as Int64 gives "Could not convert variant of type (Null) into type (Int64)".
  throw EVariantTypeCastError(std::string("Could not convert variant of type (") + VarTypeName(Type()) +
                              ") into type (" + target + ")");
}

int64_t Variant::AsInt64() const {
  switch (Type()) {
    case TVarType::Empty:
      return 0;
    case TVarType::Null:
      CastError("Int64");
    case TVarType::Boolean:
      return std::get<bool>(value_) ? -1 : 0;
    case TVarType::Integer:
      return std::get<int32_t>(value_);
    case TVarType::Int64:
      return std::get<int64_t>(value_);
    case TVarType::Double:
      // Rounding is half to even, so 2.5 reads as 2 and 3.5 as 4.
      return RoundToInt64(std::get<double>(value_));
    case TVarType::Currency:
      return RoundToInt64(std::get<Currency>(value_).ToLongDouble());
    case TVarType::DateTime:
      // The date's serial number is rounded, so a time after midday moves the result up to the
      // next day.
      return RoundToInt64(std::get<TDateTime>(value_).Value());
    case TVarType::String: {
      const std::string& text = std::get<std::string>(value_);
      int64_t integer = 0;
      // Parsing the text as an integer first keeps digits a double would lose; "2.5" then reads as
      // 2 through the float parse, and "True" as -1.
      if (TryStrToInt64(text, integer)) return integer;
      double number = 0;
      if (TryStrToFloat(text, number, SqlFormatSettings())) return RoundToInt64(number);
      bool flag = false;
      if (TryStrToBool(text, flag)) return flag ? -1 : 0;
      CastError("Int64");
    }
  }
  // Reached only if Type() holds a value outside the enum.
  CastError("Int64");
}

int32_t Variant::AsInteger() const {
  // Null and text are handled apart so their errors name Integer rather than the Int64 of the
  // inner call.
  if (Type() == TVarType::Null) CastError("Integer");
  if (Type() == TVarType::String) {
    int64_t value = 0;
    try {
      // The Int64 cast error is raised again naming Integer; an EOverflow from rounding passes
      // through unchanged.
      value = AsInt64();
    } catch (const EVariantTypeCastError&) {
      CastError("Integer");
    }
    // "3000000000" parses as Int64 but lies above INT32_MAX, so it raises EOverflow.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      throw EOverflow("Variant overflow");
    return static_cast<int32_t>(value);
  }
  // Every other kind goes through AsInt64, whose rounding and range errors pass through; the
  // result is then narrowed to 32 bits.
  int64_t value = AsInt64();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw EOverflow("Variant overflow");
  return static_cast<int32_t>(value);
}

double Variant::AsFloat() const {
  switch (Type()) {
    case TVarType::Empty:
      return 0;
    case TVarType::Null:
      CastError("Double");
    case TVarType::Boolean:
      return std::get<bool>(value_) ? -1 : 0;
    case TVarType::Integer:
      return std::get<int32_t>(value_);
    case TVarType::Int64:
      // Int64 values above 2^53 in magnitude may lose their low digits here.
      return static_cast<double>(std::get<int64_t>(value_));
    case TVarType::Double:
      return std::get<double>(value_);
    case TVarType::Currency:
      return std::get<Currency>(value_).ToDouble();
    case TVarType::DateTime:
      return std::get<TDateTime>(value_).Value();
    case TVarType::String: {
      double number = 0;
      // A float text is tried before a boolean one, so "1" gives 1 and "True" gives -1.
      if (TryStrToFloat(std::get<std::string>(value_), number, SqlFormatSettings())) return number;
      bool flag = false;
      if (TryStrToBool(std::get<std::string>(value_), flag)) return flag ? -1 : 0;
      CastError("Double");
    }
  }
  CastError("Double");
}

Currency Variant::AsCurrency() const {
  switch (Type()) {
    case TVarType::Empty:
      return Currency();
    case TVarType::Null:
      CastError("Currency");
    case TVarType::Boolean:
      return Currency::FromInt(std::get<bool>(value_) ? -1 : 0);
    case TVarType::Integer:
      return Currency::FromInt(std::get<int32_t>(value_));
    case TVarType::Int64:
      return Currency::FromInt(std::get<int64_t>(value_));
    case TVarType::Double:
      return Currency::FromDouble(std::get<double>(value_));
    case TVarType::Currency:
      return std::get<Currency>(value_);
    case TVarType::DateTime:
      return Currency::FromDouble(std::get<TDateTime>(value_).Value());
    case TVarType::String: {
      Currency amount;
      // Only a currency text is accepted; unlike AsFloat, "True" raises here.
      if (TryStrToCurr(std::get<std::string>(value_), amount, SqlFormatSettings())) return amount;
      CastError("Currency");
    }
  }
  CastError("Currency");
}

bool Variant::AsBoolean() const {
  switch (Type()) {
    case TVarType::Empty:
      return false;
    case TVarType::Null:
      CastError("Boolean");
    case TVarType::Boolean:
      return std::get<bool>(value_);
    case TVarType::Integer:
      return std::get<int32_t>(value_) != 0;
    case TVarType::Int64:
      return std::get<int64_t>(value_) != 0;
    case TVarType::Double:
      return std::get<double>(value_) != 0;
    case TVarType::Currency:
      return std::get<Currency>(value_).Scaled() != 0;
    case TVarType::DateTime:
      return std::get<TDateTime>(value_).Value() != 0;
    case TVarType::String: {
      bool flag = false;
      // Only a text that TryStrToBool accepts is read; any other text raises rather than counting
      // as false.
      if (TryStrToBool(std::get<std::string>(value_), flag)) return flag;
      CastError("Boolean");
    }
  }
  CastError("Boolean");
}

TDateTime Variant::AsDateTime() const {
  switch (Type()) {
    // Null is caught here so the error names Date; otherwise the default branch's AsFloat would
    // raise naming Double.
    case TVarType::Null:
      CastError("Date");
    case TVarType::DateTime:
      return std::get<TDateTime>(value_);
    case TVarType::String: {
      TDateTime value;
      if (TextToDateTime(std::get<std::string>(value_), value)) return value;
      CastError("Date");
    }
    default:
      // Empty, Boolean and the numeric kinds become date serial numbers through AsFloat: Empty is
      // 0 and True is -1.
      return TDateTime(AsFloat());
  }
}

std::string Variant::AsString(const TFormatSettings& settings) const {
  switch (Type()) {
    case TVarType::Empty:
      return {};
    case TVarType::Null:
      CastError("String");
    case TVarType::Boolean:
      return BoolToStr(std::get<bool>(value_));
    case TVarType::Integer:
      return IntToStr(std::get<int32_t>(value_));
    case TVarType::Int64:
      return IntToStr(std::get<int64_t>(value_));
    case TVarType::Double:
      return FloatToStr(std::get<double>(value_), settings);
    case TVarType::Currency:
      return CurrToStr(std::get<Currency>(value_), settings);
    case TVarType::DateTime:
      return DateTimeToStr(std::get<TDateTime>(value_), settings);
    case TVarType::String:
      return std::get<std::string>(value_);
  }
  // Reached only if Type() holds a value outside the enum.
  CastError("String");
}

bool operator==(const Variant& a, const Variant& b) {
  TVarType ta = a.Type();
  TVarType tb = b.Type();
  // Empty and Null equal only their own kind, so Empty differs from Null and from 0.
  if (ta == TVarType::Empty || tb == TVarType::Empty || ta == TVarType::Null || tb == TVarType::Null) return ta == tb;
  if (ta == TVarType::String || tb == TVarType::String)
    return ta == tb && std::get<std::string>(a.value_) == std::get<std::string>(b.value_);
  // Same kinds compare their stored values directly, so a Double NaN does not equal itself.
  if (ta == tb) return a.value_ == b.value_;
  // Mixed numeric kinds: exact when both are integral or Currency, by value otherwise.
  auto asLongDouble = [](const Variant& v) -> long double {
    // Int64 goes straight to long double instead of through AsFloat, so it is not rounded to a
    // double first; Boolean, Integer, Double and DateTime go through AsFloat, so Integer -1 equals
    // True.
    return v.Type() == TVarType::Currency ? v.AsCurrency().ToLongDouble()
           : v.Type() == TVarType::Int64  ? static_cast<long double>(v.AsInt64())
                                          : static_cast<long double>(v.AsFloat());
  };
  return asLongDouble(a) == asLongDouble(b);
}

std::string VarToStr(const Variant& value) {
  // Null gives the empty text instead of raising; every other kind uses AsString with the SQL
  // settings.
  return value.IsNull() ? std::string() : value.AsString();
}

}  // namespace zyl
