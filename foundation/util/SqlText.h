#pragma once

// The one audited way a text enters SQL text: every outside text that a statement carries as a
// literal goes through EscapeQuotes (inside quotes the caller writes) or QuotedSql (which writes
// the quotes too). Everything else is a bound parameter.

#include <string>
#include <string_view>

namespace zyl {

// Every ' doubled, then every " turned into two single quotes, so no character of the text can
// end the literal it is put in.
std::string EscapeQuotes(std::string_view text);

// The text as a complete SQL string literal: 'text' with EscapeQuotes applied.
std::string QuotedSql(std::string_view text);

// Joins conditions of a WHERE clause: an empty condition leaves the clause unchanged; otherwise the
// clause, " AND " (or a single blank when the clause is empty), then the condition.
std::string AppendCondition(const std::string& where, const std::string& condition);

}  // namespace zyl
