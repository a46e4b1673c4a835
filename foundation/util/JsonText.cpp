/*
 * Writes a JSON value as compact text, with no spaces, that holds only ASCII. Append walks the
 * value recursively by its type tag. Strings and object keys pass through AppendString, which
 * escapes every non-ASCII character. Floating-point numbers go through AppendNumber.
 */
#include "foundation/util/JsonText.h"

#include "foundation/util/Utf8.h"

#include <charconv>
#include <cmath>

namespace zyl {

namespace {

void AppendEscape(std::string& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    AppendEscape(out, 0xD800 + (cp >> 10));
    AppendEscape(out, 0xDC00 + (cp & 0x3FF));
  } else {
    AppendEscape(out, cp);
  }
}

void AppendString(std::string& out, const std::string& text) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (c == '"' || c == '\\' || c == '/') {
      out += '\\';
      out += static_cast<char>(c);
      ++pos;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++pos;
    } else if (c < 0x80) {
      AppendEscape(out, c);
      ++pos;
    } else {
      // On success the loop relies on NextCodePoint moving pos past the whole sequence.
      std::optional<char32_t> cp = NextCodePoint(text, pos);
      if (!cp) ++pos;  // one malformed byte becomes U+FFFD
      AppendCodePoint(out, cp.value_or(0xFFFD));
    }
  }
  out += '"';
}

void AppendNumber(std::string& out, double value) {
  // JSON has no NaN or infinity, so these become null.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[400];
  std::to_chars_result result;
  const double magnitude = std::fabs(value);
  // Whole numbers get no fraction or exponent: 1e20 is written as 21 digits. The 400-byte buffer
  // holds the widest of these, below 1e300.
  if (value == std::trunc(value) && magnitude < 1e300) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
  } else if (magnitude >= 1e-6 && magnitude < 1e21) {
    // Shortest text that reads back the same value, without exponent: amounts read as amounts.
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  } else {
    // Very small or very large values take the shortest form, which may use an exponent.
    result = std::to_chars(buffer, buffer + sizeof buffer, value);
  }
  out.append(buffer, result.ptr);
}

void Append(std::string& out, const TJsonValue& value) {
  switch (value.type()) {
    case TJsonValue::value_t::null:
    // Discarded and binary values have no JSON text, so they are written as null.
    case TJsonValue::value_t::discarded:
      out += "null";
      break;
    case TJsonValue::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case TJsonValue::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      break;
    case TJsonValue::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      break;
    case TJsonValue::value_t::number_float:
      AppendNumber(out, value.get<double>());
      break;
    case TJsonValue::value_t::string:
      AppendString(out, value.get_ref<const std::string&>());
      break;
    case TJsonValue::value_t::binary:
      out += "null";
      break;
    case TJsonValue::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        Append(out, item);
      }
      out += ']';
      break;
    }
    case TJsonValue::value_t::object: {
      out += '{';
      bool first = true;
      // Keys are written in the value's own iteration order.
      for (const auto& [key, item] : value.items()) {
        if (!first) out += ',';
        first = false;
        AppendString(out, key);
        out += ':';
        Append(out, item);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string JsonToText(const TJsonValue& value) {
  std::string out;
  Append(out, value);
  return out;
}

}  // namespace zyl
