#include "foundation/util/Validators.h"

#include "foundation/util/RegEx.h"

#include <algorithm>
#include <optional>
#include <string>

namespace zyl {

namespace {

// The digits of a masked id, or nothing when it holds a character that no mask uses.
std::optional<std::string> IdDigits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != '.' && c != '-' && c != '/' && c != ' ') {
      return std::nullopt;
    }
  }
  return digits;
}

bool AllSame(const std::string& digits) {
  return std::all_of(digits.begin(), digits.end(), [&](char c) { return c == digits.front(); });
}

int Digit(char c) {
  return c - '0';
}

bool CpfDigitsValid(const std::string& d) {
  if (d.size() != 11 || AllSame(d)) return false;
  for (int checkPos = 9; checkPos <= 10; ++checkPos) {
    int sum = 0;
    for (int i = 0; i < checkPos; ++i) sum += Digit(d[i]) * (checkPos + 1 - i);
    int check = sum * 10 % 11;
    if (check == 10) check = 0;
    if (check != Digit(d[checkPos])) return false;
  }
  return true;
}

bool CnpjDigitsValid(const std::string& d) {
  if (d.size() != 14 || AllSame(d)) return false;
  static constexpr int kWeights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  for (int checkPos = 12; checkPos <= 13; ++checkPos) {
    // The first check digit uses the weights from 5, the second from 6.
    const int* weights = kWeights + (13 - checkPos);
    int sum = 0;
    for (int i = 0; i < checkPos; ++i) sum += Digit(d[i]) * weights[i];
    int rest = sum % 11;
    int check = rest < 2 ? 0 : 11 - rest;
    if (check != Digit(d[checkPos])) return false;
  }
  return true;
}

}  // namespace

bool IsValidCpf(std::string_view text) {
  auto digits = IdDigits(text);
  return digits && CpfDigitsValid(*digits);
}

bool IsValidCnpj(std::string_view text) {
  auto digits = IdDigits(text);
  return digits && CnpjDigitsValid(*digits);
}

bool IsValidCpfCnpj(std::string_view text) {
  auto digits = IdDigits(text);
  if (!digits) return false;
  return digits->size() == 11 ? CpfDigitsValid(*digits) : CnpjDigitsValid(*digits);
}

bool IsValidEmail(std::string_view text) {
  // A '-' inside a class goes last, or PCRE reads it as a range.
  static const TRegEx kEmail(R"(^[\w.-]+@([\w-]+\.)+[\w-]{2,4}$)");
  return kEmail.IsMatch(text);
}

}  // namespace zyl
