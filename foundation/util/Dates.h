#pragma once

// Date helpers of the base library: ISO-8601 text, lenient and mask-driven reading, month/year values,
// SQL and display literals, Easter, the national holidays of Brazil and the next business day.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/util/DateTime.h"
#include "foundation/util/FormatSettings.h"

namespace zyl {

// ---- ISO-8601 --------------------------------------------------------------------------------------------

// Minutes to add to local time to get UTC at the given local moment (positive west of Greenwich: 180 in
// Brasília), from the C library's zone rules.
int LocalTimeZoneBias(TDateTime localTime);
// "yyyy-mm-ddThh:nn:ss.zzzZ". With asUtc false the "Z" becomes the local offset ("-03:00") when the bias is
// not 0; with asUtc true the value is taken as UTC already and keeps the "Z".
std::string DateTimeToIso8601(TDateTime value, bool asUtc);
std::string DateTimeToIso8601(TDateTime value, bool asUtc, int biasMinutes);
// Fixed positions (year 1-4, month 6-7, day 9-10, hour 12-13, minute 15-16, second 18-19); milliseconds and
// any zone suffix ignored; empty text gives 0. A missing or non-numeric field raises EConvertError.
TDateTime Iso8601ToDateTime(std::string_view text);

// ---- reading dates ---------------------------------------------------------------------------------------

// Reads what a person typed: only the digits count, ddmmyyyy; missing parts come from today (a day of 0 is
// today), the month is capped at 12, the day at the month's last day; two-digit years below 80 are 20xx,
// 80 to 99 are 19xx; years are kept within 1900..2199.
TDateTime LenientStrToDate(std::string_view text);
// Each mask letter D, M, Y, H, N, S (case ignored) takes the character at the same position of the text.
// A text shorter than the mask gives the fallback when it is above 0, else raises EConvertError.
TDateTime StrToDateByMask(std::string_view mask, std::string_view text, TDateTime fallback = TDateTime());

// ---- calendar ------------------------------------------------------------------------------------------

// The month increment of the calendar: the day is kept, or the month's last day when shorter.
TDateTime AddMonths(int months, TDateTime date);
int DaysInMonth(int month, int year);
// The settings' long month name with its first letter in upper case ("Março").
std::string MonthName(int month, const TFormatSettings& settings = DisplayFormatSettings());
// Gregorian Easter Sunday.
TDateTime EasterSunday(int year);
// The national holiday on the date's day, if any, and its name.
bool IsHoliday(TDateTime date, std::string* name = nullptr);
// The date's day when it is a business day, else the first business day after it (weekends and holidays
// skipped).
TDateTime NextBusinessDay(TDateTime date);

// ---- literals ------------------------------------------------------------------------------------------

// 'dd.mm.yyyy' with its quotes, as the statements write dates; 'Null' when the value is no valid date.
std::string SqlDate(TDateTime date);
// dd/mm/yyyy; empty when the value is no valid date.
std::string DisplayDate(TDateTime date);

// ---- month/year -------------------------------------------------------------------------------------------

// A month of a year; empty when either part is 0.
struct TMonthYear {
  uint16_t Year = 0;
  uint8_t Month = 0;
  bool IsEmpty() const { return Year == 0 || Month == 0; }
  bool operator==(const TMonthYear&) const = default;
};

// "mm/yyyy" (up to four year characters after the '/'), or "mm" of the current year; non-numbers give 0.
TMonthYear MonthYearFromText(std::string_view text);
TMonthYear MonthYearOf(TDateTime date);
// "03/2025"; empty text for an empty value.
std::string MonthYearToText(TMonthYear value);
// The first day of the month (read like a typed date, so short years follow the lenient rules).
TDateTime FirstDayOf(TMonthYear value);
// Months added; an empty value stays as it is.
TMonthYear AddMonths(TMonthYear value, int months);

}  // namespace zyl
