/*
 * Converts doubles and Currency values to text and parses text back into numbers, integers and
 * booleans. Every numeric output passes through DecimalRec: Decompose turns the value into
 * significant digits plus a decimal exponent, RoundDigits or RoundToDecimals cuts them, and then
 * RecToText (standard formats) or FormatPicture (picture formats) lays them out with the
 * separators from TFormatSettings. FormatList reads % directives from left to right, takes
 * FormatArg entries in order unless an index moves the position, and pads by UTF-8 length. The
 * parsers normalise text to a '.'-based form for std::from_chars; Try forms return false, plain
 * forms throw EConvertError and Def forms return the fallback.
 */
#include "foundation/util/Format.h"

#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace zyl {
namespace {

// A number as its decimal digits: value = 0.<Digits> * 10^Exponent. Digits carry no leading or trailing
// zeros; empty digits mean zero.
struct DecimalRec {
  // Survives rounding to zero, so printers check that Digits is non-empty before writing '-'.
  bool Negative = false;
  // When non-empty, the other fields are unused and this text is printed as it stands.
  std::string Special;  // "NAN", "INF", "-INF"
  // Where the decimal point sits relative to Digits: 123.4 is "1234" with 3, and 0.05 is "5" with
  // -1.
  int Exponent = 0;
  std::string Digits;
};

// Keeps the no-trailing-zeros rule, which General relies on to count the decimals it shows.
void StripTrailingZeros(DecimalRec& rec) {
  while (!rec.Digits.empty() && rec.Digits.back() == '0') rec.Digits.pop_back();
}

// 18 significant digits of the exact binary value, as the original's extended-precision conversion had.
DecimalRec Decompose(double value) {
  DecimalRec rec;
  if (std::isnan(value)) {
    rec.Special = "NAN";
    return rec;
  }
  if (std::isinf(value)) {
    rec.Special = value < 0 ? "-INF" : "INF";
    return rec;
  }
  // Both zeros give empty digits with Negative false, so -0.0 prints like 0.
  if (value == 0) return rec;
  rec.Negative = value < 0;
  char buf[64];
  // Seventeen digits after the point give 18 significant ones, e.g. 1.5 ->
  // "1.50000000000000000e+00".
  auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
  std::string_view text(buf, static_cast<size_t>(result.ptr - buf));  // d.ddddddddddddddddde+XX
  auto ePos = text.find('e');
  rec.Digits.reserve(18);
  rec.Digits += text[0];
  // Skips the '.' at index 1, so the digits run on from the leading one.
  rec.Digits += text.substr(2, ePos - 2);
  int exp = 0;
  // std::from_chars does not take a leading '+', so it is stepped over; a '-' stays for the parse.
  std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), exp);
  // d.ddd×10^e equals 0.dddd×10^(e+1): "1.5…e+00" becomes Exponent 1.
  rec.Exponent = exp + 1;
  StripTrailingZeros(rec);
  return rec;
}

DecimalRec Decompose(Currency value) {
  DecimalRec rec;
  int64_t scaled = value.Scaled();
  if (scaled == 0) return rec;
  rec.Negative = scaled < 0;
  // The negation is done in unsigned arithmetic, so the most negative int64_t still has a
  // magnitude.
  uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  rec.Digits = std::to_string(magnitude);
  // Scaled() carries four implied decimals: 12.5 is 125000, which gives six digits and Exponent 2;
  // stripping leaves "125".
  rec.Exponent = static_cast<int>(rec.Digits.size()) - 4;
  StripTrailingZeros(rec);
  return rec;
}

// Keeps `keep` significant digits, half away from zero.
void RoundDigits(DecimalRec& rec, int keep) {
  if (static_cast<int>(rec.Digits.size()) <= keep) return;
  // A negative keep means every digit lies below the kept place, so the value becomes zero (0.004
  // to one decimal).
  if (keep < 0) {
    rec.Digits.clear();
    return;
  }
  // With keep 0 the first digit alone decides: 0.06 to one decimal ("6", Exponent -1) rounds up to
  // "1", Exponent 0, i.e. 0.1.
  bool up = rec.Digits[static_cast<size_t>(keep)] >= '5';
  rec.Digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && rec.Digits[static_cast<size_t>(i)] == '9') rec.Digits[static_cast<size_t>(i--)] = '0';
    // The carry ran through every digit: "9996" kept to 3 becomes "1000" with Exponent one higher,
    // stripped to "1".
    if (i < 0) {
      rec.Digits.insert(rec.Digits.begin(), '1');
      ++rec.Exponent;
    } else {
      ++rec.Digits[static_cast<size_t>(i)];
    }
  }
  // A carry leaves zeros at the end ("1299" to 3 gives "130"), which must be dropped.
  StripTrailingZeros(rec);
}

