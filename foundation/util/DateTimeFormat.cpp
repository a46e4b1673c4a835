// The date and time parts of Format.h: FormatDateTime and the text-to-date readers.

#include <cctype>
#include <string>

#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"

namespace zyl {
namespace {

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool StartsWithIgnoreCase(std::string_view text, size_t pos, std::string_view prefix) {
  if (text.size() - pos < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Upper(text[pos + i]) != Upper(prefix[i])) return false;
  return true;
}

std::string Two(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

std::string Padded(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// A 12-hour clock is used when an AM/PM marker follows in the pattern.
bool HasAmPmAfter(std::string_view pattern, size_t pos) {
  char quote = 0;
  for (size_t i = pos; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (StartsWithIgnoreCase(pattern, i, "am/pm") || StartsWithIgnoreCase(pattern, i, "a/p") ||
               StartsWithIgnoreCase(pattern, i, "ampm")) {
      return true;
    }
  }
  return false;
}

void AppendDateTime(std::string& out, std::string_view pattern, TDateTime value, const TDateTimeParts& p,
                    const TFormatSettings& s, int depth) {
  if (depth > 2) return;  // a settings pattern that names itself must not loop
  char lastToken = ' ';
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c == '"' || c == '\'') {
      size_t end = pattern.find(c, i + 1);
      if (end == std::string_view::npos) end = pattern.size();
      out.append(pattern, i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    if (c == '/') {
      out += s.DateSeparator;
      ++i;
      continue;
    }
    if (c == ':') {
      out += s.TimeSeparator;
      ++i;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      out += c;
      ++i;
      continue;
    }
    char token = Upper(c);
    if (token == 'A') {
      bool pm = p.Hour >= 12;
      if (StartsWithIgnoreCase(pattern, i, "am/pm")) {
        out += pm ? "pm" : "am";
        if (std::isupper(static_cast<unsigned char>(c))) {
          out.back() = 'M';
          out[out.size() - 2] = pm ? 'P' : 'A';
        }
        i += 5;
      } else if (StartsWithIgnoreCase(pattern, i, "a/p")) {
        char mark = pm ? 'p' : 'a';
        out += std::isupper(static_cast<unsigned char>(c)) ? Upper(mark) : mark;
        i += 3;
      } else if (StartsWithIgnoreCase(pattern, i, "ampm")) {
        out += pm ? s.TimePMString : s.TimeAMString;
        i += 4;
      } else {
        out += c;
        ++i;
      }
      continue;
    }
    size_t count = 1;
    while (i + count < pattern.size() && Upper(pattern[i + count]) == token) ++count;
    if (token == 'M' && lastToken == 'H') token = 'N';
    switch (token) {
      case 'Y':
        out += count <= 2 ? Two(p.Year % 100) : Padded(p.Year, 4);
        break;
      case 'M':
        if (count == 1)
          out += std::to_string(p.Month);
        else if (count == 2)
          out += Two(p.Month);
        else if (count == 3)
          out += s.ShortMonthNames[static_cast<size_t>(p.Month - 1)];
        else
          out += s.LongMonthNames[static_cast<size_t>(p.Month - 1)];
        break;
      case 'D':
        if (count == 1)
          out += std::to_string(p.Day);
        else if (count == 2)
          out += Two(p.Day);
        else if (count == 3)
          out += s.ShortDayNames[static_cast<size_t>(DayOfWeek(value) - 1)];
        else if (count == 4)
          out += s.LongDayNames[static_cast<size_t>(DayOfWeek(value) - 1)];
        else if (count == 5)
          AppendDateTime(out, s.ShortDateFormat, value, p, s, depth + 1);
        else
          AppendDateTime(out, s.LongDateFormat, value, p, s, depth + 1);
        break;
      case 'H': {
        int hour = p.Hour;
        if (HasAmPmAfter(pattern, i + count)) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        out += count == 1 ? std::to_string(hour) : Two(hour);
        break;
      }
      case 'N':
        out += count == 1 ? std::to_string(p.Minute) : Two(p.Minute);
        break;
      case 'S':
        out += count == 1 ? std::to_string(p.Second) : Two(p.Second);
        break;
      case 'Z':
        out += count == 1 ? std::to_string(p.Millisecond) : Padded(p.Millisecond, 3);
        break;
      case 'T':
        AppendDateTime(out, count == 1 ? s.ShortTimeFormat : s.LongTimeFormat, value, p, s, depth + 1);
        break;
      case 'C':
        AppendDateTime(out, s.ShortDateFormat, value, p, s, depth + 1);
        if (p.Hour != 0 || p.Minute != 0 || p.Second != 0 || p.Millisecond != 0) {
          out += ' ';
          AppendDateTime(out, s.LongTimeFormat, value, p, s, depth + 1);
        }
        break;
      default:
        out.append(pattern, i, count);
        break;
    }
    lastToken = token;
    i += count;
  }
}

// ---- reading ---------------------------------------------------------------------------------------------

struct Scanner {
  std::string_view text;
  size_t pos = 0;

  void SkipBlanks() {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  bool AtEnd() const { return pos >= text.size(); }
  bool Char(char c) {
    SkipBlanks();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  // Reads digits; `length` gets how many there were.
  bool Number(int& value, size_t& length) {
    SkipBlanks();
    size_t start = pos;
    value = 0;
    while (pos < text.size() && pos - start < 9 && text[pos] >= '0' && text[pos] <= '9')
      value = value * 10 + (text[pos++] - '0');
    length = pos - start;
    return length > 0;
  }
};

// The day, month and year order of a short date format.
std::string DateOrder(const std::string& format) {
  std::string order;
  for (char c : format) {
    char u = Upper(c);
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
  }
  return order.size() == 3 ? order : "DMY";
}

int ExpandYear(int year, const TFormatSettings& s) {
  int currentYear = YearOf(Now());
  if (s.TwoDigitYearCenturyWindow <= 0) return year + currentYear / 100 * 100;
  int base = currentYear - s.TwoDigitYearCenturyWindow;
  year += base / 100 * 100;
  if (year < base) year += 100;
  return year;
}

bool ScanDate(Scanner& in, TDateTime& out, const TFormatSettings& s) {
  int n[3] = {0, 0, 0};
  size_t len[3] = {0, 0, 0};
  if (!in.Number(n[0], len[0]) || !in.Char(s.DateSeparator) || !in.Number(n[1], len[1])) return false;
  int count = 2;
  if (in.Char(s.DateSeparator)) {
    if (!in.Number(n[2], len[2])) return false;
    count = 3;
  }
  const std::string order = DateOrder(s.ShortDateFormat);
  int day = 0, month = 0, year = 0;
  size_t yearLength = 4;
  if (count == 2) {
    year = YearOf(Now());
    if (order == "MDY" || order == "YMD") {
      month = n[0];
      day = n[1];
    } else {
      day = n[0];
      month = n[1];
    }
  } else {
    for (size_t k = 0; k < 3; ++k) {
      switch (order[k]) {
        case 'D':
          day = n[k];
          break;
        case 'M':
          month = n[k];
          break;
        default:
          year = n[k];
          yearLength = len[k];
          break;
      }
    }
  }
  if (yearLength <= 2) year = ExpandYear(year, s);
  return TryEncodeDate(year, month, day, out);
}

bool ScanTime(Scanner& in, TDateTime& out, const TFormatSettings& s) {
  int hour = 0, minute = 0, second = 0, ms = 0;
  size_t length = 0;
  if (!in.Number(hour, length) || !in.Char(s.TimeSeparator) || !in.Number(minute, length)) return false;
  if (in.Char(s.TimeSeparator)) {
    if (!in.Number(second, length)) return false;
    if (in.Char('.') || (s.DecimalSeparator != '.' && in.Char(s.DecimalSeparator))) {
      if (!in.Number(ms, length) || length > 3) return false;
      for (; length < 3; ++length) ms *= 10;
    }
  }
  in.SkipBlanks();
  bool am = StartsWithIgnoreCase(in.text, in.pos, "AM") || StartsWithIgnoreCase(in.text, in.pos, "A");
  bool pm = StartsWithIgnoreCase(in.text, in.pos, "PM") || StartsWithIgnoreCase(in.text, in.pos, "P");
  if (am || pm) {
    if (hour < 1 || hour > 12) return false;
    in.pos += StartsWithIgnoreCase(in.text, in.pos, am ? "AM" : "PM") ? 2 : 1;
    hour %= 12;
    if (pm) hour += 12;
  }
  return TryEncodeTime(hour, minute, second, ms, out);
}

}  // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings) {
  std::string out;
  AppendDateTime(out, pattern, value, DecodeDateTime(value), settings, 0);
  return out;
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}

bool TryStrToDate(std::string_view text, TDateTime& out, const TFormatSettings& settings) {
  Scanner in{text};
  TDateTime date;
  if (!ScanDate(in, date, settings)) return false;
  in.SkipBlanks();
  if (!in.AtEnd()) return false;
  out = date;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& out, const TFormatSettings& settings) {
  Scanner in{text};
  TDateTime time;
  if (!ScanTime(in, time, settings)) return false;
  in.SkipBlanks();
  if (!in.AtEnd()) return false;
  out = time;
  return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& out, const TFormatSettings& settings) {
  Scanner in{text};
  TDateTime date;
  if (!ScanDate(in, date, settings)) return false;
  in.SkipBlanks();
  TDateTime time;
  if (!in.AtEnd()) {
    if (!ScanTime(in, time, settings)) return false;
    in.SkipBlanks();
    if (!in.AtEnd()) return false;
  }
  out = date.Value() >= 0 ? TDateTime(date.Value() + time.Value()) : TDateTime(date.Value() - time.Value());
  return true;
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDate(text, value, settings)) throw EConvertError("'" + std::string(text) + "' is not a valid date");
  return value;
}

TDateTime StrToTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToTime(text, value, settings)) throw EConvertError("'" + std::string(text) + "' is not a valid time");
  return value;
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDateTime(text, value, settings))
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return value;
}

}  // namespace zyl
