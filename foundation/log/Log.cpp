/*
 * Keeps the default logger in an atomic pointer, so any thread can set, clear or read it without a
 * lock, and sends the free logging calls to it.
 */
#include "foundation/log/Log.h"

#include <atomic>

namespace zyl {
namespace {

std::atomic<TLogger*> defaultLogger{nullptr};

}  // namespace

void SetDefaultLogger(TLogger* logger) {
  defaultLogger.store(logger);
}

TLogger* DefaultLogger() {
  return defaultLogger.load();
}

void Log(const std::string& message) {
  if (TLogger* logger = DefaultLogger()) logger->Info(message);
}

void LogProgress(const std::string& stage, const std::string& detail) {
  Log(stage + ": " + detail);
}

void LogBlankLine() {
  if (TLogger* logger = DefaultLogger()) logger->BlankLine();
}

}  // namespace zyl
