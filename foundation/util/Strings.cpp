#include "foundation/util/Strings.h"

#include <algorithm>
#include <cmath>

#include "foundation/util/Format.h"
#include "foundation/util/SqlText.h"
#include "foundation/util/Utf8.h"

namespace zyl {
namespace {

// ---- UTF-8 -----------------------------------------------------------------------------------------------

// Invalid sequences are read byte by byte as Latin-1, so nothing is lost or throws.
std::u32string Decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    std::optional<char32_t> cp = NextCodePoint(text, i);
    out += cp ? *cp : static_cast<char32_t>(static_cast<unsigned char>(text[i++]));
  }
  return out;
}

std::string Encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) AppendUtf8(out, cp);
  return out;
}

char32_t ToUpper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char32_t ToLower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

std::u32string TrimU(std::u32string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && text[start] <= U' ') ++start;
  while (end > start && text[end - 1] <= U' ') --end;
  return std::u32string(text.substr(start, end - start));
}

std::u32string PaddingOf(char fill, size_t count) {
  return std::u32string(count, static_cast<unsigned char>(fill));
}

// ---- accents -----------------------------------------------------------------------------------------------

// The plain form of a Latin-1 letter, or nullptr.
const char* PlainLetter(char32_t c) {
  static const char* const kUpper[] = {
      "A", "A", "A", "A", "A", "A", "AE", "C",     "E", "E", "E", "E", "I", "I", "I",     "I",   // C0-CF
      "D", "N", "O", "O", "O", "O", "O",  nullptr, "O", "U", "U", "U", "U", "Y", nullptr, "ss",  // D0-DF
      "a", "a", "a", "a", "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",     "i",   // E0-EF
      "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", nullptr, "y",   // F0-FF
  };
  if (c >= 0xC0 && c <= 0xFF) return kUpper[c - 0xC0];
  if (c == 0xAA) return "a";  // ª
  if (c == 0xBA) return "o";  // º
  return nullptr;
}

// ---- wrapping ------------------------------------------------------------------------------------------------

struct WrappedLine {
  std::u32string Text;
  bool EndsParagraph = false;
};

std::u32string CollapseBlanks(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text)
    if (c != U' ' || out.empty() || out.back() != U' ') out += c;
  return out;
}

