#pragma once

// Path and file helpers. '/' is the path separator.

#include "foundation/util/DateTime.h"
#include "foundation/util/Exception.h"

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace zyl {

ZYL_DECLARE_EXCEPTION(EInOutError, ZylException);

// The running executable's folder, with a trailing separator.
std::string ProgramFolder();
// The parent of ProgramFolder() as a full path, without a trailing separator.
std::string ProgramParentFolder();
// The running executable's file name without its folder.
std::string ProgramFileName();

// base + exactly one separator + relative (leading separators dropped); a blank base gives the
// relative path alone. The result never ends with a separator.
std::string JoinPath(const std::string& base, const std::string& relative);
// JoinPath from left to right, starting from the empty text.
std::string JoinPaths(const std::vector<std::string>& parts);

// The file name's extension with its dot ("api.log" -> ".log"), empty when it has none.
std::string ExtractFileExt(const std::string& fileName);
bool HasExtension(const std::string& fileName);
// Puts text between the name and its final extension: "/logs/api.log" + "_1" -> "/logs/api_1.log".
// Only the final extension moves; an earlier occurrence of the same text in the path stays.
std::string InsertBeforeExtension(const std::string& fileName, const std::string& text);

// Writes the text's lines to the file, each ending in a line feed, replacing the file.
void SaveTextToFile(const std::string& text, const std::string& fileName);
// A file's time (kept in UTC) as a local date-time (the C library's zone rules).
TDateTime FileTimeToLocalDateTime(std::filesystem::file_time_type fileTime);
// The whole remaining content of the stream.
std::string StreamToText(std::istream& stream);

}  // namespace zyl
