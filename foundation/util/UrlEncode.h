#pragma once

// Percent-encoding of request parameters, byte by byte over the Windows-1252 form of the text
// (the character set of the parties that read them): "ç" becomes "%E7".

#include <string>
#include <utility>
#include <vector>

namespace zyl {

// Letters, digits and , - . : _ ~ are kept; every other byte becomes "%XX" (upper-case hex).
std::string UrlEncode(const std::string& text);
// The same over the UTF-8 bytes as they stand ("ç" becomes "%C3%A7"), for peers that read UTF-8.
std::string UrlEncodeUtf8(const std::string& text);
// "name=encoded value" entries joined with "&"; the names are not encoded.
std::string UrlEncodeParams(const std::vector<std::pair<std::string, std::string>>& params);

}  // namespace zyl