std::vector<WrappedLine> BreakLines(std::u32string rest, int width, int firstLineWidth, size_t maxLines) {
  std::vector<WrappedLine> lines;
  while (!rest.empty() && lines.size() < maxLines) {
    const size_t w = static_cast<size_t>(std::max(1, lines.empty() ? firstLineWidth : width));
    WrappedLine line;
    size_t lineBreak = rest.find_first_of(U"\r\n");
    if (lineBreak != std::u32string::npos && lineBreak <= w) {
      line.Text = rest.substr(0, lineBreak);
      rest = TrimU(std::u32string_view(rest).substr(lineBreak));
      line.EndsParagraph = true;
    } else if (rest.size() <= w) {
      line.Text = rest;
      rest.clear();
      line.EndsParagraph = true;
    } else {
      size_t blank = rest.find_last_of(U' ', w);  // at or before position w + 1
      size_t cut = blank == std::u32string::npos || blank == 0 ? w : blank;
      line.Text = rest.substr(0, cut);
      rest = TrimU(std::u32string_view(rest).substr(cut));
      line.EndsParagraph = rest.empty();
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Widens the gaps between words from the right, one blank per gap and pass, until the line is `width` long.
std::u32string Justify(std::u32string line, size_t width) {
  size_t firstWord = line.find_first_not_of(U' ');
  if (firstWord == std::u32string::npos || line.find(U' ', firstWord) == std::u32string::npos) return line;
  while (line.size() < width) {
    for (size_t i = line.size(); i-- > firstWord && line.size() < width;) {
      if (line[i] != U' ') continue;
      size_t runStart = i;
      while (runStart > firstWord && line[runStart - 1] == U' ') --runStart;
      line.insert(runStart, 1, U' ');
      i = runStart;
    }
  }
  return line;
}

std::string CommaQuoted(const std::string& item) {
  bool quote = std::any_of(item.begin(), item.end(),
                           [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ','; });
  if (!quote) return item;
  std::string out = "\"";
  for (char c : item) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// ---- flags, conditions, arrays -------------------------------------------------------------------------------

std::string BoolToSN(bool value) {
  return value ? "S" : "N";
}

bool SNToBool(std::string_view text) {
  return !text.empty() && (text[0] == '1' || text[0] == 'S');
}

std::string Trim(std::string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(start, end - start));
}

std::string TrimLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(0, end));
}

bool IsBlank(std::string_view text) {
  return Trim(text).empty();
}

bool IsNotBlank(std::string_view text) {
  return !IsBlank(text);
}

std::string IfBlank(std::string_view text, std::string_view fallback) {
  return std::string(IsBlank(text) ? fallback : text);
}

std::string UpperCase(std::string_view text) {
  std::u32string chars = Decode(text);
  for (char32_t& c : chars) c = ToUpper(c);
  return Encode(chars);
}

std::string LowerCase(std::string_view text) {
  std::u32string chars = Decode(text);
  for (char32_t& c : chars) c = ToLower(c);
  return Encode(chars);
}

bool SameText(std::string_view a, std::string_view b) {
  return LowerCase(a) == LowerCase(b);
}

std::string AsciiUpperCase(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}

bool AsciiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

std::string AsciiTrim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

bool TextInArray(std::string_view text, const std::vector<std::string>& items) {
  const std::string lower = LowerCase(text);
  return std::any_of(items.begin(), items.end(), [&](const std::string& item) { return LowerCase(item) == lower; });
}

std::vector<std::string> MapStrings(const std::vector<std::string>& items,
                                    const std::function<std::string(const std::string&)>& function) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const std::string& item : items) out.push_back(function(item));
  return out;
}

std::vector<std::string> FilterStrings(const std::vector<std::string>& items,
                                       const std::function<bool(const std::string&)>& predicate) {
  std::vector<std::string> out;
  for (const std::string& item : items)
    if (predicate(item)) out.push_back(item);
  return out;
}

std::vector<std::string> DistinctStrings(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  for (const std::string& item : items)
    if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
  return out;
}

std::vector<std::string> StringArray(std::initializer_list<std::string_view> items) {
  return std::vector<std::string>(items.begin(), items.end());
}

// ---- digits, characters, padding ----------------------------------------------------------------------------

std::string OnlyDigits(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string OnlyLettersAndDigits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) out += c;
  }
  return out;
}

std::string OnlyNumericChars(std::string_view text) {
  std::string out;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == ',' || c == '.') out += c;
  return out;
}

std::string NumericText(std::string_view text, const TFormatSettings& settings) {
  std::string out;
  bool comma = false;
  bool minus = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      out += c;
    } else if (c == ',' && !comma) {
      comma = true;
      out += settings.DecimalSeparator;
    } else if (c == '-' && !minus) {
      minus = true;
      out += c;
    }
  }
  return out.empty() ? "0" : out;
}