void RoundToDecimals(DecimalRec& rec, int decimals, int precision) {
  // Exponent+decimals counts the digits up to the wanted decimal place: the double 2.675 is
  // "267499999999999982", Exponent 1, and two decimals keep 3 to give "267", i.e. 2.67.
  RoundDigits(rec, std::min(precision, rec.Exponent + decimals));
}

char DigitAt(const DecimalRec& rec, int index) {
  // Positions outside Digits read as '0', which supplies both leading zeros (negative exponents)
  // and padding zeros.
  return index >= 0 && index < static_cast<int>(rec.Digits.size()) ? rec.Digits[static_cast<size_t>(index)] : '0';
}

std::string Group(const std::string& integer, char separator) {
  // '\0' means no grouping; up to three digits need no separator.
  if (separator == '\0' || integer.size() <= 3) return integer;
  std::string out;
  // The first group takes the leftover digits: "1234567" gives lead 1 -> "1,234,567".
  size_t lead = integer.size() % 3;
  if (lead == 0) lead = 3;
  out.append(integer, 0, lead);
  for (size_t i = lead; i < integer.size(); i += 3) {
    out += separator;
    out.append(integer, i, 3);
  }
  return out;
}

// Unsigned fixed text of an already rounded number.
std::string FixedText(const DecimalRec& rec, int decimals, char thousands, char decimal) {
  std::string integer;
  // The integer part is the first Exponent digits; an Exponent of 0 or less gives none, hence the
  // "0".
  for (int i = 0; i < rec.Exponent; ++i) integer += DigitAt(rec, i);
  if (integer.empty()) integer.push_back('0');
  std::string out = Group(integer, thousands);
  if (decimals > 0) {
    out += decimal;
    // Fraction digits are read from index Exponent on: 0.05 ("5", Exponent -1) with two decimals
    // reads -1 and 0 -> "05".
    for (int i = 0; i < decimals; ++i) out += DigitAt(rec, rec.Exponent + i);
  }
  return out;
}

std::string ExponentDigits(int exponent, int minDigits, bool plusSign) {
  // Zero-padded to minDigits, e.g. -5 with 3 and plusSign -> "-005", and 20 without plusSign ->
  // "20".
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  if (exponent < 0) return "-" + digits;
  return plusSign ? "+" + digits : digits;
}

// number arrives unsigned; CurrencyFormat 0 and unknown values put the symbol first, NegCurrFormat
// 1 and unknown values give "-", then the symbol, then the number.
std::string ApplyCurrencyForm(const std::string& number, bool negative, const TFormatSettings& s) {
  const std::string& c = s.CurrencyString;
  if (!negative) {
    switch (s.CurrencyFormat) {
      case 1:
        return number + c;
      case 2:
        return c + " " + number;
      case 3:
        return number + " " + c;
      default:
        return c + number;
    }
  }
  switch (s.NegCurrFormat) {
    case 0:
      return "(" + c + number + ")";
    case 2:
      return c + "-" + number;
    case 3:
      return c + number + "-";
    case 4:
      return "(" + number + c + ")";
    case 5:
      return "-" + number + c;
    case 6:
      return number + "-" + c;
    case 7:
      return number + c + "-";
    case 8:
      return "-" + number + " " + c;
    case 9:
      return "-" + c + " " + number;
    case 10:
      return number + " " + c + "-";
    case 11:
      return c + " " + number + "-";
    case 12:
      return c + " -" + number;
    case 13:
      return number + "- " + c;
    case 14:
      return "(" + c + " " + number + ")";
    case 15:
      return "(" + number + " " + c + ")";
    default:
      return "-" + c + number;
  }
}

