/*
 * Converts between TDateTime values and the texts the system reads and writes: ISO-8601 with a
 * zone offset, typed dates, mask-driven fields, SQL and display literals, and month/year pairs.
 * Text positions are 1-based through Copy, so a field past the end comes back empty instead of
 * raising. The holiday table and EasterSunday feed IsHoliday, which NextBusinessDay calls
 * repeatedly until a day is neither a holiday nor a weekend. FirstDayOf turns a TMonthYear back
 * into a date through the lenient reader.
 */
#include "foundation/util/Dates.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"

namespace zyl {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The part of a text between 1-based positions, as the original's Copy: empty beyond the end.
std::string_view Copy(std::string_view text, size_t position, size_t count) {
  // Position 0 and positions past the end give an empty view; substr clamps a count that runs past
  // the end, so Copy("2025-03", 6, 4) gives "03".
  if (position < 1 || position > text.size()) return {};
  return text.substr(position - 1, count);
}

int FieldAt(std::string_view text, size_t position, size_t count) {
  return StrToInt(Copy(text, position, count));
}

// One row of the holiday table: a movable row uses offsetOrMonth as days from Easter Sunday and
// leaves day unused, while a fixed row holds the month and the day.
struct Holiday {
  enum Kind { Movable, Fixed } kind;
  int offsetOrMonth;  // days from Easter, or the month
  int day;
  const char* name;
};

// Movable dates first (in this order), then the fixed ones. Good Friday moves with Easter.
constexpr Holiday kHolidays[] = {
    {Holiday::Movable, -47, 0, "Carnaval (Terça-Feira)"},
    {Holiday::Movable, -46, 0, "Quarta-Feira de Cinzas"},
    {Holiday::Movable, 60, 0, "Corpus Christi"},
    {Holiday::Movable, -2, 0, "Sexta-feira Santa"},
    {Holiday::Fixed, 1, 1, "Confraternização Universal"},
    {Holiday::Fixed, 4, 21, "Tiradentes"},
    {Holiday::Fixed, 5, 1, "Dia Mundial do Trabalho"},
    {Holiday::Fixed, 9, 7, "Independência do Brasil"},
    {Holiday::Fixed, 10, 12, "Nossa Senhora Aparecida"},
    {Holiday::Fixed, 11, 2, "Finados"},
    {Holiday::Fixed, 11, 15, "Proclamação da República"},
    {Holiday::Fixed, 11, 20, "Consciência Negra"},
    {Holiday::Fixed, 12, 25, "Natal"},
};

// NaN and infinities fail the first test, so they count as invalid before the range is compared.
bool IsValidDate(TDateTime date) {
  // 0001-01-01 .. 9999-12-31
  return std::isfinite(date.Value()) && date.Value() > -693594.0 && date.Value() < 2958466.0;
}

}  // namespace

// Rebuilds the local moment as a std::tm and lets mktime fill tm_gmtoff, in seconds east of UTC;
// negating it and dividing by 60 gives minutes west, so -10800 becomes 180.
int LocalTimeZoneBias(TDateTime localTime) {
  TDateTimeParts p = DecodeDateTime(localTime);
  std::tm local{};
  local.tm_year = p.Year - 1900;
  local.tm_mon = p.Month - 1;
  local.tm_mday = p.Day;
  local.tm_hour = p.Hour;
  local.tm_min = p.Minute;
  local.tm_sec = p.Second;
  // A value of -1 lets mktime decide from the zone rules whether daylight saving applies at that
  // moment, so the bias can change across the year.
  local.tm_isdst = -1;
  // A moment mktime cannot represent gives a bias of 0, which makes DateTimeToIso8601 write "Z".
  if (std::mktime(&local) == static_cast<std::time_t>(-1)) return 0;
  return static_cast<int>(-local.tm_gmtoff / 60);
}

std::string DateTimeToIso8601(TDateTime value, bool asUtc) {
  return DateTimeToIso8601(value, asUtc, asUtc ? 0 : LocalTimeZoneBias(value));
}

std::string DateTimeToIso8601(TDateTime value, bool asUtc, int biasMinutes) {
  std::string text = FormatDateTime("yyyy'-'mm'-'dd'T'hh':'nn':'ss'.'zzz", value);
  if (asUtc || biasMinutes == 0) return text + "Z";
  int magnitude = std::abs(biasMinutes);
  // The sign is inverted because the bias counts minutes west: 180 gives "-03:00", and -330 gives
  // a magnitude of 330 and "+05:30".
  return Format("%s%s%.02d:%.02d", text, biasMinutes > 0 ? "-" : "+", magnitude / 60, magnitude % 60);
}

