#include "foundation/log/ConsoleAppender.h"

namespace zyl {

TConsoleAppender::TConsoleAppender(const std::string& name, TLogLevel level) : TConsoleAppender(name, level, stdout) {}

TConsoleAppender::TConsoleAppender(const std::string& name, TLogLevel level, std::FILE* out)
    : TLogAppender(name, level, "%m"), out_(out) {}

void TConsoleAppender::Append(const TLogEvent& event) {
  if (!LevelPasses(Level(), event.Level)) return;
  // Built outside the lock; only the write is serialised, and the line goes out whole.
  std::string line = Format(event);
  line += '\n';
  std::lock_guard lock(lock_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace zyl
