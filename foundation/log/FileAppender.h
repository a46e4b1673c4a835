#pragma once

// Writes "%d [%p] %m" lines to a dated log file: for "/logs/api" named "srv" on 5 March 2025 the file
// is "/logs/api_20250305_srv.log" (without a name, the process id takes its place). Creating it removes
// this appender's own log files older than 10 days from the folder; destroying it writes a closing line.

#include "foundation/log/LogAppender.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace zyl {

class TFileAppender : public TLogAppender {
public:
  // ZylException for an empty file name, EInOutError when the file cannot be opened or created.
  explicit TFileAppender(const std::string& fileName, const std::string& name = "");
  ~TFileAppender() override;

  // The file actually written, date and suffix included.
  const std::string& FileName() const { return fileName_; }

  void Append(const TLogEvent& event) override;

private:
  std::string fileName_;
  std::FILE* file_ = nullptr;
  std::mutex lock_;
};

// Days a log file is kept.
inline constexpr int kLogFileKeepDays = 10;

// Deletes the files that a file appender for `fileName` writes ("<name>_YYYYMMDD_<suffix><extension>"
// beside it) whose last write is older than `days` days before the process clock's now. Other files of
// the folder are never touched; files that cannot be deleted are left alone.
void DeleteOldLogFiles(const std::string& fileName, int days);

}  // namespace zyl
