#include "foundation/util/PhoneMask.h"

#include "foundation/util/Strings.h"

namespace zyl {

namespace {

const char* PhoneMaskFor(const std::string& digits) {
  switch (digits.size()) {
    case 7:
      return "999-9999;0; ";
    case 8:
      return "9999-9999;0; ";
    case 9:
      return digits[0] == '9' ? "9 9999-9999;0; " : "(99) 999-9999;0; ";
    case 10:
      if (digits.starts_with("0800")) return "(9999) 999-999;0; ";
      return digits[0] == '0' ? "(999) 999-9999;0; " : "(99) 9999-9999;0; ";
    case 11:
      return digits[2] == '9' ? "(99) 9 9999-9999;0; " : "(999) 9999-9999;0; ";
    case 12:
      return "9(999) 9999-9999;0; ";
    case 13:
      return "99(999) 9999-9999;0; ";
    case 14:
      return "999(999) 9999-9999;0; ";
    default:
      return nullptr;
  }
}

}  // namespace

std::string FormatPhone(std::string_view text) {
  std::string digits = OnlyDigits(Trim(text));
  if (digits.empty() || digits.size() > 14) return {};
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
  return MaskText(PhoneMaskFor(digits), digits);
}

std::string AreaCode(std::string_view text) {
  // Three characters, not bytes: stop before the fourth character's first byte.
  std::size_t end = 0;
  for (int characters = 0; end < text.size(); ++end) {
    bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts && ++characters > 3) break;
  }
  std::string code = Trim(text.substr(0, end));
  return code.size() <= 1 ? std::string() : code;
}

}  // namespace zyl
