#pragma once

// Values exchanged with Firebird: bound parameters and fetched columns.

#include <cstdint>
#include <string>
#include <variant>

namespace fb {

struct Date {
  int year = 0, month = 0, day = 0;
  bool operator==(const Date&) const = default;
};

struct Time {
  int hour = 0, minute = 0, second = 0;
  int fraction = 0;  // 1/10,000 of a second, as the engine keeps it
  bool operator==(const Time&) const = default;
};

struct Timestamp {
  Date date;
  Time time;
  bool operator==(const Timestamp&) const = default;
};

// An exact decimal: value * 10^scale (scale <= 0), as NUMERIC/DECIMAL columns hold it.
struct Scaled {
  int64_t value = 0;
  int scale = 0;
  bool operator==(const Scaled&) const = default;
};

// Text is UTF-8; a blob column reads as text (binary blobs as raw bytes).
using Value = std::variant<std::monostate, bool, int64_t, double, std::string, Scaled, Date, Time, Timestamp>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace fb