// The original's FloatToText over a decomposed value.
std::string RecToText(DecimalRec rec, TFloatFormat format, int precision, int digits, const TFormatSettings& s) {
  if (!rec.Special.empty()) return rec.Special;
  // Out-of-range precisions are pulled into 1..19 instead of failing.
  precision = std::clamp(precision, 1, 19);
  switch (format) {
    case TFloatFormat::General: {
      RoundDigits(rec, precision);
      // A value that rounds to nothing prints as an unsigned "0".
      if (rec.Digits.empty()) return "0";
      std::string out = rec.Negative ? "-" : "";
      int count = static_cast<int>(rec.Digits.size());
      // Scientific form when there are more integer digits than precision (1E20 has Exponent 21)
      // or when the value is below 0.0001; 0.0001 itself is "1" with Exponent -3 and stays fixed.
      if (rec.Exponent > precision || rec.Exponent < -3) {
        out += rec.Digits[0];
        if (count > 1) {
          out += s.DecimalSeparator;
          out.append(rec.Digits, 1);
        }
        out += 'E';
        out += ExponentDigits(rec.Exponent - 1, digits, false);
        return out;
      }
      // Decimals equal the digits left after the point: "15" with Exponent 1 gives one -> "1.5".
      return out + FixedText(rec, std::max(0, count - rec.Exponent), '\0', s.DecimalSeparator);
    }
    case TFloatFormat::Exponent: {
      // Precision is the fixed count of digits shown: 1234.5 at precision 4 rounds "12345" to
      // "1235" and prints "1.235E+003" with 3 exponent digits.
      RoundDigits(rec, precision);
      std::string out = rec.Negative && !rec.Digits.empty() ? "-" : "";
      // Zero prints with exponent 0 and no sign, e.g. "0.00E+000".
      int exponent = rec.Digits.empty() ? 0 : rec.Exponent - 1;
      out += DigitAt(rec, 0);
      if (precision > 1) {
        out += s.DecimalSeparator;
        for (int i = 1; i < precision; ++i) out += DigitAt(rec, i);
      }
      out += 'E';
      out += ExponentDigits(exponent, digits, true);
      return out;
    }
    case TFloatFormat::Fixed:
    case TFloatFormat::Number:
    case TFloatFormat::Currency: {
      digits = std::clamp(digits, 0, 18);
      RoundToDecimals(rec, digits, 19);  // up to every digit of a Currency
      // A value rounded to zero loses its sign, so "-0.00" never appears.
      bool negative = rec.Negative && !rec.Digits.empty();
      // Fixed never groups; Number and Currency use the settings' thousands separator.
      char thousands = format == TFloatFormat::Fixed ? '\0' : s.ThousandSeparator;
      std::string number = FixedText(rec, digits, thousands, s.DecimalSeparator);
      if (format == TFloatFormat::Currency) return ApplyCurrencyForm(number, negative, s);
      return negative ? "-" + number : number;
    }
  }
  return {};
}

// ---- picture formats -------------------------------------------------------------------------------------

std::vector<std::string_view> SplitSections(std::string_view picture) {
  // A ';' inside quotes does not split, and at least one section always comes back; "a;b;" gives
  // three, the last one empty.
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    char c = picture[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(picture.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(picture.substr(start));
  return sections;
}

struct PictureInfo {
  // '0' and '#' placeholders before the point.
  int IntPlaceholders = 0;
  int MinInt = 0;  // placeholders from the first '0' to the decimal point
  // Placeholders after the point; a second '.' does not start a new part.
  int MaxDecimals = 0;
  int MinDecimals = 0;  // up to the last '0' after the point
  // Set by a ',' anywhere outside quotes, wherever it stands.
  bool Grouping = false;
};

PictureInfo Analyse(std::string_view section) {
  PictureInfo info;
  bool afterPoint = false;
  int firstZero = -1;
  char quote = 0;
  for (char c : section) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        break;
      case '0':
      case '#':
        if (afterPoint) {
          ++info.MaxDecimals;
          // MinDecimals marks the last '0': "0.0#0#" gives MaxDecimals 4 and MinDecimals 3.
          if (c == '0') info.MinDecimals = info.MaxDecimals;
        } else {
          if (c == '0' && firstZero < 0) firstZero = info.IntPlaceholders;
          ++info.IntPlaceholders;
        }
        break;
      case '.':
        afterPoint = true;
        break;
      case ',':
        info.Grouping = true;
        break;
      default:
        break;
    }
  }
  // "#,#00" has four integer placeholders with the first '0' at index 2, so MinInt is 2.
  info.MinInt = firstZero < 0 ? 0 : info.IntPlaceholders - firstZero;
  return info;
}

