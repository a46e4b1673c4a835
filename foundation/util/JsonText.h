#pragma once

// The JSON text the system writes: compact, plain ASCII (every character outside the printable
// ASCII range, and every control character, as a \u escape of its code point; '"', '\' and '/'
// behind a backslash), numbers with '.' and whole numbers without exponent or decimals.

#include <nlohmann/json.hpp>

#include <string>

namespace zyl {

// Keys keep the order in which they were put.
using TJsonValue = nlohmann::ordered_json;

// Texts must be UTF-8; a malformed byte is written as \ufffd.
std::string JsonToText(const TJsonValue& value);

}  // namespace zyl
