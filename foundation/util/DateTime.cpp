#include "foundation/util/DateTime.h"

#include <cmath>
#include <cstdlib>

#include "foundation/util/Rounding.h"
#include "foundation/util/ValueErrors.h"

namespace zyl {
namespace {

// 1899-12-30 lies 25569 days before 1970-01-01.
constexpr int64_t kUnixDelta = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// The original's time stamp split: the whole value rounded to milliseconds, the day count truncated towards
// zero and the time of day taken from the absolute value.
struct Stamp {
  int64_t days;
  int64_t timeMs;
};

Stamp ToStamp(TDateTime value) {
  auto total = static_cast<int64_t>(RoundHalfEven(static_cast<long double>(value.Value()) * kMSecsPerDay));
  return {total / kMSecsPerDay, std::llabs(total) % kMSecsPerDay};
}

TDateTime FromStamp(int64_t days, int64_t timeMs) {
  double time = static_cast<double>(timeMs) / kMSecsPerDay;
  return TDateTime(days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time);
}

}  // namespace

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
  out = TDateTime(static_cast<double>(DaysFromCivil(year, month, day) + kUnixDelta));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999)
    return false;
  int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  out = TDateTime(static_cast<double>(ms) / kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime result;
  if (!TryEncodeTime(hour, minute, second, millisecond, result)) throw EConvertError("Invalid argument to time encode");
  return result;
}

bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& out) {
  TDateTime date;
  TDateTime time;
  if (!TryEncodeDate(p.Year, p.Month, p.Day, date) || !TryEncodeTime(p.Hour, p.Minute, p.Second, p.Millisecond, time))
    return false;
  out = date.Value() >= 0 ? TDateTime(date.Value() + time.Value()) : TDateTime(date.Value() - time.Value());
  return true;
}

TDateTime EncodeDateTime(const TDateTimeParts& parts) {
  TDateTime result;
  if (!TryEncodeDateTime(parts, result)) throw EConvertError("Invalid argument to date encode");
  return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return EncodeDateTime(TDateTimeParts{year, month, day, hour, minute, second, millisecond});
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  Stamp stamp = ToStamp(value);
  TDateTimeParts parts;
  CivilFromDays(stamp.days - kUnixDelta, parts.Year, parts.Month, parts.Day);
  int64_t ms = stamp.timeMs;
  parts.Millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  parts.Second = static_cast<int>(ms % 60);
  ms /= 60;
  parts.Minute = static_cast<int>(ms % 60);
  parts.Hour = static_cast<int>(ms / 60);
  return parts;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  TDateTimeParts parts = DecodeDateTime(value);
  year = parts.Year;
  month = parts.Month;
  day = parts.Day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  TDateTimeParts parts = DecodeDateTime(value);
  hour = parts.Hour;
  minute = parts.Minute;
  second = parts.Second;
  millisecond = parts.Millisecond;
}

TDateTime DateOf(TDateTime value) {
  return TDateTime(static_cast<double>(ToStamp(value).days));
}

TDateTime TimeOf(TDateTime value) {
  return TDateTime(static_cast<double>(ToStamp(value).timeMs) / kMSecsPerDay);
}

int YearOf(TDateTime value) {
  return DecodeDateTime(value).Year;
}
int MonthOf(TDateTime value) {
  return DecodeDateTime(value).Month;
}
int DayOf(TDateTime value) {
  return DecodeDateTime(value).Day;
}

int DayOfWeek(TDateTime value) {
  // Day 0 (1899-12-30) was a Saturday.
  int64_t days = ToStamp(value).days;
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

int64_t DateTimeToMilliseconds(TDateTime value) {
  Stamp stamp = ToStamp(value);
  return stamp.days * kMSecsPerDay + stamp.timeMs;
}

TDateTime MillisecondsToDateTime(int64_t milliseconds) {
  int64_t days = milliseconds / kMSecsPerDay;
  int64_t timeMs = milliseconds % kMSecsPerDay;
  if (timeMs < 0) {
    --days;
    timeMs += kMSecsPerDay;
  }
  return FromStamp(days, timeMs);
}

TDateTime IncMilliSecond(TDateTime value, int64_t milliseconds) {
  return MillisecondsToDateTime(DateTimeToMilliseconds(value) + milliseconds);
}
TDateTime IncSecond(TDateTime value, int64_t seconds) {
  return IncMilliSecond(value, seconds * 1000);
}
TDateTime IncMinute(TDateTime value, int64_t minutes) {
  return IncMilliSecond(value, minutes * 60000);
}
TDateTime IncHour(TDateTime value, int64_t hours) {
  return IncMilliSecond(value, hours * 3600000);
}
TDateTime IncDay(TDateTime value, int64_t days) {
  return IncMilliSecond(value, days * kMSecsPerDay);
}

TDateTime IncMonth(TDateTime value, int months) {
  Stamp stamp = ToStamp(value);
  int year, month, day;
  CivilFromDays(stamp.days - kUnixDelta, year, month, day);
  int64_t index = static_cast<int64_t>(year) * 12 + (month - 1) + months;
  int64_t newYear = index >= 0 ? index / 12 : (index - 11) / 12;
  int newMonth = static_cast<int>(index - newYear * 12) + 1;
  if (newYear < 1 || newYear > 9999) throw EConvertError("Invalid argument to date encode");
  int lastDay = DaysInAMonth(static_cast<int>(newYear), newMonth);
  if (day > lastDay) day = lastDay;
  return FromStamp(DaysFromCivil(newYear, newMonth, day) + kUnixDelta, stamp.timeMs);
}

}  // namespace zyl