std::string RenderPicture(std::string_view section, const PictureInfo& info, const DecimalRec& rec, bool withMinus,
                          const TFormatSettings& s) {
  std::string integer;
  for (int i = 0; i < rec.Exponent; ++i) integer += DigitAt(rec, i);
  // Pads with zeros for the '0' placeholders: 5 under "000" -> "005"; a value below 1 with MinInt
  // 0 has no integer digits, so "#.##" of 0.5 gives ".5".
  if (static_cast<int>(integer.size()) < info.MinInt)
    integer.insert(0, static_cast<size_t>(info.MinInt) - integer.size(), '0');
  std::string fraction;
  for (int i = 0; i < info.MaxDecimals; ++i) fraction += DigitAt(rec, rec.Exponent + i);
  // Optional trailing zeros are dropped down to MinDecimals: 1.5 under "0.0##" reads "500" and
  // shows one decimal.
  int shownDecimals = info.MinDecimals;
  for (int i = info.MaxDecimals - 1; i >= shownDecimals; --i)
    if (fraction[static_cast<size_t>(i)] != '0') {
      shownDecimals = i + 1;
      break;
    }
  const int length = static_cast<int>(integer.size());
  const char thousands = info.Grouping ? s.ThousandSeparator : '\0';
  std::string out = withMinus ? "-" : "";
  // fromRight counts from the units digit; a separator follows every digit whose count is a
  // positive multiple of 3, so 1234567 under "#,##0" gives "1,234,567".
  auto emitDigit = [&](int fromRight) {
    out += integer[static_cast<size_t>(length - 1 - fromRight)];
    if (thousands != '\0' && fromRight > 0 && fromRight % 3 == 0) out += thousands;
  };
  int intSeen = 0;
  int fracSeen = 0;
  bool afterPoint = false;
  char quote = 0;
  for (char c : section) {
    if (quote) {
      // Quoted characters are copied verbatim and the quote marks themselves are dropped.
      if (c == quote)
        quote = 0;
      else
        out += c;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        break;
      case '0':
      case '#':
        if (afterPoint) {
          // Decimal placeholders past shownDecimals print nothing, even '0' ones beyond
          // MinDecimals.
          if (fracSeen < shownDecimals) out += fraction[static_cast<size_t>(fracSeen)];
          ++fracSeen;
        } else {
          int fromRight = info.IntPlaceholders - 1 - intSeen;
          if (intSeen == 0)  // digits beyond the placeholders come out at the first one
            for (int p = length - 1; p > fromRight; --p) emitDigit(p);
          // Placeholders to the left of the number's digits print nothing; needed zeros were
          // already added through MinInt.
          if (fromRight < length) emitDigit(fromRight);
          ++intSeen;
        }
        break;
      case '.':
        if (!afterPoint) {
          afterPoint = true;
          // The separator appears only when at least one decimal is shown.
          if (shownDecimals > 0) out += s.DecimalSeparator;
        }
        break;
      case ',':
        // Commas emit nothing; emitDigit places the separators by digit count.
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

std::string FormatPicture(std::string_view picture, const DecimalRec& value, const TFormatSettings& s, int precision) {
  if (!value.Special.empty()) return value.Special;
  std::vector<std::string_view> sections = SplitSections(picture);
  int index = 0;
  // The negative section is used only when it exists and is non-empty, and it prints no '-' of its
  // own (see withMinus).
  if (value.Negative && sections.size() >= 2 && !sections[1].empty()) index = 1;
  std::string_view section = sections[static_cast<size_t>(index)];
  PictureInfo info = Analyse(section);
  DecimalRec rec = value;
  // The value is first read at the picture's precision, as the original does: 1.2345 is 1.23450000000000
  // (not its binary 1.23449999…), so three decimals give 1.235.
  RoundDigits(rec, precision);
  // Rounding to the shown decimals comes before the zero-section test, so 0.004 under "0.00;;zero"
  // uses the third section.
  RoundToDecimals(rec, info.MaxDecimals, precision);
  // A value that rounds to zero switches to the zero section even when it was negative.
  if (rec.Digits.empty() && sections.size() >= 3 && !sections[2].empty()) {
    section = sections[2];
    info = Analyse(section);
    index = 2;
  }
  bool withMinus = index == 0 && rec.Negative && !rec.Digits.empty();
  return RenderPicture(section, info, rec, withMinus, s);
}

// ---- Format ----------------------------------------------------------------------------------------------

[[noreturn]] void InvalidFormat(std::string_view format) {
  // The message carries the whole format string, not just the faulty directive.
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

std::string ZeroPad(std::string digits, int precision) {
  // A negative or short precision leaves the digits as they are.
  if (precision > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
  return digits;
}

std::string HexDigits(uint64_t value) {
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, value, 16);
  // std::to_chars writes lower-case hex digits, so they are upper-cased.
  return AsciiUpperCase(std::string(buf, result.ptr));
}

// The bits of an integer argument read as unsigned, at the width it was passed with.
uint64_t AsUnsigned(const FormatArg& arg) {
  if (arg.GetKind() == FormatArg::Kind::UInt) return arg.UInt();
  // A narrow -1 reads as 0xFFFFFFFF (4294967295), a 64-bit one as all 64 bits set.
  if (arg.IsWide()) return static_cast<uint64_t>(arg.Int());
  return static_cast<uint32_t>(static_cast<int32_t>(arg.Int()));
}

bool IsInteger(const FormatArg& arg) {
  return arg.GetKind() == FormatArg::Kind::Int || arg.GetKind() == FormatArg::Kind::UInt;
}

bool IsFloat(const FormatArg& arg) {
  return arg.GetKind() == FormatArg::Kind::Float || arg.GetKind() == FormatArg::Kind::Curr;
}

DecimalRec DecomposeArg(const FormatArg& arg) {
  // Currency decomposes exactly from its scaled integer; floats go through the 18-digit
  // conversion.
  return arg.GetKind() == FormatArg::Kind::Curr ? Decompose(arg.Curr()) : Decompose(arg.Float());
}

}  // namespace

std::string FormatList(std::string_view format, std::span<const FormatArg> args, const TFormatSettings& settings) {
  std::string out;
  out.reserve(format.size() + 16);
  size_t nextArg = 0;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      // Copies the whole literal run up to the next '%' at once.
      size_t next = format.find('%', i);
      if (next == std::string_view::npos) next = format.size();
      out.append(format, i, next - i);
      i = next;
      continue;
    }
    ++i;
    // A lone '%' at the end is invalid.
    if (i >= format.size()) InvalidFormat(format);
    if (format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    auto readNumber = [&](int& value) {
      bool any = false;
      value = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        // The value is capped at 1<<20, so a long run of digits cannot overflow int.
        value = std::min(value * 10 + (format[i] - '0'), 1 << 20);
        ++i;
        any = true;
      }
      return any;
    };
    int number = 0;
    bool haveNumber = readNumber(number);
    // A number followed by ':' is an argument index that also moves the position for later
    // directives: "%1:s %s" uses arguments 1 and 2.
    if (haveNumber && i < format.size() && format[i] == ':') {
      nextArg = static_cast<size_t>(number);
      ++i;
      haveNumber = false;
    }
    bool leftJustify = false;
    // A '-' is only accepted before the width; after "%5" it is taken as the type and rejected.
    if (!haveNumber && i < format.size() && format[i] == '-') {
      leftJustify = true;
      ++i;
    }
    int width = 0;
    if (haveNumber)
      width = number;
    else
      readNumber(width);
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A '.' with no digits reads as precision 0.
      readNumber(precision);
    }
    if (i >= format.size()) InvalidFormat(format);
    // Types are case-insensitive, so %D works like %d.
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i++])));
    if (nextArg >= args.size()) throw EConvertError("No argument for format '" + std::string(format) + "'");
    const FormatArg& arg = args[nextArg++];
    std::string text;
    switch (type) {
      case 'd':
        if (!IsInteger(arg)) InvalidFormat(format);
        if (arg.GetKind() == FormatArg::Kind::UInt) {
          text = ZeroPad(std::to_string(arg.UInt()), precision);
        } else {
          int64_t v = arg.Int();
          // Zero-padding counts digits only and the sign goes in front: %.4d of -5 -> "-0005".
          uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
          text = ZeroPad(std::to_string(magnitude), precision);
          if (v < 0) text.insert(text.begin(), '-');
        }
        break;
      case 'u':
        if (!IsInteger(arg)) InvalidFormat(format);
        // A narrow negative prints its 32-bit pattern: %u of -1 -> "4294967295".
        text = ZeroPad(std::to_string(AsUnsigned(arg)), precision);
        break;
      case 'x':
        if (!IsInteger(arg)) InvalidFormat(format);
        text = ZeroPad(HexDigits(AsUnsigned(arg)), precision);
        break;
      case 'e':
        if (!IsFloat(arg)) InvalidFormat(format);
        // Defaults to 15 digits with a signed exponent of at least three digits: 1.5 ->
        // "1.50000000000000E+000".
        text = RecToText(DecomposeArg(arg), TFloatFormat::Exponent, precision < 0 ? 15 : precision, 3, settings);
        break;
      case 'f':
        if (!IsFloat(arg)) InvalidFormat(format);
        // Precision 18 bounds the significant digits kept; the directive's precision is the number
        // of decimals.
        text = RecToText(DecomposeArg(arg), TFloatFormat::Fixed, 18, precision < 0 ? 2 : precision, settings);
        break;
      case 'g':
        if (!IsFloat(arg)) InvalidFormat(format);
        // Exponent digits 0 lets the exponent use as few digits as it needs.
        text = RecToText(DecomposeArg(arg), TFloatFormat::General, precision < 0 ? 15 : precision, 0, settings);
        break;
      case 'n':
        if (!IsFloat(arg)) InvalidFormat(format);
        text = RecToText(DecomposeArg(arg), TFloatFormat::Number, 18, precision < 0 ? 2 : precision, settings);
        break;
      case 'm':
        if (!IsFloat(arg)) InvalidFormat(format);
        text = RecToText(DecomposeArg(arg), TFloatFormat::Currency, 18,
                         precision < 0 ? settings.CurrencyDecimals : precision, settings);
        break;
      case 's':
        // For text the precision cuts it with Utf8Left; for a char, precision 0 prints nothing.
        if (arg.GetKind() == FormatArg::Kind::Text)
          text = precision >= 0 ? Utf8Left(arg.Text(), static_cast<size_t>(precision)) : arg.Text();
        else if (arg.GetKind() == FormatArg::Kind::Char)
          text = precision == 0 ? std::string() : std::string(1, arg.Char());
        else
          InvalidFormat(format);
        break;
      default:
        InvalidFormat(format);
    }
    // Width is compared with Utf8Length, and the text is padded with spaces on the left unless '-'
    // was given.
    size_t length = Utf8Length(text);
    if (static_cast<size_t>(width) > length) {
      std::string padding(static_cast<size_t>(width) - length, ' ');
      text = leftJustify ? text + padding : padding + text;
    }
    out += text;
  }
  return out;
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& settings) {
  return RecToText(Decompose(value), format, precision, digits, settings);
}

