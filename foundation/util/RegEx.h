#pragma once

// Regular expressions on PCRE2. Each (pattern, options) pair is compiled once per process and the
// compiled code is shared by every thread; match data is allocated per call, so a TRegEx can be
// used from many threads at once.
//
// Texts are UTF-8. \w, \d and \s mean ASCII characters only (accented letters are not word
// characters), '$' means the very end of the input, and invalid UTF-8 in the input never matches.

#include "foundation/util/Exception.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zyl {

ZYL_DECLARE_EXCEPTION(ERegEx, ZylException);

enum class TRegExOption : unsigned { None = 0, IgnoreCase = 1 };

// One match: the whole match is group 0; a group that took no part reads as the empty text.
struct TRegExMatch {
  bool Success = false;
  std::size_t Index = 0;   // byte offset of the match in the input
  std::size_t Length = 0;  // byte length of the match
  std::vector<std::string> Groups;

  std::string Value() const { return Group(0); }
  std::string Group(std::size_t number) const { return number < Groups.size() ? Groups[number] : std::string(); }
};

class TRegEx {
public:
  // ERegEx when the pattern does not compile.
  explicit TRegEx(const std::string& pattern, TRegExOption options = TRegExOption::None);

  // Whether the pattern matches anywhere in the input.
  bool IsMatch(std::string_view input) const;
  // The first match at or after the byte offset `start`.
  TRegExMatch Match(std::string_view input, std::size_t start = 0) const;
  // Every non-overlapping match, left to right.
  std::vector<TRegExMatch> Matches(std::string_view input) const;

  static bool IsMatch(std::string_view input, const std::string& pattern, TRegExOption options = TRegExOption::None);

  // How many patterns this process has compiled so far (the cache's misses).
  static std::size_t CompileCount();

  struct TCompiled;

private:
  std::shared_ptr<const TCompiled> compiled_;
};

}  // namespace zyl
