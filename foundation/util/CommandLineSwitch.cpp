#include "foundation/util/CommandLineSwitch.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zyl {

namespace {

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::vector<std::string> OwnArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

bool SwitchGiven(const std::string& wanted, const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
    return !argument.empty() && (argument[0] == '-' || argument[0] == '/') &&
           EqualsIgnoringCase(argument.substr(1), wanted);
  });
}

}  // namespace

bool IsCommandLineSwitchOn(const std::string& name, const std::vector<std::string>& arguments) {
  return SwitchGiven(name + ":on", arguments);
}

bool IsCommandLineSwitchOn(const std::string& name) {
  return IsCommandLineSwitchOn(name, OwnArguments());
}

bool HasCommandLineSwitch(const std::string& name, const std::vector<std::string>& arguments) {
  return SwitchGiven(name, arguments);
}

bool HasCommandLineSwitch(const std::string& name) {
  return HasCommandLineSwitch(name, OwnArguments());
}

}  // namespace zyl