std::string FloatToStr(double value, const TFormatSettings& settings) {
  return RecToText(Decompose(value), TFloatFormat::General, 15, 0, settings);
}

std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& settings) {
  if (picture.empty()) return FloatToStr(value, settings);
  // Doubles are read at 15 significant digits before the picture applies.
  return FormatPicture(picture, Decompose(value), settings, 15);
}

std::string FormatCurr(std::string_view picture, Currency value, const TFormatSettings& settings) {
  if (picture.empty()) return CurrToStr(value, settings);
  // Currency uses 19, so no digit of its scaled value is lost.
  return FormatPicture(picture, Decompose(value), settings, 19);
}

std::string CurrToStr(Currency value, const TFormatSettings& settings) {
  DecimalRec rec = Decompose(value);
  // The decimals are exactly the digits left after the point: 12.50 -> "12.5" and 1234 -> "1234"
  // with no point.
  int decimals = std::max(0, static_cast<int>(rec.Digits.size()) - rec.Exponent);
  return RecToText(std::move(rec), TFloatFormat::Fixed, 18, decimals, settings);
}

std::string CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& settings) {
  // Precision 19 keeps every digit of the scaled value.
  return RecToText(Decompose(value), format, 19, digits, settings);
}

bool TryStrToFloat(std::string_view text, double& out, const TFormatSettings& settings) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string plain;
  plain.reserve(text.size());
  bool seenSeparator = false;
  bool seenExponent = false;
  bool anyDigit = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      plain += c;
    } else if (c == settings.DecimalSeparator && !seenSeparator && !seenExponent) {
      seenSeparator = true;
      plain += '.';
    } else if ((c == 'e' || c == 'E') && anyDigit && !seenExponent) {
      seenExponent = true;
      plain += 'e';
      if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) plain += text[++i];
      // Text that ends after 'e' or its sign ("1e", "1e+") is refused.
      if (i + 1 >= text.size()) return false;
    } else if ((c == '+' || c == '-') && i == 0) {
      // A sign is only allowed first; '+' is dropped because std::from_chars refuses it.
      if (c == '-') plain += c;
    } else {
      return false;
    }
  }
  // Texts with no digit such as "-" or "." fail here.
  if (!anyDigit) return false;
  double value = 0;
  auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // A parse error (including out-of-range values) or unconsumed text gives false, and out keeps
  // its old value.
  if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) return false;
  out = value;
  return true;
}

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  double value = 0;
  if (!TryStrToFloat(text, value, settings))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return value;
}

