/*
 * Reads an INI file into memory once, in the constructor, and every lookup then searches that
 * copy. Sections are kept in file order, each with a list of key/value pairs. All name comparisons
 * ignore ASCII case. Find is the one search that the value readers share.
 */
#include "foundation/util/IniFile.h"

#include "foundation/util/Strings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>

namespace zyl {
// An unreadable or missing file leaves sections_ empty, so every lookup returns its default.
TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  std::string line;
  bool first = true;
  TSection* current = nullptr;
  while (std::getline(in, line)) {
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // UTF-8 byte-order mark
    first = false;
    line = AsciiTrim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const auto close = line.find(']');
      // The name ends at the first ']', or at the end of the line when there is none; "[ Main ]x"
      // gives "Main".
      const std::string name = AsciiTrim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      auto it = std::find_if(sections_.begin(), sections_.end(),
                             [&](const TSection& s) { return AsciiSameText(s.Name, name); });
      if (it == sections_.end()) {
        sections_.push_back({name, {}});
        // The pointer is reset after every push_back, so a reallocation of sections_ never leaves
        // it pointing at freed storage.
        current = &sections_.back();
      } else {
        current = &*it;  // a repeated section continues the first one
      }
      continue;
    }
    const auto eq = line.find('=');
    // Entries before the first section header, and lines without '=', are skipped.
    if (!current || eq == std::string::npos) continue;
    const std::string key = AsciiTrim(line.substr(0, eq));
    // The split is at the first '=', so a value may itself contain '='.
    std::string value = AsciiTrim(line.substr(eq + 1));
    // Quotes go only when both ends carry the same mark: 'abc' gives abc, but "abc' is kept as
    // written.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    if (key.empty()) continue;
    const bool known = std::any_of(current->Entries.begin(), current->Entries.end(),
                                   [&](const auto& e) { return AsciiSameText(e.first, key); });
    if (!known) current->Entries.emplace_back(key, value);  // the first occurrence wins
  }
}

// Returns a pointer into the stored entries, valid while this object lives. It stops at the first
// section whose name matches. The constructor merges repeated sections, so no second match can
// exist.
const std::string* TIniFile::Find(const std::string& section, const std::string& key) const {
  for (const auto& s : sections_) {
    if (!AsciiSameText(s.Name, section)) continue;
    for (const auto& [k, v] : s.Entries) {
      if (AsciiSameText(k, key)) return &v;
    }
    return nullptr;
  }
  return nullptr;
}

bool TIniFile::SectionExists(const std::string& section) const {
  return std::any_of(sections_.begin(), sections_.end(),
                     [&](const TSection& s) { return AsciiSameText(s.Name, section); });
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Find(section, key) != nullptr;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  const std::string* value = Find(section, key);
  return value ? *value : defaultValue;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
  const std::string* found = Find(section, key);
  if (!found || found->empty()) return defaultValue;
  std::string text = *found;
  bool negative = false;
  // The sign is taken off first, so the base prefix can follow it: "-$1F" reads as -31.
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    text.erase(0, 1);
  }
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.erase(0, 1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.erase(0, 2);
  }
  // This rejects a second sign such as "--5", which from_chars would otherwise accept as negative.
  if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text[0]))) return defaultValue;
  long long magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // The whole text must parse: "12ab" gives the default.
  if (ec != std::errc() || end != text.data() + text.size()) return defaultValue;
  const long long value = negative ? -magnitude : magnitude;
  // The value is parsed as long long, so "-2147483648" still fits; "$FFFFFFFF" (4294967295) goes
  // past int and gives the default.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return defaultValue;
  return static_cast<int>(value);
}

}  // namespace zyl