std::string ZeroPad(const Variant& value, int width) {
  std::string digits;
  if (value.IsEmptyOrNull())
    digits = "0";
  else if (value.Type() == TVarType::String)
    digits = OnlyDigits(value.AsString());
  else
    digits = IntToStr(value.AsInt64());
  if (width > static_cast<int>(digits.size())) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

std::string Pad(std::string_view side, int width, char fill, bool cut, std::string_view text) {
  std::u32string chars = Decode(text);
  const size_t target = static_cast<size_t>(std::max(0, width));
  const size_t missing = chars.size() < target ? target - chars.size() : 0;
  if (side == "D" || side == "d") {
    chars += PaddingOf(fill, missing);
  } else if (side == "E" || side == "e") {
    chars.insert(0, PaddingOf(fill, missing));
  } else {
    chars = PaddingOf(fill, missing / 2) + chars + PaddingOf(fill, missing - missing / 2);
  }
  if (cut && chars.size() > target) chars.resize(target);
  return Encode(chars);
}

std::string PadLeft(std::string_view text, int width, char fill) {
  return Pad("E", width, fill, false, text);
}

std::string Align(std::string_view text, int width, int mode, char fill) {
  std::u32string chars = Decode(text);
  const size_t target = static_cast<size_t>(std::max(0, width));
  if (chars.size() > target) chars.resize(target);
  const size_t missing = target - chars.size();
  if (mode == 0)
    chars += PaddingOf(fill, missing);
  else if (mode == 1)
    chars = PaddingOf(fill, missing / 2) + chars + PaddingOf(fill, missing - missing / 2);
  else if (mode == 2)
    chars.insert(0, PaddingOf(fill, missing));
  return Encode(chars);
}

std::string RepeatChar(std::string_view text, int n) {
  std::u32string chars = Decode(text);
  if (chars.empty() || n <= 0) return {};
  return Encode(std::u32string(static_cast<size_t>(n), chars[0]));
}

std::string Spaces(int n) {
  return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string();
}

std::string PositiveIntText(int64_t n, int width) {
  if (n <= 0) return {};
  std::string text = IntToStr(n);
  if (width > static_cast<int>(text.size())) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

std::string ReplaceChar(std::string_view text, char from, char to, bool doubled) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != from) {
      out += c;
      continue;
    }
    out += to;
    if (doubled) out += to;
  }
  return out;
}

std::string TrimLeftChar(std::string_view text, char c) {
  size_t start = 0;
  while (start < text.size() && text[start] == c) ++start;
  return std::string(text.substr(start));
}

std::string TrimChars(std::string_view text, std::string_view set) {
  size_t start = text.find_first_not_of(set);
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(set);
  return std::string(text.substr(start, end - start + 1));
}

char32_t CharAt(std::string_view text, int position) {
  std::u32string chars = Decode(text);
  if (position < 1 || static_cast<size_t>(position) > chars.size()) return 0;
  return chars[static_cast<size_t>(position) - 1];
}

std::string FirstUpper(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string ProperCase(std::string_view text) {
  static const std::vector<std::string> kLowerWords = {"de", "da", "dos", "das", "no", "na", "à", "às"};
  std::u32string chars = Decode(LowerCase(text));
  std::u32string out;
  size_t wordIndex = 0;
  size_t i = 0;
  while (i <= chars.size()) {
    size_t end = chars.find(U' ', i);
    if (end == std::u32string::npos) end = chars.size();
    std::u32string word = chars.substr(i, end - i);
    if (!word.empty() &&
        (wordIndex == 0 || std::find(kLowerWords.begin(), kLowerWords.end(), Encode(word)) == kLowerWords.end()))
      word[0] = ToUpper(word[0]);
    if (wordIndex > 0) out += U' ';
    out += word;
    ++wordIndex;
    i = end + 1;
  }
  return Encode(out);
}

std::string RemoveAccents(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : Decode(text)) {
    if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else if (const char* plain = PlainLetter(c))
      out += plain;
    else
      out += ' ';
  }
  return out;
}

std::string RemoveAccentsUpper(std::string_view text) {
  return UpperCase(RemoveAccents(text));
}

// ---- numbers and masks ----------------------------------------------------------------------------------

std::string FormatNumberGrouped(int decimals, double x, const TFormatSettings& settings) {
  if (!std::isfinite(x)) return {};
  std::string picture =
      decimals == 0 ? "#,##0" : "#,##0." + std::string(static_cast<size_t>(std::max(0, decimals)), '0');
  return FormatFloat(picture, x, settings);
}