double StrToFloatDef(std::string_view text, double fallback, const TFormatSettings& settings) {
  double value = 0;
  return TryStrToFloat(text, value, settings) ? value : fallback;
}

bool TryStrToCurr(std::string_view text, Currency& out, const TFormatSettings& settings) {
  // Exact text parsing comes first; the double path only serves forms it refuses, such as
  // exponents.
  if (Currency::TryParse(text, out, settings.DecimalSeparator)) return true;
  double value = 0;  // exponent forms
  if (!TryStrToFloat(text, value, settings)) return false;
  try {
    out = Currency::FromDouble(value);
  } catch (const EOverflow&) {
    return false;
  }
  return true;
}

Currency StrToCurr(std::string_view text, const TFormatSettings& settings) {
  Currency value;
  if (!TryStrToCurr(text, value, settings))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return value;
}

Currency StrToCurrDef(std::string_view text, Currency fallback, const TFormatSettings& settings) {
  Currency value;
  return TryStrToCurr(text, value, settings) ? value : fallback;
}

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

std::string IntToHex(uint64_t value, int digits) {
  // digits is a minimum width: IntToHex(255, 4) -> "00FF".
  return ZeroPad(HexDigits(value), digits);
}

bool TryStrToInt64(std::string_view text, int64_t& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  // std::from_chars refuses a second sign, so "--5" and "+-5" fail.
  auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  if (base == 16 && !negative) {
    // "$FFFFFFFFFFFFFFFF" gives -1.
    out = static_cast<int64_t>(magnitude);  // hexadecimal covers the whole 64-bit pattern
    return true;
  }
  if (negative) {
    // Allows one past the maximum, the magnitude of the minimum int64_t; negation runs in unsigned
    // arithmetic.
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) return false;
    out = static_cast<int64_t>(0 - magnitude);
  } else {
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    out = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool TryStrToInt(std::string_view text, int& out) {
  int64_t value = 0;
  if (!TryStrToInt64(text, value)) return false;
  // Out-of-int values pass only as hex texts from 0 to UINT32_MAX, read as a 32-bit pattern:
  // "$FFFFFFFF" -> -1, while "4294967295" fails.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    // hexadecimal texts may spell a negative 32-bit pattern
    if (value < 0 || value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return false;
    bool hex = text.find_first_of("$xX") != std::string_view::npos;
    if (!hex) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  out = static_cast<int>(value);
  return true;
}

int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

int64_t StrToInt64(std::string_view text) {
  int64_t value = 0;
  if (!TryStrToInt64(text, value)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

int StrToIntDef(std::string_view text, int fallback) {
  int value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

int64_t StrToInt64Def(std::string_view text, int64_t fallback) {
  int64_t value = 0;
  return TryStrToInt64(text, value) ? value : fallback;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

bool TryStrToBool(std::string_view text, bool& out) {
  // Words are matched in any ASCII case before numbers are tried.
  if (AsciiSameText(text, "True")) {
    out = true;
    return true;
  }
  if (AsciiSameText(text, "False")) {
    out = false;
    return true;
  }
  double number = 0;
  // Numbers use SqlFormatSettings whatever the caller's locale: "-1" is true and "0.0" false.
  if (TryStrToFloat(text, number, SqlFormatSettings())) {
    out = number != 0;
    return true;
  }
  return false;
}

bool StrToBool(std::string_view text) {
  bool value = false;
  if (!TryStrToBool(text, value)) throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
  return value;
}

}  // namespace zyl
