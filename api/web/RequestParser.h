#pragma once

// Reading of a request head (request line and header lines) into a TRequestInfo. Works on bytes,
// with no socket, so that the connection loop and the fuzz tests share it.

#include "api/web/RequestInfo.h"

#include <string>
#include <string_view>

namespace mardo {

enum class THeadStatus {
  Ok,
  NoBlankInRequestLine,      // "Error in parsing command.": closed without an answer
  UnsupportedMethod,         // not GET, POST, HEAD, PUT or DELETE: closed without an answer
  InvalidContentLength,      // not a decimal number: closed without an answer
  UnsupportedAuthorization,  // "Unsupported authorization scheme.": closed without an answer
  ConflictingContentLength,  // two Content-Length headers that differ: answered 400, then closed
  TransferEncoding,          // a Transfer-Encoding header (a chunked body): answered 411, then closed
  Incomplete,                // ParseRequestHead only: the blank line that ends the head is missing
};

// Request line: the text after its last blank is the version; of the rest, the first word
// upper-cased is the method and the remainder, trimmed, the target.
THeadStatus ParseRequestLine(std::string_view line, TRequestInfo& info);

// Whether the method is one of the five the server serves.
bool IsAcceptedMethod(std::string_view method);

// Interprets the raw header lines and the target already in `info`: the standard headers, the
// query parameters, the cookies, the document and the Basic credentials.
THeadStatus InterpretHead(TRequestInfo& info);

// A whole head as bytes: the request line, the header lines and the blank line that ends them
// (lines end with LF, optionally preceded by CR). Bytes after the blank line are ignored.
THeadStatus ParseRequestHead(std::string_view bytes, TRequestInfo& info);

// Percent-decoding: "%XX" with two hex digits becomes that byte, any other '%' stays. With
// plusIsBlank, '+' becomes a blank (query strings).
std::string PercentDecode(std::string_view text, bool plusIsBlank);

// Base64 as found in credentials: characters outside the alphabet are skipped, '=' ends the data.
std::string Base64Decode(std::string_view text);

}  // namespace mardo
