#include "foundation/log/LogAppender.h"

#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"

namespace zyl {
namespace {

void ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value) {
  const auto pos = text.find(placeholder);
  if (pos != std::string::npos) text.replace(pos, placeholder.size(), value);
}

}  // namespace

const char* LogLevelName(TLogLevel level) {
  static const char* const kNames[] = {"OFF", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "TRACE", "ALL"};
  const int index = static_cast<int>(level);
  return index >= 0 && index <= 7 ? kNames[index] : "";
}

std::string LogTimeText() {
  return FormatDateTime("hh:nn:ss.zzz", Now());
}

TLogAppender::TLogAppender(std::string name, TLogLevel level, std::string layout)
    : name_(std::move(name)), level_(level), layout_(std::move(layout)) {}

std::string TLogAppender::Format(const TLogEvent& event) const {
  if (event.Message.empty()) return {};
  std::string text = layout_;
  if (text.find("%d") != std::string::npos) ReplaceFirst(text, "%d", LogTimeText());
  ReplaceFirst(text, "%p", LogLevelName(event.Level));
  // The layout's own "%c" is the one replaced; only without it does a "%c" of the message get the name.
  // The later of the two placeholders goes first so that the earlier position stays valid.
  const auto category = text.find("%c");
  const auto message = text.find("%m");
  if (category == std::string::npos) {
    ReplaceFirst(text, "%m", event.Message);
    ReplaceFirst(text, "%c", event.LoggerName);
  } else if (message != std::string::npos && message > category) {
    text.replace(message, 2, event.Message);
    text.replace(category, 2, event.LoggerName);
  } else {
    text.replace(category, 2, event.LoggerName);
    if (message != std::string::npos) text.replace(message, 2, event.Message);
  }
  return text;
}

}  // namespace zyl
