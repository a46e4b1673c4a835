#pragma once

// Writes "%m" lines to standard output (UTF-8, the console's own character set), each line whole.

#include "foundation/log/LogAppender.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace zyl {

class TConsoleAppender : public TLogAppender {
public:
  TConsoleAppender(const std::string& name, TLogLevel level);
  // Writes to `out` in place of standard output; the caller keeps it open while the appender lives.
  TConsoleAppender(const std::string& name, TLogLevel level, std::FILE* out);

  void Append(const TLogEvent& event) override;

private:
  std::FILE* out_;
  std::mutex lock_;
};

}  // namespace zyl
