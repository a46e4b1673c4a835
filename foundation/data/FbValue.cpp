#include "foundation/data/FbValue.h"

#include "foundation/util/Format.h"

#include <cmath>

namespace zyl {

namespace {

// One division by an exact power of ten rounds once: dividing by 10 step by step read 5.780000000000 (a
// product of two exact numerics, scale 12) as 5.779999999999999.
double ScaledToDouble(const fb::Scaled& s) {
  double potencia = 1;
  for (int i = 0; i < -s.scale; ++i) potencia *= 10;
  return static_cast<double>(s.value) / potencia;
}

std::string ScaledToText(const fb::Scaled& s) {
  if (s.scale >= 0) return std::to_string(s.value);
  const bool negative = s.value < 0;
  const uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(s.value) : static_cast<uint64_t>(s.value);
  std::string digits = std::to_string(magnitude);
  const size_t decimals = static_cast<size_t>(-s.scale);
  if (digits.size() <= decimals) digits = std::string(decimals - digits.size() + 1, '0') + digits;
  const size_t point = digits.size() - decimals;
  std::string text = negative ? "-" : "";
  text.append(digits, 0, point);
  text += '.';
  text.append(digits, point, std::string::npos);
  return text;
}

}  // namespace

int64_t FbToInt64(const fb::Value& value) {
  if (const auto* n = std::get_if<int64_t>(&value)) return *n;
  if (const auto* s = std::get_if<fb::Scaled>(&value)) {
    int64_t v = s->value;
    for (int i = 0; i < -s->scale; ++i) v /= 10;
    return v;
  }
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (const auto* d = std::get_if<double>(&value)) return static_cast<int64_t>(std::llround(*d));
  return 0;
}

double FbToDouble(const fb::Value& value) {
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* s = std::get_if<fb::Scaled>(&value)) return ScaledToDouble(*s);
  if (const auto* n = std::get_if<int64_t>(&value)) return static_cast<double>(*n);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  return 0;
}

TDateTime FbToDateTime(const fb::Value& value) {
  if (const auto* d = std::get_if<fb::Date>(&value)) return EncodeDate(d->year, d->month, d->day);
  if (const auto* t = std::get_if<fb::Time>(&value)) return EncodeTime(t->hour, t->minute, t->second, t->fraction / 10);
  if (const auto* ts = std::get_if<fb::Timestamp>(&value))
    return EncodeDateTime(ts->date.year, ts->date.month, ts->date.day, ts->time.hour, ts->time.minute, ts->time.second,
                          ts->time.fraction / 10);
  return TDateTime();
}

std::string FbToText(const fb::Value& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "True" : "False";
        } else if constexpr (std::is_same_v<T, int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return FloatToStr(v);
        } else if constexpr (std::is_same_v<T, fb::Scaled>) {
          return ScaledToText(v);
        } else if constexpr (std::is_same_v<T, fb::Date>) {
          return FormatDateTime("dd.mm.yyyy", EncodeDate(v.year, v.month, v.day));
        } else if constexpr (std::is_same_v<T, fb::Time>) {
          return FormatDateTime("hh:nn:ss", EncodeTime(v.hour, v.minute, v.second, 0));
        } else {
          return FormatDateTime("dd.mm.yyyy hh:nn:ss", FbToDateTime(v));
        }
      },
      value);
}

fb::Timestamp DateTimeToFb(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  return fb::Timestamp{{p.Year, p.Month, p.Day}, {p.Hour, p.Minute, p.Second, p.Millisecond * 10}};
}

}  // namespace zyl
