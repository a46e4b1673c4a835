/*
 * Decodes and encodes UTF-8 code points and maps them to and from Windows-1252. NextCodePoint is
 * the one strict decoder. Utf8ToWin1252 walks the text with it, maps each code point through
 * ToWin1252 and copies undecodable bytes unchanged. Win1252ToUtf8 goes the other way through
 * AppendUtf8 and the same 32-entry table for bytes 0x80-0x9F. Utf8Length and Utf8Left count
 * characters by the bytes that are not continuation bytes, without validating.
 */
#include "foundation/util/Utf8.h"

#include <array>

namespace zyl {

namespace {

// Bytes 0x80-0x9F; the unassigned ones hold their own value.
constexpr std::array<char32_t, 32> kWin1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads text[pos] with no bounds check, so the caller must ensure pos < text.size().
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  // Leads 0x80-0xC1 are continuation bytes or would start an overlong two-byte form, and leads
  // 0xF5 and above would exceed U+10FFFF, so all of them are rejected.
  int extra = lead >= 0xF5 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  // Rejects a sequence whose last byte would lie past the end: with size 3, pos 1 and extra 2, the
  // last index would be 3, and 1 + 2 >= 3 rejects it.
  if (extra < 0 || pos + extra >= text.size()) return std::nullopt;
  // The mask keeps the lead's payload bits: 0x1F for two-byte, 0x0F for three-byte and 0x07 for
  // four-byte sequences.
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    unsigned char next = byte(pos + i);
    // pos only advances once every check has passed, so a rejection leaves it where it was.
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // E0 80 AF decodes to 0x2F, which is below kMin[2] (0x800), so this overlong '/' is rejected.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += extra + 1;
  return cp;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

std::string_view Utf8Left(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Cuts at the lead byte of character count + 1, so the continuation bytes of the last kept
      // character stay in: "aç b" with count 2 gives "aç".
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    // The length is chosen by magnitude: U+00E7 gives 0xC0|(0xE7>>6) = 0xC3, then 0x80|(0xE7&0x3F)
    // = 0xA7.
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<unsigned char> ToWin1252(char32_t cp) {
  // ASCII and 0xA0-0xFF have the same values in Windows-1252 and Unicode.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  // A linear search over 32 entries; because the unassigned slots hold their own value, U+0081
  // maps back to byte 0x81.
  for (std::size_t i = 0; i < kWin1252High.size(); ++i) {
    if (kWin1252High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

std::string Utf8ToWin1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::optional<char32_t> cp = NextCodePoint(text, pos);
    if (!cp) {
      // The failing byte is copied and pos is moved by hand; NextCodePoint left pos where it was,
      // so without this the loop would never end.
      out += text[pos++];
      continue;
    }
    // Decoded code points 0x80-0x9F become '?' before ToWin1252 is asked, so a decoded U+0081 is
    // not written as byte 0x81.
    std::optional<unsigned char> byte = *cp >= 0x80 && *cp < 0xA0 ? std::nullopt : ToWin1252(*cp);
    out += byte ? static_cast<char>(*byte) : '?';
  }
  return out;
}

std::string Win1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Only bytes 0x80-0x9F go through the table, so 0x80 becomes U+20AC (three UTF-8 bytes); every
    // other byte is its own code point.
    AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kWin1252High[byte - 0x80] : char32_t{byte});
  }
  return out;
}

}  // namespace zyl
