#include "foundation/util/PasswordScrambler.h"

#include "foundation/util/Utf8.h"

#include <mutex>
#include <optional>

namespace zyl {

namespace {

// Feedback constants of the scramble: changing them breaks every stored password.
constexpr std::uint32_t kMultiplier = 0x2C9277B5u;
constexpr std::uint32_t kIncrement = 0xAC564B05u;

std::mutex settingsMutex;
TScramblerSettings settingsSlot;

[[noreturn]] void Undecodable() {
  throw EPasswordScrambler("Senha armazenada inválida: não foi possível decodificá-la");
}

// The bytes of an older raw stored value, as the WIN1252 column held them.
std::string Win1252Bytes(std::string_view text) {
  std::string bytes;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = NextCodePoint(text, pos);
    if (!cp) Undecodable();
    auto byte = ToWin1252(*cp);
    if (!byte) Undecodable();
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

// Valid UTF-8 without control characters: what a password typed by a person looks like, and
// what bytes unscrambled under a wrong key almost never look like.
bool IsPrintableUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = NextCodePoint(text, pos);
    if (!cp || *cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0)) return false;
  }
  return true;
}

char32_t UpperCodePoint(char32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 0x20;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  switch (cp) {
    case 0xFF:
      return 0x178;
    case 0x153:
      return 0x152;
    case 0x161:
      return 0x160;
    case 0x17E:
      return 0x17D;
    default:
      return cp;
  }
}

// Upper case over the letters of WIN1252, the character set the stored passwords come from.
std::string UpperText(std::string_view text) {
  std::string result;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto cp = NextCodePoint(text, pos);
    if (!cp) Undecodable();
    AppendUtf8(result, UpperCodePoint(*cp));
  }
  return result;
}

std::string StoredBytes(std::string_view stored) {
  if (!stored.empty() && stored.front() == 'X') return FromHex(stored.substr(1));
  return Win1252Bytes(stored);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

TScramblerSettings ScramblerSettings() {
  std::lock_guard lock(settingsMutex);
  return settingsSlot;
}

void SetScramblerSettings(const TScramblerSettings& settings) {
  std::lock_guard lock(settingsMutex);
  settingsSlot = settings;
}

// Each byte is masked by the top byte of a state that the previous scrambled bytes feed, so equal
// plain bytes scramble differently along the text.
std::string Scramble(std::string_view plain, std::uint32_t key) {
  std::string result(plain.size(), '\0');
  std::uint32_t state = key;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    auto out = static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ (state >> 24));
    result[i] = static_cast<char>(out);
    state = (state + out) * kMultiplier + kIncrement;
  }
  return result;
}

std::string Unscramble(std::string_view scrambled, std::uint32_t key) {
  std::string result(scrambled.size(), '\0');
  std::uint32_t state = key;
  for (std::size_t i = 0; i < scrambled.size(); ++i) {
    auto in = static_cast<unsigned char>(scrambled[i]);
    result[i] = static_cast<char>(in ^ (state >> 24));
    state = (state + in) * kMultiplier + kIncrement;
  }
  if (!IsPrintableUtf8(result)) Undecodable();
  return result;
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(bytes.size() * 2);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    result += kDigits[b >> 4];
    result += kDigits[b & 0x0F];
  }
  return result;
}

std::string FromHex(std::string_view text) {
  if (text.size() % 2 != 0) Undecodable();
  std::string result;
  result.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = HexValue(text[i]);
    int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) Undecodable();
    result += static_cast<char>(high << 4 | low);
  }
  return result;
}

std::string EncodeStoredPassword(std::string_view plain, std::uint32_t key) {
  std::string stored(1, 'X');
  stored += ToHex(Scramble(plain, key));
  return stored;
}

std::string EncodeStoredPassword(std::string_view plain) {
  return EncodeStoredPassword(plain, ScramblerSettings().StorageKey);
}

std::string DecodeStoredPassword(std::string_view stored, std::uint32_t key) {
  return UpperText(Unscramble(StoredBytes(stored), key));
}

std::string DecodeStoredPassword(std::string_view stored) {
  return DecodeStoredPassword(stored, ScramblerSettings().StorageKey);
}

std::string UnscrambleBuiltIn(std::string_view stored) {
  return Unscramble(StoredBytes(stored), ScramblerSettings().BuiltInKey);
}

bool SecureEquals(std::string_view a, std::string_view b) {
  const std::size_t length = a.size() > b.size() ? a.size() : b.size();
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= x ^ y;
  }
  return difference == 0;
}

}  // namespace zyl
