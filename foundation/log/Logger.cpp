/*
 * Keeps a logger's appenders in a vector guarded by a shared mutex: logging takes it shared, so
 * several threads write side by side, and adding or removing takes it exclusively. A message must
 * first pass the logger's enabled flag and level, then each appender's own level.
 */
#include "foundation/log/Logger.h"

#include "foundation/util/Strings.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace zyl {
TLogger::TLogger(std::string name, TLogLevel level) : name_(std::move(name)), level_(level) {}

void TLogger::Log(const std::string& message, TLogLevel level) {
  // These atomic checks run before the lock, so a filtered message costs no locking.
  if (!Enabled() || !LevelPasses(Level(), level)) return;
  const TLogEvent event{message, level, name_};
  // Shared: threads log side by side; attaching or detaching waits for them.
  std::shared_lock lock(appendersLock_);
  for (const auto& appender : appenders_) {
    if (!LevelPasses(appender->Level(), level)) continue;
    try {
      appender->Append(event);
    } catch (...) {
      // A broken output must not break the caller nor starve the other outputs.
    }
  }
}

bool TLogger::AddAppender(std::unique_ptr<TLogAppender> appender) {
  if (!appender) return false;
  std::unique_lock lock(appendersLock_);
  for (const auto& attached : appenders_) {
    // Names compare ignoring case here, so "File" blocks a later "file".
    if (AsciiSameText(attached->Name(), appender->Name())) return false;
  }
  appenders_.push_back(std::move(appender));
  return true;
}

void TLogger::RemoveAppender(const std::string& name) {
  // Declared before the lock, it is destroyed after the lock, so the appender's destructor runs
  // unlocked.
  std::unique_ptr<TLogAppender> removed;  // freed after the lock is released
  std::unique_lock lock(appendersLock_);
  // This match is exact, unlike the other lookups: removing "file" leaves an appender named "File"
  // attached.
  const auto it = std::find_if(appenders_.begin(), appenders_.end(), [&](const auto& a) { return a->Name() == name; });
  if (it == appenders_.end()) return;
  removed = std::move(*it);
  appenders_.erase(it);
}

TLogAppender* TLogger::FindAppender(const std::string& name) const {
  std::shared_lock lock(appendersLock_);
  for (const auto& attached : appenders_) {
    if (AsciiSameText(attached->Name(), name)) return attached.get();
  }
  return nullptr;
}

size_t TLogger::AppenderCount() const {
  std::shared_lock lock(appendersLock_);
  return appenders_.size();
}

}  // namespace zyl
