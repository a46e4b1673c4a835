#pragma once

// Brazilian phone numbers as people write them.

#include <string>
#include <string_view>

namespace zyl {

// The digits of the text through the mask their count calls for: 1 to 7 digits as 999-9999
// (zero-padded), 8 as 9999-9999, 9 as a mobile 9 9999-9999 or (99) 999-9999, 10 as (9999) 999-999
// for 0800, (999) 999-9999 from a leading 0, else (99) 9999-9999, 11 as (99) 9 9999-9999 with a
// mobile 9 in third place, else (999) 9999-9999, and 12 to 14 with a country code in front. No digits,
// or more than 14, give the empty text.
std::string FormatPhone(std::string_view text);

// The first three characters of the text, trimmed; a single character gives the empty text.
std::string AreaCode(std::string_view text);

}  // namespace zyl
