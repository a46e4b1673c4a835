#pragma once

// What an answer may say of a failure: the system's own message, never what only the log may show (a
// statement, the database engine's status text, a file path). The log keeps the whole text.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace mardo {

// The text of any failure that is not the system's own message.
inline constexpr char kFalhaInterna[] = "Erro interno do servidor. Consulte o log.";

// The answer for a failure that only the application can tell (a lower library's error that means
// something to the caller); nothing for any other.
using FailureMapper = std::optional<std::string> (*)(const std::exception& error);
// The application's mapper, installed before the server serves; null removes it.
void SetFailureMapper(FailureMapper mapper);

// What the application's mapper makes of the failure; else the user message of the system's own exceptions
// (ZylException); kFalhaInterna for any other exception, and for an own message that quotes the engine, a
// statement or a path.
std::string ErrorAnswerText(const std::exception& error);

// A message for an answer as it is, or kFalhaInterna when it quotes the engine, a statement or a file path.
std::string SafeAnswerText(std::string text);

// Whether the text quotes the database engine, a statement or a file path.
bool HasInternalDetail(std::string_view text);

}  // namespace mardo
