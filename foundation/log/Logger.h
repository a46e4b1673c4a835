#pragma once

// A named logger: filters messages by its level and hands them to its appenders in order.
// Logging, attaching and detaching appenders are safe from any thread.

#include "foundation/log/LogAppender.h"
#include "foundation/util/Format.h"

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zyl {

class TLogger {
public:
  explicit TLogger(std::string name, TLogLevel level = TLogLevel::All);
  virtual ~TLogger() = default;
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  const std::string& Name() const { return name_; }
  TLogLevel Level() const { return level_.load(std::memory_order_relaxed); }
  void SetLevel(TLogLevel level) { level_.store(level, std::memory_order_relaxed); }
  bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }
  void SetEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }

  // Hands the message to every appender whose level passes it, when this logger is enabled and its
  // level passes it. An appender's failure is swallowed; the others still get the message.
  void Log(const std::string& message, TLogLevel level);
  void Info(const std::string& message) { Log(message, TLogLevel::Info); }
  void Warn(const std::string& message) { Log(message, TLogLevel::Warn); }
  void Error(const std::string& message) { Log(message, TLogLevel::Error); }
  virtual void Debug(const std::string& message) { Log(message, TLogLevel::Debug); }

  // Format (the base library's directives) first, then log at the same level.
  template <typename... Args>
  void InfoFmt(std::string_view format, const Args&... args) {
    Info(zyl::Format(format, args...));
  }
  template <typename... Args>
  void WarnFmt(std::string_view format, const Args&... args) {
    Warn(zyl::Format(format, args...));
  }
  template <typename... Args>
  void ErrorFmt(std::string_view format, const Args&... args) {
    Error(zyl::Format(format, args...));
  }
  template <typename... Args>
  void DebugFmt(std::string_view format, const Args&... args) {
    Debug(zyl::Format(format, args...));
  }

  // A blank-line marker at level Off, which passes every filter.
  void BlankLine() { Log(kBlankLineMessage, TLogLevel::Off); }

  // Takes ownership; when an appender of the same name (ignoring case) is already attached the new one
  // is freed instead and false is returned.
  bool AddAppender(std::unique_ptr<TLogAppender> appender);
  // Detaches and frees the first appender with exactly this name.
  void RemoveAppender(const std::string& name);
  // The attached appender of that name (ignoring case), or null; valid until it is removed.
  TLogAppender* FindAppender(const std::string& name) const;
  size_t AppenderCount() const;

private:
  const std::string name_;
  std::atomic<TLogLevel> level_;
  std::atomic<bool> enabled_{true};
  mutable std::shared_mutex appendersLock_;
  std::vector<std::unique_ptr<TLogAppender>> appenders_;
};

}  // namespace zyl