TDateTime Iso8601ToDateTime(std::string_view text) {
  if (text.empty()) return TDateTime();
  // The separators at positions 5, 8, 11, 14 and 17 are never checked, so "2025/03/14 09:05:00"
  // reads the same as the ISO form.
  return EncodeDateTime(FieldAt(text, 1, 4), FieldAt(text, 6, 2), FieldAt(text, 9, 2), FieldAt(text, 12, 2),
                        FieldAt(text, 15, 2), FieldAt(text, 18, 2), 0);
}

TDateTime LenientStrToDate(std::string_view text) {
  // Every non-digit is dropped, so separators carry no meaning: "14/03/25" and "140325" both
  // become "140325", giving day 14, month 3 and year 25.
  std::string digits;
  for (char c : text)
    if (IsDigit(c)) digits += c;
  auto part = [&](size_t position, size_t count) {
    std::string_view field = Copy(digits, position, count);
    // A field past the end of the digits is 0, and 0 triggers the defaults below.
    return field.empty() ? 0 : StrToInt(field);
  };
  int day = part(1, 2);
  int month = part(3, 2);
  int year = part(5, 4);
  TDateTime today = Today();
  if (day == 0) return today;
  // Misaligned input shows the rules: "5/3/25" becomes "5325", so the day is 53, the month 25 is
  // capped to 12, the year comes from today, and the day is then capped to 31.
  if (month > 12) month = 12;
  if (month == 0) month = MonthOf(today);
  if (year == 0) year = YearOf(today);
  // 25 becomes 2025 and 85 becomes 1985; three-digit and early four-digit years such as 950 or
  // 1850 become 1900.
  if (year < 80)
    year += 2000;
  else if (year < 100)
    year += 1900;
  else if (year < 1900)
    year = 1900;
  else if (year >= 2200)
    year = 2199;
  // The day is capped last because it needs the final year and month: 29 in February of a non-leap
  // year becomes 28.
  if (day > DaysInAMonth(year, month)) day = DaysInAMonth(year, month);
  return EncodeDate(year, month, day);
}

TDateTime StrToDateByMask(std::string_view mask, std::string_view text, TDateTime fallback) {
  // Characters of the text beyond the mask's length are ignored.
  if (text.size() < mask.size()) {
    if (fallback.Value() > 0) return fallback;
    throw EConvertError("Format \"" + std::string(mask) + "\" is different from input Date \"" + std::string(text) +
                        "\"");
  }
  std::string day, month, year, hour, minute, second;
  for (size_t i = 0; i < mask.size(); ++i) {
    // Case is folded, so both 'm' and 'M' collect the month and minutes need 'N'. Mask "dd/mm/yyyy
    // hh:nn" on "14/03/2025 09:30" gives 14, 03, 2025, 09 and 30, with seconds 0. Other mask
    // characters skip their text character.
    switch (std::toupper(static_cast<unsigned char>(mask[i]))) {
      case 'D':
        day += text[i];
        break;
      case 'M':
        month += text[i];
        break;
      case 'Y':
        year += text[i];
        break;
      case 'H':
        hour += text[i];
        break;
      case 'N':
        minute += text[i];
        break;
      case 'S':
        second += text[i];
        break;
      default:
        break;
    }
  }
  // Only the time fields fall back to 0 when the mask has no letter for them; year, month and day
  // always go to StrToInt.
  auto orZero = [](const std::string& field) { return field.empty() ? 0 : StrToInt(field); };
  return EncodeDateTime(StrToInt(year), StrToInt(month), StrToInt(day), orZero(hour), orZero(minute), orZero(second),
                        0);
}

TDateTime AddMonths(int months, TDateTime date) {
  return IncMonth(date, months);
}

int DaysInMonth(int month, int year) {
  return DaysInAMonth(year, month);
}

