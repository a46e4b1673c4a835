/*
 * Percent-encodes text for request parameters: ASCII letters, digits and , - . : _ ~ are kept, and
 * every other byte becomes % followed by two upper-case hex digits. UrlEncode first turns UTF-8
 * into Windows-1252 bytes, UrlEncodeUtf8 encodes the bytes as given, and UrlEncodeParams joins
 * name=value pairs, encoding only the values.
 */
#include "foundation/util/UrlEncode.h"

#include "foundation/util/Utf8.h"

namespace zyl {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ',' || c == '-' ||
         c == '.' || c == ':' || c == '_' || c == '~';
}

std::string EncodeBytes(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    // Without the unsigned cast, bytes of 0x80 and above would be negative and c >> 4 would not
    // give an index from 0 to 15.
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      // The high nibble is written first, then the low one: 0xE7 gives "%E7" and a space (0x20)
      // gives "%20".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::string UrlEncode(const std::string& text) { return EncodeBytes(Utf8ToWin1252(text)); }

std::string UrlEncodeUtf8(const std::string& text) { return EncodeBytes(text); }

std::string UrlEncodeParams(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out;
  for (const auto& [name, value] : params) {
    // The separator goes only between pairs, so an empty list gives the empty text.
    if (!out.empty()) out += '&';
    out += name + '=' + UrlEncode(value);
  }
  return out;
}

}  // namespace zyl
