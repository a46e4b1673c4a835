#pragma once

#include <string>
#include <vector>

namespace zyl {

// True when an argument is '-' or '/' followed by name + ":on", letter case ignored
// ("/trace:ON" turns on the switch "trace").
bool IsCommandLineSwitchOn(const std::string& name, const std::vector<std::string>& arguments);
// The same over this process's own arguments (program name excluded).
bool IsCommandLineSwitchOn(const std::string& name);
// True when an argument is '-' or '/' followed by the name alone, letter case ignored ("/Verbose").
bool HasCommandLineSwitch(const std::string& name, const std::vector<std::string>& arguments);
// The same over this process's own arguments.
bool HasCommandLineSwitch(const std::string& name);

}  // namespace zyl
