#pragma once

// Read-only INI file: sections and keys ignore case, blanks around keys and values are dropped,
// a value wrapped in matching quotes loses them, lines starting with ';' or '#' are comments.
// A missing file reads as empty, so every lookup answers its default.

#include <string>
#include <utility>
#include <vector>

namespace zyl {

class TIniFile {
public:
  explicit TIniFile(const std::string& fileName);

  const std::string& FileName() const { return fileName_; }
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
  // A missing, empty or non-numeric value (decimal, or hexadecimal with "$"/"0x") gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;

private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Entries;
  };
  const std::string* Find(const std::string& section, const std::string& key) const;

  std::string fileName_;
  std::vector<TSection> sections_;
};

}  // namespace zyl
