#pragma once

// Command-line options: declared first, then parsed into a TParseResult of switches, values and
// positional items. Anything that looks like an option but was not declared is an error.

#include "foundation/util/Exception.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zyl {

ZYL_DECLARE_EXCEPTION(EInvalidArgument, ZylException);
ZYL_DECLARE_EXCEPTION(EParameterMissing, ZylException);
ZYL_DECLARE_EXCEPTION(ENoMatchArgument, ZylException);
ZYL_DECLARE_EXCEPTION(ENoSuchArgument, ZylException);

enum class TArgumentKind { Switch = 0, Value = 1 };

struct TArgument {
  std::string Name;  // as declared, e.g. "--config-file"
  std::string Key;   // the name without leading '-' and '/', e.g. "config-file"
  TArgumentKind Kind;
};

class TParseResult {
public:
  // True when the switch was given or a non-empty value is recorded; keys ignore case.
  bool HasArgument(const std::string& key) const;
  // The recorded value; ENoSuchArgument when HasArgument is false.
  std::string GetValue(const std::string& key) const;
  // Records the switch unless the key is already present.
  void AddSwitch(const std::string& key);
  // Records the value unless the key is already present: the first value wins, and defaults can
  // be supplied after parsing without overriding what was given.
  void AddValue(const std::string& key, const std::string& value);
  const std::vector<std::string>& Positional() const { return positional_; }
  void AddPositional(const std::string& item) { positional_.push_back(item); }

private:
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::string> switches_;
  std::vector<std::string> positional_;
};

class TArgumentParser {
public:
  // Unix style: options begin with '-' and carry a value after '='; otherwise '/' and ' '.
  explicit TArgumentParser(bool unixStyle = true);

  void AddArgument(const std::string& name, TArgumentKind kind);
  // The declared argument of that name as written; ENoMatchArgument when there is none.
  const TArgument& GetArgument(const std::string& name) const;

  // Parses the program's items after its own path.
  std::unique_ptr<TParseResult> ParseCommandLine(int argc, const char* const argv[]) const;
  std::unique_ptr<TParseResult> Parse(const std::vector<std::string>& items) const;

  char Prefix() const { return prefix_; }
  char Separator() const { return separator_; }

private:
  const TArgument* Find(const std::string& name, TArgumentKind kind) const;

  char prefix_;
  char separator_;
  std::vector<TArgument> arguments_;
};

}  // namespace zyl
