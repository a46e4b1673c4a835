#pragma once

// Date-times as the original platform counted them: days since 30 December 1899 as a double, the fraction
// being the time of day (0.5 is noon). Before that day the value is negative and its fraction is still the
// time of day: -1.25 is 29 December 1899 at 06:00.

#include <compare>
#include <cstdint>

namespace zyl {

class TDateTime {
public:
  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double days) : value_(days) {}

  constexpr double Value() const { return value_; }

  constexpr auto operator<=>(const TDateTime&) const = default;

  // Plain arithmetic on the day count, as the original allowed (use IncDay and friends across 1899-12-30).
  constexpr TDateTime& operator+=(double days) {
    value_ += days;
    return *this;
  }
  constexpr TDateTime& operator-=(double days) {
    value_ -= days;
    return *this;
  }
  friend constexpr TDateTime operator+(TDateTime a, double days) { return a += days; }
  friend constexpr TDateTime operator-(TDateTime a, double days) { return a -= days; }
  friend constexpr double operator-(TDateTime a, TDateTime b) { return a.value_ - b.value_; }

private:
  double value_ = 0;
};

// The calendar fields of a date-time.
struct TDateTimeParts {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
  bool operator==(const TDateTimeParts&) const = default;
};

inline constexpr int64_t kMSecsPerDay = 86400000;

bool IsLeapYear(int year);
// Days of the month (28 to 31); 0 for a month outside 1..12.
int DaysInAMonth(int year, int month);

// Date from year 1..9999, month and day; the Encode forms raise EConvertError on invalid fields.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);
// Time of day from hour 0..23, minute, second, millisecond.
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
bool TryEncodeDateTime(const TDateTimeParts& parts, TDateTime& out);
TDateTime EncodeDateTime(const TDateTimeParts& parts);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

// Fields of a date-time, the time rounded to the nearest millisecond (as the original did).
TDateTimeParts DecodeDateTime(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

// The day without its time, and the time of day alone (0 <= TimeOf < 1).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// Calendar steps that keep the time of day, also across 1899-12-30.
TDateTime IncDay(TDateTime value, int64_t days = 1);
TDateTime IncHour(TDateTime value, int64_t hours = 1);
TDateTime IncMinute(TDateTime value, int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime value, int64_t milliseconds = 1);
// Adds months keeping the day, or the last day of a shorter month.
TDateTime IncMonth(TDateTime value, int months = 1);

// Milliseconds on a straight time line (day count * kMSecsPerDay + time of day) and back.
int64_t DateTimeToMilliseconds(TDateTime value);
TDateTime MillisecondsToDateTime(int64_t milliseconds);

}  // namespace zyl
