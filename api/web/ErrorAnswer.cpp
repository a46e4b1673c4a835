#include "api/web/ErrorAnswer.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/Exception.h"
#include "platform/fb/Client.h"

#include <algorithm>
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

std::string ErrorAnswerText(const std::exception& error) {
  // Whichever layer the engine's error came through, a lost link is said as such: the caller must look
  // whether what it sent was saved.
  if (const auto* engine = dynamic_cast<const fb::Error*>(&error); engine && engine->ConnectionLost())
    return zyl::EConnectionLost(engine->what()).UserMessage();
  const auto* own = dynamic_cast<const zyl::ZylException*>(&error);
  return own ? SafeAnswerText(own->UserMessage()) : std::string(kFalhaInterna);
}

}  // namespace mardo
