#pragma once

// Names for the cases of a parameterised test, so that the test list reads as words instead of
// byte dumps: the row's number, then the case's text with every run of characters other than ASCII
// letters and digits made one '_' (the only characters a test name may hold). The number keeps
// names unique where texts differ only in such characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace mardo::test {

inline std::string CaseName(std::size_t index, std::string_view text) {
  std::string name = std::to_string(index);
  bool gap = true;
  for (const char c : text.substr(0, 48)) {
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (word) {
      if (gap) name += '_';
      name += c;
    }
    gap = !word;
  }
  return name;
}

// The generator for INSTANTIATE_TEST_SUITE_P when the case's text is its member `Text`.
struct CaseNameOfText {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return CaseName(info.index, info.param.Text);
  }
};

}  // namespace mardo::test
