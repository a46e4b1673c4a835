/*
 * Provides path and file helpers for a Linux process. The executable's location comes from the
 * /proc/self/exe link and yields the program folder, the parent folder and the file name. JoinPath
 * strips separators at the joint so that exactly one '/' separates the parts, and the extension
 * helpers look only past the last '/'. SaveTextToFile writes every line ending as LF,
 * FileTimeToLocalDateTime turns filesystem timestamps into local TDateTime values, and
 * StreamToText reads a stream to its end.
 */
#include "foundation/util/Files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zyl {
namespace {

std::string ExecutablePath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A failed read gives an empty path, which the callers below treat as unknown.
  return ec ? std::string() : path.string();
}

std::string WithoutTrailingSeparators(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string ProgramFolder() {
  const std::string exe = ExecutablePath();
  const auto slash = exe.rfind('/');
  // The folder keeps its trailing '/', and an unknown path gives "./".
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::string ProgramParentFolder() {
  const auto parent = std::filesystem::weakly_canonical(std::filesystem::path(ProgramFolder()) / "..");
  const std::string text = WithoutTrailingSeparators(parent.string());
  // Stripping the root "/" leaves nothing, so it is put back.
  return text.empty() ? std::string("/") : text;
}

std::string ProgramFileName() {
  const std::string exe = ExecutablePath();
  // With no '/', npos+1 wraps to 0 and the whole string is returned, which is empty when the path
  // is unknown.
  return exe.substr(exe.rfind('/') + 1);
}

std::string JoinPath(const std::string& base, const std::string& relative) {
  const std::string rel = WithoutTrailingSeparators(relative);
  // A blank base returns the relative part unchanged, leading '/' included, so JoinPaths keeps its
  // first part as given.
  if (base.find_first_not_of(" \t") == std::string::npos) return rel;
  const auto start = rel.find_first_not_of('/');
  // "/opt/app/" and "/data/" give "/opt/app" + "/" + "data" = "/opt/app/data".
  return WithoutTrailingSeparators(base) + '/' + (start == std::string::npos ? std::string() : rel.substr(start));
}

std::string JoinPaths(const std::vector<std::string>& parts) {
  std::string result;
  for (const auto& part : parts) result = JoinPath(result, part);
  return result;
}

std::string ExtractFileExt(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  const auto slash = fileName.rfind('/');
  // A dot before the last '/' belongs to a folder name: "/a.b/c" has no extension, while
  // "report.pdf" gives ".pdf".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

bool HasExtension(const std::string& fileName) {
  return !ExtractFileExt(fileName).empty();
}

std::string InsertBeforeExtension(const std::string& fileName, const std::string& text) {
  const std::string ext = ExtractFileExt(fileName);
  // "report.pdf" with "_1" gives "report_1.pdf"; without an extension the text is appended.
  return fileName.substr(0, fileName.size() - ext.size()) + text + ext;
}

void SaveTextToFile(const std::string& text, const std::string& fileName) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Não foi possível criar o arquivo \"" + fileName + "\": " + std::strerror(errno));
  size_t pos = 0;
  while (pos < text.size()) {
    const auto end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      out << text.substr(pos) << '\n';
      break;
    }
    out << text.substr(pos, end - pos) << '\n';
    // CR LF counts as one ending and a lone CR or LF as one each, so "a\r\nb\rc" is written as
    // "a\nb\nc\n"; a last line without an ending still gets '\n'.
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  out.flush();
  if (!out) throw EInOutError("Não foi possível gravar o arquivo \"" + fileName + "\"");
}

TDateTime FileTimeToLocalDateTime(std::filesystem::file_time_type fileTime) {
  using namespace std::chrono;
  const auto sys = time_point_cast<milliseconds>(file_clock::to_sys(fileTime));
  // floor instead of a cast keeps the millisecond remainder non-negative for times before 1970.
  const auto seconds = floor<std::chrono::seconds>(sys);
  const std::time_t t = system_clock::to_time_t(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_sec can be 60 on a leap second, so it is capped to 59.
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        std::min(local.tm_sec, 59), static_cast<int>((sys - seconds).count()));
}

std::string StreamToText(std::istream& stream) {
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

}  // namespace zyl
