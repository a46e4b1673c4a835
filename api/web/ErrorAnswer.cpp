#include "api/web/ErrorAnswer.h"

#include "foundation/util/Exception.h"

#include <algorithm>
#include <atomic>
#include <cctype>

namespace mardo {

namespace {

// Pieces of the engine's status texts and of statements. An own message wrapping one of them is no
// longer the system's message.
constexpr std::string_view kInternalMarks[] = {
    "sql error",
    "dynamic sql",
    "sqlstate",
    "violation of",
    "right truncation",
    "arithmetic exc",
    "i/o error",
    "lock conflict",
    "lock time-out",
    "error while",
    "error writing",
    "error reading",
    "network request",
    "database file",
    "firebird",
    "isc_",
    "select ",
    "insert into",
    "update ",
    "delete from",
    "execute block",
    ".fdb",
    "connection shutdown",
    "table unknown",
    "column unknown",
};

std::atomic<FailureMapper> failureMapper{nullptr};

bool ContainsNoCase(std::string_view text, std::string_view mark) {
  return std::search(text.begin(), text.end(), mark.begin(), mark.end(),
                     [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }) != text.end();
}

// A '/' that starts a path of at least two parts: "/var/lib/x", not "Mesa/cartão".
bool HasAbsolutePath(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '/' || (i > 0 && !std::isspace(static_cast<unsigned char>(text[i - 1])) && text[i - 1] != '"' &&
                           text[i - 1] != '\'' && text[i - 1] != '(' && text[i - 1] != ':'))
      continue;
    const std::size_t next = text.find('/', i + 1);
    if (next == std::string_view::npos || next == i + 1) continue;
    const std::string_view part = text.substr(i + 1, next - i - 1);
    if (std::none_of(part.begin(), part.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }))
      return true;
  }
  return false;
}

}  // namespace

bool HasInternalDetail(std::string_view text) {
  for (std::string_view mark : kInternalMarks)
    if (ContainsNoCase(text, mark)) return true;
  return HasAbsolutePath(text);
}

std::string SafeAnswerText(std::string text) {
  return HasInternalDetail(text) ? std::string(kFalhaInterna) : text;
}

void SetFailureMapper(FailureMapper mapper) {
  failureMapper.store(mapper);
}

std::string ErrorAnswerText(const std::exception& error) {
  if (const FailureMapper mapper = failureMapper.load())
    if (std::optional<std::string> mapped = mapper(error)) return *mapped;
  const auto* own = dynamic_cast<const zyl::ZylException*>(&error);
  return own ? SafeAnswerText(own->UserMessage()) : std::string(kFalhaInterna);
}

}  // namespace mardo
