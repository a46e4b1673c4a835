#pragma once

// Logging for code that has no logger at hand: the calls go to the default logger, and do nothing
// while no default logger is set.

#include "foundation/log/Logger.h"

#include <string>
#include <string_view>

namespace zyl {

// Sets (or, with null, clears) the default logger; it must outlive its use as default.
void SetDefaultLogger(TLogger* logger);
TLogger* DefaultLogger();

// At INFO on the default logger.
void Log(const std::string& message);
template <typename... Args>
void LogFmt(std::string_view format, const Args&... args) {
  Log(zyl::Format(format, args...));
}
// "stage: detail" at INFO.
void LogProgress(const std::string& stage, const std::string& detail);
void LogBlankLine();

}  // namespace zyl
