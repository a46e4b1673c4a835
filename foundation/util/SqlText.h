#pragma once

// The one audited way a text enters SQL text: every outside text that a statement carries as a
// literal goes through EscapeQuotes (inside quotes the caller writes) or QuotedSql (which writes
// the quotes too). Everything else is a bound parameter.

#include "foundation/util/Format.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace zyl {

// Every ' doubled, so no character of the text can end the single-quoted literal it is put in.
// Double quotes stay as typed.
std::string EscapeQuotes(std::string_view text);

// The text as a complete SQL string literal: 'text' with EscapeQuotes applied.
std::string QuotedSql(std::string_view text);

// Joins conditions of a WHERE clause: an empty condition leaves the clause unchanged; otherwise the
// clause, " AND " (or a single blank when the clause is empty), then the condition.
std::string AppendCondition(const std::string& where, const std::string& condition);

namespace detail {
// Text and character arguments with their quotes escaped; everything else as given.
template <class T>
decltype(auto) SqlSafeArg(const T& arg) {
  if constexpr (std::is_same_v<T, char>) {
    return EscapeQuotes(std::string_view(&arg, 1));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return EscapeQuotes(std::string_view(arg));
  } else {
    return (arg);
  }
}
}  // namespace detail

// AppendCondition of Format(format, args...) (SQL number settings). Text arguments arrive with their
// quotes escaped, so the format puts them inside quotes: "Nome = '%s'". A text argument can never
// add SQL of its own; a caller that needs a fragment of SQL builds it apart and uses AppendCondition.
template <class... Args>
std::string AppendConditionFmt(const std::string& where, std::string_view format, const Args&... args) {
  return AppendCondition(where, Format(format, detail::SqlSafeArg(args)...));
}

}  // namespace zyl
