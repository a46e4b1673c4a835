/*
 * Finds a header's value by scanning the raw header lines on each call.
 */
#include "api/web/RequestInfo.h"

#include "api/web/HttpText.h"

namespace mardo {

std::string TRequestInfo::HeaderValue(std::string_view name) const {
  for (const std::string& line : RawHeaders) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (SameText(TrimBlanks(std::string_view(line).substr(0, colon)), name)) {
      // Only the first colon splits, so "Host: a:8080" gives "a:8080".
      return std::string(TrimBlanks(std::string_view(line).substr(colon + 1)));
    }
  }
  return {};
}

}  // namespace mardo
