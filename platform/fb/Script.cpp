#include "platform/fb/Script.h"

#include "platform/fb/Attachment.h"

#include <cctype>

namespace fb {
namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWithWord(const std::string& upperText, const std::string& word) {
  return upperText.rfind(word, 0) == 0 &&
         (upperText.size() == word.size() || std::isspace(static_cast<unsigned char>(upperText[word.size()])));
}

// Commands of the isql tool, not of the engine.
bool IsClientCommand(const std::string& upper) {
  static const char* const kSetCommands[] = {"NAMES", "SQL", "AUTODDL", "ECHO", "BAIL", "LIST", "STATS",
                                             "HEADING", "WARNINGS", "COUNT", "PLAN", "TIME", "BLOB"};
  if (upper == "COMMIT" || upper == "COMMIT WORK" || upper.rfind("CREATE DATABASE", 0) == 0) return true;
  if (!StartsWithWord(upper, "SET")) return false;
  const std::string rest = Trim(upper.substr(3));
  for (const char* word : kSetCommands)
    if (StartsWithWord(rest, word)) return true;
  return false;
}

}  // namespace

std::vector<std::string> SplitScript(const std::string& script) {
  std::vector<std::string> out;
  std::string term = ";";
  std::string current;
  size_t i = 0;
  const size_t n = script.size();

  auto flush = [&] {
    std::string stmt = Trim(current);
    current.clear();
    if (stmt.empty()) return;
    const std::string upper = Upper(stmt);
    if (StartsWithWord(upper, "SET") && StartsWithWord(Trim(upper.substr(3)), "TERM")) {
      std::string next = Trim(stmt.substr(upper.find("TERM") + 4));
      term = next.empty() ? std::string(1, ';') : std::move(next);
      return;
    }
    out.push_back(std::move(stmt));
  };

  while (i < n) {
    const char c = script[i];
    if (c == '-' && i + 1 < n && script[i + 1] == '-') {
      const auto eol = script.find('\n', i);
      i = eol == std::string::npos ? n : eol + 1;
      current += '\n';
      continue;
    }
    if (c == '/' && i + 1 < n && script[i + 1] == '*') {
      const auto end = script.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
      current += ' ';
      continue;
    }
    if (c == '\'' || c == '"') {
      // Literals and quoted names run to the matching quote; a doubled quote stays inside.
      size_t j = i + 1;
      while (j < n) {
        if (script[j] == c) {
          if (j + 1 < n && script[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      current.append(script, i, std::min(n, j + 1) - i);
      i = j + 1;
      continue;
    }
    if (script.compare(i, term.size(), term) == 0) {
      i += term.size();
      flush();
      continue;
    }
    current += c;
    ++i;
  }
  flush();
  return out;
}

void RunScript(Attachment& att, const std::string& script) {
  for (const std::string& stmt : SplitScript(script)) {
    const std::string upper = Upper(stmt);
    if (IsClientCommand(upper)) continue;
    auto tra = att.StartTransaction();
    att.ExecuteImmediate(*tra, stmt);
    tra->Commit();
  }
}

}  // namespace fb
