#include "foundation/log/LogManager.h"

#include "foundation/log/Log.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zyl {
namespace {

struct TRegistry {
  std::mutex lock;
  std::vector<std::unique_ptr<TLogger>> loggers;

  // Called with the lock held: two threads asking for a new name at once get the same logger.
  TLogger* FindOrCreate(const std::string& name) {
    for (const auto& logger : loggers) {
      if (AsciiSameText(logger->Name(), name)) return logger.get();
    }
    loggers.push_back(std::make_unique<TLogger>(name, TLogLevel::All));
    return loggers.back().get();
  }
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

TLogger* TLogManager::GetLogger(const std::string& name) {
  TRegistry& registry = Registry();
  std::lock_guard lock(registry.lock);
  registry.FindOrCreate("ROOT");
  return registry.FindOrCreate(name);
}

void TLogManager::FreeLoggers() {
  SetDefaultLogger(nullptr);
  std::vector<std::unique_ptr<TLogger>> loggers;
  {
    std::lock_guard lock(Registry().lock);
    loggers.swap(Registry().loggers);
  }
  // Freed outside the lock: file appenders write their closing lines on the way out.
}

TLogger* RootLogger() {
  return TLogManager::GetLogger("ROOT");
}

}  // namespace zyl
