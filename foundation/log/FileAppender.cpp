/*
 * Opens one dated log file per appender and appends formatted lines to it, each under a mutex and
 * flushed at once. The constructor settles the name first: ".log" when there is no extension, then
 * the folder is created, this appender's old files are pruned, and "_yyyymmdd_<suffix>" goes
 * before the extension. Lines are written only while the file is open, and the destructor adds a
 * closing line before closing it.
 */
#include "foundation/log/FileAppender.h"

#include "foundation/util/Clock.h"
#include "foundation/util/Files.h"
#include "foundation/util/Format.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zyl {
namespace {

namespace fs = std::filesystem;

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// "<stem>_YYYYMMDD_<suffix><ext>", suffix not empty.
bool IsOwnLogFile(const std::string& candidate, const std::string& stem, const std::string& ext) {
  const std::string head = stem + "_";
  // The size must exceed head, eight digits, '_' and the extension, so the suffix has at least one
  // character: with stem "api" and ext ".log" the bound is 17, and "api_20250305_s.log" (18)
  // passes.
  if (candidate.size() <= head.size() + 9 + ext.size()) return false;
  if (candidate.compare(0, head.size(), head) != 0) return false;
  if (candidate.compare(candidate.size() - ext.size(), ext.size(), ext) != 0) return false;
  // The eight characters right after "<stem>_" must all be digits, followed by '_'.
  return IsDigits(candidate.substr(head.size(), 8)) && candidate[head.size() + 8] == '_';
}

}  // namespace

void DeleteOldLogFiles(const std::string& fileName, int days) {
  const fs::path path(fileName);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string base = path.filename().string();
  const std::string ext = ExtractFileExt(base);
  const std::string stem = base.substr(0, base.size() - ext.size());
  // Subtracting whole days from the process clock's now gives the cut-off.
  const TDateTime limit = Now() - days;
  std::error_code ec;
  // A folder that cannot be read, or fails midway, ends the pruning quietly.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || !IsOwnLogFile(it->path().filename().string(), stem, ext)) continue;
    const auto written = it->last_write_time(entryError);
    // Only files written strictly before the limit go; an unreadable time skips the file.
    if (entryError || !(FileTimeToLocalDateTime(written) < limit)) continue;
    fs::remove(it->path(), entryError);
  }
}

TFileAppender::TFileAppender(const std::string& fileName, const std::string& name) : TLogAppender("TFileAppender") {
  if (fileName.empty()) throw ZylException("Obrigatório informar o nome do arquivo de log!");
  if (!name.empty()) SetName(name);
  // "/logs/api" becomes "/logs/api.log", while "/logs/api.txt" stays as given.
  std::string target = HasExtension(fileName) ? fileName : fileName + ".log";
  const fs::path folder = fs::path(target).parent_path();
  std::error_code ec;
  if (!folder.empty()) fs::create_directories(folder, ec);  // a failure shows when opening the file
  // Given the undated name, it finds the dated siblings that share its stem and extension.
  DeleteOldLogFiles(target, kLogFileKeepDays);
  const std::string suffix = name.empty() ? std::to_string(getpid()) : name;
  fileName_ = InsertBeforeExtension(target, "_" + FormatDateTime("yyyymmdd", Now()) + "_" + suffix);
  // Append mode lets a second appender on the same day and suffix extend the same file.
  file_ = std::fopen(fileName_.c_str(), "ab");
  if (!file_)
    throw EInOutError("Não foi possível abrir o arquivo de log \"" + fileName_ + "\": " + std::strerror(errno));
}

TFileAppender::~TFileAppender() {
  if (!file_) return;
  const std::string closing = zyl::Format("%s [%s] %s finalizado em %s", LogTimeText(), "INFO", ProgramFileName(),
                                          DateToStr(Today(), DisplayFormatSettings()));
  std::fprintf(file_, "%s\n\n", closing.c_str());
  std::fflush(file_);
  std::fclose(file_);
}

void TFileAppender::Append(const TLogEvent& event) {
  if (!file_ || !LevelPasses(Level(), event.Level)) return;
  // The blank-line marker skips the layout and writes only a newline.
  const std::string line = event.Message == kBlankLineMessage ? std::string("\n") : Format(event) + '\n';
  std::lock_guard lock(lock_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);  // a failed flush is not the caller's problem
}

}  // namespace zyl
