#include "foundation/util/SqlText.h"

namespace zyl {

std::string EscapeQuotes(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 8);
  for (char c : text) {
    // A double quote is harmless inside a single-quoted literal; it is kept so the stored text is the typed one.
    if (c == '\'') result += '\'';
    result += c;
  }
  return result;
}

std::string QuotedSql(std::string_view text) {
  std::string literal;
  literal.reserve(text.size() + 2);
  literal += '\'';
  literal += EscapeQuotes(text);
  literal += '\'';
  return literal;
}

std::string AppendCondition(const std::string& where, const std::string& condition) {
  if (condition.empty()) return where;
  return where + (where.empty() ? " " : " AND ") + condition;
}

}  // namespace zyl