std::string MonthName(int month, const TFormatSettings& settings) {
  if (month < 1 || month > 12) return {};
  std::string name = settings.LongMonthNames[static_cast<size_t>(month - 1)];
  // Only an ASCII lowercase first byte is raised; a name starting with a multi-byte UTF-8 letter
  // is returned unchanged.
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

TDateTime EasterSunday(int year) {
  // The anonymous Gregorian algorithm (Meeus/Jones/Butcher).
  int a = year % 19;
  int b = year / 100;
  int c = year % 100;
  int d = b / 4;
  int e = b % 4;
  int f = (b + 8) / 25;
  int g = (b - f + 1) / 3;
  int h = (19 * a + b - d - g + 15) % 30;
  int i = c / 4;
  int k = c % 4;
  int l = (32 + 2 * e + 2 * i - h - k) % 7;
  int m = (a + 11 * h + 22 * l) / 451;
  int month = (h + l - 7 * m + 114) / 31;
  // Traced for 2025: a=11, b=20, c=25, h=23, l=6, m=0, so the sum is 23+6+114=143, giving month
  // 143/31=4 and day 143%31+1=20, that is April 20.
  int day = (h + l - 7 * m + 114) % 31 + 1;
  return EncodeDate(year, month, day);
}

bool IsHoliday(TDateTime date, std::string* name) {
  if (!IsValidDate(date)) return false;
  // DateOf drops the time of day, so any moment of the holiday compares equal to the Easter-based
  // day.
  TDateTime day = DateOf(date);
  int year, month, dayOfMonth;
  DecodeDate(day, year, month, dayOfMonth);
  TDateTime easter = EasterSunday(year);
  // The first matching row wins, so when a movable holiday falls on a fixed one, the movable name
  // is reported.
  for (const Holiday& holiday : kHolidays) {
    bool match = holiday.kind == Holiday::Movable ? day == IncDay(easter, holiday.offsetOrMonth)
                                                  : month == holiday.offsetOrMonth && dayOfMonth == holiday.day;
    if (match) {
      if (name) *name = holiday.name;
      return true;
    }
  }
  return false;
}

TDateTime NextBusinessDay(TDateTime date) {
  TDateTime day = DateOf(date);
  // A long weekend can chain a holiday, a weekend and another holiday: move until nothing applies.
  for (;;) {
    std::string name;
    if (IsHoliday(day, &name)) {
      // Carnival Tuesday jumps two days to pass Ash Wednesday, which the table places on the
      // following day (Easter -46).
      day = IncDay(day, name == "Carnaval (Terça-Feira)" ? 2 : 1);
      continue;
    }
    int weekDay = DayOfWeek(day);
    // Day code 7 moves two days and code 1 moves one day; every step only moves forward, and the
    // loop checks the new day for holidays again.
    if (weekDay == 7) {
      day = IncDay(day, 2);
      continue;
    }
    if (weekDay == 1) {
      day = IncDay(day, 1);
      continue;
    }
    return day;
  }
}

std::string SqlDate(TDateTime date) {
  if (!IsValidDate(date)) return "'Null'";
  // March 14, 2025 becomes '14.03.2025' with the single quotes included.
  std::string literal(1, '\'');
  literal += FormatDateTime("dd.mm.yyyy", date);
  literal += '\'';
  return literal;
}

std::string DisplayDate(TDateTime date) {
  if (!IsValidDate(date)) return {};
  return FormatDateTime("dd/mm/yyyy", date, DisplayFormatSettings());
}

TMonthYear MonthYearFromText(std::string_view text) {
  auto number = [](std::string_view field) {
    // Non-numeric text becomes 0 through the default, and a negative number is clamped to 0.
    int value = StrToIntDef(field, 0);
    return value < 0 ? 0 : value;
  };
  int month = 0;
  int year = 0;
  size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    month = number(text.substr(0, slash));
    // At most four characters after the slash are read, so "03/20251" gives 2025; a short year
    // such as "3/25" stays 25.
    year = number(text.substr(slash + 1, 4));
  } else {
    month = number(text.substr(0, 2));
    year = YearOf(Today());
  }
  TMonthYear value;
  // Values beyond the field widths become 0, which leaves an empty TMonthYear rather than a
  // wrapped number.
  value.Month = static_cast<uint8_t>(month > 255 ? 0 : month);
  value.Year = static_cast<uint16_t>(year > 65535 ? 0 : year);
  return value;
}

TMonthYear MonthYearOf(TDateTime date) {
  int year, month, day;
  DecodeDate(date, year, month, day);
  return TMonthYear{static_cast<uint16_t>(year), static_cast<uint8_t>(month)};
}

std::string MonthYearToText(TMonthYear value) {
  if (value.IsEmpty()) return {};
  return Format("%.2d/%.4d", static_cast<int>(value.Month), static_cast<int>(value.Year));
}

TDateTime FirstDayOf(TMonthYear value) {
  // {2025, 3} becomes "01032025". Year 25 is written as "0025", read as 25 and then turned into
  // 2025. An empty value gives "01000000", the first day of today's month and year.
  return LenientStrToDate(Format("01%.2d%.4d", static_cast<int>(value.Month), static_cast<int>(value.Year)));
}

TMonthYear AddMonths(TMonthYear value, int months) {
  if (value.IsEmpty()) return value;
  // Counts months from year 0: {2025, 11} plus 3 is 2025*12+10+3 = 24313, which divides into year
  // 2026 with remainder 1, that is month 2.
  int index = value.Year * 12 + (value.Month - 1) + months;
  if (index < 12) index = 12;  // year 1 at the earliest
  return TMonthYear{static_cast<uint16_t>(index / 12), static_cast<uint8_t>(index % 12 + 1)};
}

}  // namespace zyl
