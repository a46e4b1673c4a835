#pragma once

// The server's record of one request, filled by the request parser and the connection loop and
// read through TRequest by the handlers.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mardo {

// name=value entries in the order they came.
using TNameValueList = std::vector<std::pair<std::string, std::string>>;

struct TRequestInfo {
  std::string RawRequestLine;  // as received, without its line end
  std::string Command;         // the method, upper-case
  std::string Target;          // the request target as sent (path and query)
  std::string Version;         // the text after the last blank of the request line
  std::string Document;        // percent-decoded path, without the query; "*" for the target "*"
  std::string QueryString;     // the raw text after the first '?'
  std::string RemoteIP;
  std::uint16_t RemotePort = 0;

  std::vector<std::string> RawHeaders;  // header lines as received, without line ends

  // Standard headers as the server reads them (name up to the first colon, value trimmed).
  std::string ContentType;
  bool HasContentLength = false;
  std::uint64_t ContentLength = 0;
  std::string Host;
  std::string Authorization;

  TNameValueList Params;             // decoded query parameters
  std::vector<std::string> Cookies;  // trimmed pieces of every Cookie header

  bool AuthExists = false;  // a Basic Authorization header was present
  std::string AuthUsername;
  std::string AuthPassword;

  std::string Body;

  // Not 0: the head was framed so that the server answers this status itself, serves no handler and
  // closes (400 two differing lengths, 411 a chunked body).
  int FramingStatus = 0;

  // The value of the first raw header with this name (case ignored): the text after the first
  // colon, trimmed; empty when there is none.
  std::string HeaderValue(std::string_view name) const;
};

}  // namespace mardo
