#pragma once

// Log levels, the event handed to outputs, and the base of the outputs with their layout.

#include <atomic>
#include <string>

namespace zyl {

// In increasing verbosity; a filter at level L passes every event whose level is at most L.
enum class TLogLevel : int { Off = 0, Fatal = 1, Error = 2, Warn = 3, Info = 4, Debug = 5, Trace = 6, All = 7 };

// "OFF", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "TRACE", "ALL".
const char* LogLevelName(TLogLevel level);
inline bool LevelPasses(TLogLevel filter, TLogLevel event) {
  return static_cast<int>(filter) >= static_cast<int>(event);
}

// The message of a blank line: file outputs write an empty line for it.
inline constexpr char kBlankLineMessage[] = "\x04";

struct TLogEvent {
  std::string Message;
  TLogLevel Level;
  std::string LoggerName;
};

class TLogAppender {
public:
  explicit TLogAppender(std::string name = "TLogAppender", TLogLevel level = TLogLevel::All,
                        std::string layout = "%d [%p] %m");
  virtual ~TLogAppender() = default;
  TLogAppender(const TLogAppender&) = delete;
  TLogAppender& operator=(const TLogAppender&) = delete;

  const std::string& Name() const { return name_; }
  TLogLevel Level() const { return level_.load(std::memory_order_relaxed); }
  void SetLevel(TLogLevel level) { level_.store(level, std::memory_order_relaxed); }
  const std::string& Layout() const { return layout_; }
  // Set before the appender is shared between threads.
  void SetLayout(std::string layout) { layout_ = std::move(layout); }

  // The layout with its first "%d" (time "HH:MM:SS.ZZZ"), "%p" (level), "%m" (message) and "%c" (logger)
  // replaced once each; an empty message gives an empty text.
  std::string Format(const TLogEvent& event) const;

  // Writes the event when this appender's level passes it.
  virtual void Append(const TLogEvent& event) = 0;

protected:
  void SetName(std::string name) { name_ = std::move(name); }

private:
  std::string name_;
  std::atomic<TLogLevel> level_;
  std::string layout_;
};

// The current local time of the process clock as "HH:MM:SS.ZZZ".
std::string LogTimeText();

}  // namespace zyl
