/*
 * Declared arguments are kept in order, and Parse walks the items once, sorting each into a
 * positional item, a "name<separator>value", a switch, or a value that takes the next item.
 * Matches are recorded under the argument's key in a TParseResult, whose vectors are searched
 * linearly and ignore case. The first non-empty value given for a key wins.
 */
#include "foundation/util/ArgumentParser.h"

#include "foundation/util/Strings.h"

#include <algorithm>
#include <cctype>

namespace zyl {
namespace {

std::string Quoted(const char* pattern, const std::string& text) {
  std::string message(pattern);
  message += " \"";
  message += text;
  message += '"';
  return message;
}

}  // namespace

bool TParseResult::HasArgument(const std::string& key) const {
  for (const auto& s : switches_) {
    if (AsciiSameText(s, key)) return true;
  }
  for (const auto& [name, value] : values_) {
    // A key recorded with an empty value counts as absent.
    if (AsciiSameText(name, key)) return !value.empty();
  }
  return false;
}

std::string TParseResult::GetValue(const std::string& key) const {
  if (!HasArgument(key)) throw ENoSuchArgument(Quoted("No such argument", key));
  for (const auto& [name, value] : values_) {
    if (AsciiSameText(name, key)) return value;
  }
  // Reached only for a switch, since HasArgument was true.
  return {};  // a switch: no value of its own
}

void TParseResult::AddSwitch(const std::string& key) {
  if (!HasArgument(key)) switches_.push_back(key);
}

void TParseResult::AddValue(const std::string& key, const std::string& value) {
  // With "-n=" then "-n=5", the empty value is replaced by "5"; with "-n=5" then "-n=7", "5"
  // stays.
  if (HasArgument(key)) return;
  // An empty value counts as not given; replacing it lets a later value or default take its place.
  auto it = std::find_if(values_.begin(), values_.end(), [&](const auto& p) { return AsciiSameText(p.first, key); });
  if (it != values_.end()) {
    it->second = value;
  } else {
    values_.emplace_back(key, value);
  }
}

TArgumentParser::TArgumentParser(bool unixStyle) : prefix_(unixStyle ? '-' : '/'), separator_(unixStyle ? '=' : ' ') {}

void TArgumentParser::AddArgument(const std::string& name, TArgumentKind kind) {
  // "--config-file" gets the key "config-file"; a name made only of '-' and '/' gets an empty key.
  const auto start = name.find_first_not_of("-/");
  arguments_.push_back({name, start == std::string::npos ? std::string() : name.substr(start), kind});
}

const TArgument& TArgumentParser::GetArgument(const std::string& name) const {
  for (const auto& a : arguments_) {
    // Matches the name exactly as declared, case included, unlike the result's keys.
    if (a.Name == name) return a;
  }
  throw ENoMatchArgument(Quoted("No such argument", name));
}

const TArgument* TArgumentParser::Find(const std::string& name, TArgumentKind kind) const {
  for (const auto& a : arguments_) {
    if (a.Kind == kind && a.Name == name) return &a;
  }
  return nullptr;
}

std::unique_ptr<TParseResult> TArgumentParser::ParseCommandLine(int argc, const char* const argv[]) const {
  std::vector<std::string> items;
  for (int i = 1; i < argc; ++i) items.emplace_back(argv[i]);
  return Parse(items);
}

std::unique_ptr<TParseResult> TArgumentParser::Parse(const std::vector<std::string>& items) const {
  auto result = std::make_unique<TParseResult>();
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string& item = items[i];
    // An empty item, or one that does not begin with the prefix, is positional.
    if (item.empty() || item[0] != prefix_) {
      result->AddPositional(item);
      continue;
    }
    // The first separator splits the item, so "-d=a=b" gives the value "a=b"; in '/' style a
    // single item "/out x.txt" splits at its space.
    const auto sep = item.find(separator_);
    if (sep != std::string::npos) {
      // The name keeps its prefix and must equal a declared Name as written: "--n=1" does not
      // match a declared "-n".
      const std::string name = item.substr(0, sep);
      const TArgument* arg = Find(name, TArgumentKind::Value);
      if (!arg) throw EInvalidArgument(Quoted("Argumento inválido", name));
      result->AddValue(arg->Key, item.substr(sep + 1));
    } else if (const TArgument* sw = Find(item, TArgumentKind::Switch)) {
      result->AddSwitch(sw->Key);
    } else if (const TArgument* arg = Find(item, TArgumentKind::Value)) {
      // The next item is the value whatever it looks like (it may be "-1").
      if (i + 1 >= items.size()) throw EParameterMissing(Quoted("Falta informar valor para", item));
      // The pre-increment consumes the value item, so the loop does not treat it as a new option.
      result->AddValue(arg->Key, items[++i]);
    } else {
      throw EInvalidArgument(Quoted("Argumento inválido", item));
    }
  }
  return result;
}

}  // namespace zyl