std::string FormatNumberDecimals(int n, double x, const TFormatSettings& settings) {
  if (!std::isfinite(x)) return {};
  switch (n) {
    case 0:
      return FormatFloat("##0", x, settings);
    case 1:
    case -1:
      return FormatFloat("##0.0", x, settings);
    case 2:
    case -2:
      return FormatFloat("##0.00", x, settings);
    default:
      if (n >= 3 && n <= 9) return FormatFloat("##0." + std::string(static_cast<size_t>(n), '0'), x, settings);
      return FormatNumberGrouped(n, x, settings);
  }
}

std::string FormatCpfCnpj(std::string_view text) {
  std::string digits = OnlyDigits(text);
  if (digits.size() == 11) return MaskText("999.999.999-99;0;_", digits);
  if (digits.size() == 14) return MaskText("99.999.999/9999-99;0;_", digits);
  return std::string(text);
}

std::string FormatCep(std::string_view text) {
  return MaskText("99.999-999;0; ", OnlyDigits(text));
}

std::string MaskText(std::string_view mask, std::string_view text) {
  // "mask;saveLiterals;blank": the last two fields are options when present.
  std::u32string maskChars = Decode(mask);
  bool saveLiterals = true;
  char32_t blank = U'_';
  {
    std::vector<size_t> separators;
    for (size_t i = 0; i < maskChars.size(); ++i) {
      if (maskChars[i] == U'\\') {
        ++i;
        continue;
      }
      if (maskChars[i] == U';') separators.push_back(i);
    }
    if (!separators.empty()) {
      size_t first = separators.size() >= 2 ? separators[separators.size() - 2] : separators.back();
      std::u32string options = maskChars.substr(first + 1);
      maskChars.resize(first);
      size_t split = options.find(U';');
      std::u32string save = options.substr(0, split);
      saveLiterals = !(save.size() == 1 && save[0] == U'0');
      if (split != std::u32string::npos && split + 1 < options.size()) blank = options[split + 1];
    }
  }
  const std::u32string value = Decode(text);
  size_t next = 0;
  enum { None, Upper, Lower } caseMode = None;
  std::u32string out;
  for (size_t i = 0; i < maskChars.size(); ++i) {
    char32_t m = maskChars[i];
    switch (m) {
      case U'!':
        continue;
      case U'>':
        if (i + 1 < maskChars.size() && maskChars[i + 1] == U'<') {
          caseMode = None;
          ++i;
        } else {
          caseMode = Upper;
        }
        continue;
      case U'<':
        caseMode = Lower;
        continue;
      case U'0':
      case U'9':
      case U'#':
      case U'L':
      case U'l':
      case U'A':
      case U'a':
      case U'C':
      case U'c': {
        char32_t c = next < value.size() ? value[next++] : blank;
        if (caseMode == Upper) c = ToUpper(c);
        if (caseMode == Lower) c = ToLower(c);
        out += c;
        continue;
      }
      case U'\\':
        if (i + 1 < maskChars.size()) m = maskChars[++i];
        break;
      default:
        break;
    }
    out += m;
    if (saveLiterals && next < value.size() && value[next] == m) ++next;
  }
  return Encode(out);
}

std::string VariantToSqlText(const Variant& value) {
  switch (value.Type()) {
    case TVarType::Empty:
    case TVarType::Null:
      return "NULL";
    case TVarType::Integer:
    case TVarType::Int64:
      return IntToStr(value.AsInt64());
    case TVarType::Double: {
      double number = value.AsFloat();
      if (!std::isfinite(number)) throw EConvertError("Invalid floating point value for SQL: " + FloatToStr(number));
      return FloatToStr(number);
    }
    case TVarType::Currency:
      return value.AsCurrency().ToSqlText();
    case TVarType::DateTime: {
      TDateTime moment = value.AsDateTime();
      TDateTimeParts parts = DecodeDateTime(moment);
      std::string pattern = "dd.mm.yyyy";
      if (parts.Hour || parts.Minute || parts.Second || parts.Millisecond) pattern += " hh:nn:ss";
      if (parts.Millisecond) pattern += ".zzz";
      return "'" + FormatDateTime(pattern, moment) + "'";
    }
    case TVarType::Boolean:
      return value.AsBoolean() ? "'S'" : "'N'";
    case TVarType::String:
      return QuotedSql(Trim(value.AsString()));
  }
  return {};
}

