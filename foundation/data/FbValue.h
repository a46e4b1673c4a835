#pragma once

// Conversions of values read from Firebird into the system's value types.

#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "platform/fb/Value.h"

#include <cstdint>
#include <string>

namespace zyl {

// Integer of an integer, exact-numeric (truncated), boolean or float (rounded) value; 0 for anything else.
int64_t FbToInt64(const fb::Value& value);
double FbToDouble(const fb::Value& value);
// Dates, times and timestamps; 0 for anything else.
TDateTime FbToDateTime(const fb::Value& value);
// Text as stored (CHAR blank-trimmed by the wrapper); numbers in SQL form; empty for NULL.
std::string FbToText(const fb::Value& value);
fb::Timestamp DateTimeToFb(TDateTime value);

}  // namespace zyl
