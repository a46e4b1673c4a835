#pragma once

// The process-wide registry of named loggers. Safe from any thread.

#include "foundation/log/Logger.h"

#include <string>

namespace zyl {

class TLogManager {
public:
  // The logger of that name (ignoring case), created at level All when missing; "ROOT" always exists
  // first. The pointer stays valid until FreeLoggers.
  static TLogger* GetLogger(const std::string& name);
  // Frees every logger with its appenders (and empties the default-logger slot). Call last at shutdown,
  // once no other thread logs.
  static void FreeLoggers();
};

// The "ROOT" logger.
TLogger* RootLogger();

}  // namespace zyl