// ---- splitting and joining -------------------------------------------------------------------------------

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  // Separators and line breaks both end an item; a final line break ends the last item without opening
  // another, a final separator opens one more (empty) item.
  std::string current;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == separator) {
      items.push_back(Trim(current));
      current.clear();
      open = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      items.push_back(Trim(current));
      current.clear();
      open = false;
    } else {
      current += c;
      open = true;
    }
  }
  if (open) items.push_back(Trim(current));
  return items;
}

void SplitInto(char separator, std::string_view text, std::vector<std::string>& list) {
  list = Split(text, separator);
}

std::string ToDelimitedText(std::string_view text, char separator) {
  if (text.empty()) return {};
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != separator) continue;
    items.push_back(Trim(text.substr(start, i - start)));
    start = i + 1;
  }
  items.push_back(Trim(text.substr(start)));
  if (items.size() == 1 && items[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += CommaQuoted(items[i]);
  }
  return out;
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string JoinInts(const std::vector<int>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += std::to_string(items[i]);
  }
  return out;
}

std::vector<int> SplitInts(std::string_view text, char separator) {
  std::vector<int> values;
  for (const std::string& item : Split(text, separator)) {
    // Digits only: TryStrToInt would also take hexadecimal forms such as "$A".
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos) continue;
    int value = 0;
    if (TryStrToInt(item, value)) values.push_back(value);
  }
  return values;
}

std::string JoinInts(const std::vector<int64_t>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += std::to_string(items[i]);
  }
  return out;
}

// ---- word wrapping ----------------------------------------------------------------------------------------

std::string WrapLine(std::string_view text, int width, int firstLineWidth, bool forceJustify, int lineNumber) {
  constexpr int kMaxLines = 99;  // the original's table of lines; text beyond it is not wrapped
  if (lineNumber < 1) return {};
  lineNumber = std::min(lineNumber, kMaxLines);
  std::vector<WrappedLine> lines = BreakLines(CollapseBlanks(Decode(text)), width, firstLineWidth, kMaxLines);
  if (static_cast<size_t>(lineNumber) > lines.size()) return {};
  const WrappedLine& line = lines[static_cast<size_t>(lineNumber) - 1];
  if (line.EndsParagraph && !forceJustify) return Encode(line.Text);
  return Encode(Justify(line.Text, static_cast<size_t>(std::max(0, lineNumber == 1 ? firstLineWidth : width))));
}

std::vector<std::string> WrapLines(std::string_view text, int width, int indent) {
  std::vector<std::string> out;
  const std::u32string chars = Decode(text);
  if (chars.empty()) return out;
  size_t start = 0;
  while (start <= chars.size()) {
    size_t end = chars.find_first_of(U"\r\n", start);
    if (end == std::u32string::npos) end = chars.size();
    std::u32string paragraph = chars.substr(start, end - start);
    bool last = end == chars.size();
    if (!(last && paragraph.empty())) {  // a final line break opens no paragraph
      std::vector<WrappedLine> lines =
          BreakLines(CollapseBlanks(paragraph), width, width - std::max(0, indent), std::u32string::npos);
      if (lines.empty()) out.emplace_back();
      for (size_t i = 0; i < lines.size(); ++i)
        out.push_back((i == 0 ? Spaces(indent) : std::string()) + Encode(lines[i].Text));
    }
    if (last) break;
    start = end + (chars[end] == U'\r' && end + 1 < chars.size() && chars[end + 1] == U'\n' ? 2 : 1);
  }
  return out;
}

}  // namespace zyl
