/*
 * Turns the bytes of a request head into a TRequestInfo in two steps. ParseRequestLine fills the
 * method, target and version from the first line. InterpretHead then derives the length framing,
 * Host, Authorization, query parameters, cookies, document and Basic credentials from the raw
 * header lines and the target. ParseRequestHead cuts the lines and calls both in that order, while
 * InterpretHead can also run alone once RawHeaders and Target are filled.
 */
#include "api/web/RequestParser.h"

#include "api/web/HttpText.h"

#include <cstdint>

namespace mardo {

namespace {

// Returns -1 for a non-hex character so that PercentDecode can keep a '%' that starts no escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Pairs separated by '&'; each name and value decoded on its own, so an encoded '=' stays in the value.
TNameValueList DecodeQuery(std::string_view query) {
  // For "a=1&&b&x=c=d" the empty pair is skipped and the list is (a,1), (b,""), (x,"c=d"), since
  // only the first '=' splits.
  TNameValueList params;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      params.emplace_back(PercentDecode(pair, true), std::string());
    } else {
      params.emplace_back(PercentDecode(pair.substr(0, eq), true), PercentDecode(pair.substr(eq + 1), true));
    }
  }
  return params;
}

bool AllDigits(std::string_view text) {
  // The cap also refuses a 19-digit text with a small value, such as eighteen zeros followed by a
  // 1.
  if (text.empty() || text.size() > 18) return false;  // 18 digits cannot overflow 64 bits
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The path of the target: an absolute URI ("http://host:port/path") gives its path, and its host
// when the request named none.
std::string_view PathOf(std::string_view target, TRequestInfo& info) {
  const std::size_t scheme = target.find("://");
  if (scheme != std::string_view::npos && target.substr(0, scheme).find('/') == std::string_view::npos) {
    const std::string_view rest = target.substr(scheme + 3);
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    if (info.Host.empty()) info.Host = std::string(authority.substr(0, authority.find(':')));
    return slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  return target;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // i + 2 < size ensures both hex digits exist: "%41" gives 4*16+1 = 65, 'A', while "%4" at the
    // end or "%zz" stays as it is.
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int value = Base64Value(c);
    if (value < 0) continue;
    // Each character adds six bits, and a byte is emitted once eight are held. For "QQ==", 16
    // comes first, then 16*64+16 = 1040 holding 12 bits, and 1040 >> 4 = 65, 'A', leaving 4 bits
    // unused.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

bool IsAcceptedMethod(std::string_view method) {
  return method == "GET" || method == "POST" || method == "HEAD" || method == "PUT" || method == "DELETE";
}

THeadStatus ParseRequestLine(std::string_view line, TRequestInfo& info) {
  // Set before any check, so even a refused line is recorded.
  info.RawRequestLine = std::string(line);
  // "GET /a b HTTP/1.1" gives version "HTTP/1.1", method "GET" and target "/a b"; "GET HTTP/1.1"
  // gives an empty target.
  const std::size_t lastBlank = line.rfind(' ');
  if (lastBlank == std::string_view::npos) return THeadStatus::NoBlankInRequestLine;
  info.Version = std::string(line.substr(lastBlank + 1));
  const std::string_view rest = line.substr(0, lastBlank);
  const std::size_t firstBlank = rest.find(' ');
  info.Command.clear();
  for (const char c : rest.substr(0, firstBlank)) info.Command += AsciiUpper(c);
  info.Target = firstBlank == std::string_view::npos ? std::string() : std::string(TrimBlanks(rest.substr(firstBlank)));
  return IsAcceptedMethod(info.Command) ? THeadStatus::Ok : THeadStatus::UnsupportedMethod;
}

THeadStatus InterpretHead(TRequestInfo& info) {
  info.ContentType = info.HeaderValue("Content-Type");
  info.HasContentLength = false;
  info.ContentLength = 0;
  bool transferEncoding = false;
  THeadStatus framing = THeadStatus::Ok;  // the rest of the head is read as well, for the log
  for (const std::string& line : info.RawHeaders) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view name = TrimBlanks(std::string_view(line).substr(0, colon));
    if (SameText(name, "Transfer-Encoding")) transferEncoding = true;
    if (!SameText(name, "Content-Length")) continue;
    const std::string_view value = TrimBlanks(std::string_view(line).substr(colon + 1));
    // A length that is not a number would leave the body's end unknown: refuse the request.
    if (!AllDigits(value)) return THeadStatus::InvalidContentLength;
    const std::uint64_t length = std::stoull(std::string(value));
    // Two lengths that differ let a proxy and this server end the body at different places.
    if (info.HasContentLength && length != info.ContentLength) framing = THeadStatus::ConflictingContentLength;
    // The first length is the one kept, and a repeat with the same value is accepted.
    if (info.HasContentLength) continue;
    info.HasContentLength = true;
    info.ContentLength = length;
  }
  // The apps always send a length; a chunked body would otherwise be read until the time-out.
  if (transferEncoding && framing == THeadStatus::Ok) framing = THeadStatus::TransferEncoding;
  // Host and Authorization come from the first header of each name.
  info.Host = info.HeaderValue("Host");
  info.Authorization = info.HeaderValue("Authorization");

  const std::string_view target = info.Target;
  // The query starts at the first '?': "/a?b=1?c" gives path "/a" and query "b=1?c".
  const std::size_t question = target.find('?');
  std::string_view path = target.substr(0, question);
  info.QueryString = question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));
  info.Params = DecodeQuery(info.QueryString);

  info.Cookies.clear();
  // Every Cookie header contributes; "a=1; ;b=2" gives "a=1" and "b=2", with empty pieces dropped.
  for (const std::string& line : info.RawHeaders) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || !SameText(TrimBlanks(std::string_view(line).substr(0, colon)), "Cookie")) {
      continue;
    }
    std::string_view value = std::string_view(line).substr(colon + 1);
    while (!value.empty()) {
      const std::size_t semicolon = value.find(';');
      const std::string_view piece = TrimBlanks(value.substr(0, semicolon));
      if (!piece.empty()) info.Cookies.emplace_back(piece);
      value = semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
    }
  }

  if (path == "*") {
    info.Document.assign(1, '*');  // assign(1, c): GCC 12 warns falsely on = "*"
  } else {
    // The fragment is cut before decoding, so an encoded "%23" stays in the path as '#'.
    path = path.substr(0, path.find('#'));
    info.Document = PercentDecode(PathOf(path, info), false);
  }

  info.AuthExists = false;
  info.AuthUsername.clear();
  info.AuthPassword.clear();
  if (!info.Authorization.empty()) {
    const std::string_view header = info.Authorization;
    const std::size_t blank = header.find(' ');
    // The scheme is the text before the first blank, matched without case; any other scheme is
    // returned in place of a framing status found above.
    if (!SameText(header.substr(0, blank), "Basic")) return THeadStatus::UnsupportedAuthorization;
    const std::string decoded =
        Base64Decode(blank == std::string_view::npos ? std::string_view() : TrimBlanks(header.substr(blank)));
    // Split at the first colon, so a password may hold colons. "user" with no colon gives an empty
    // password, and an empty or missing credential still sets AuthExists.
    const std::size_t colon = decoded.find(':');
    info.AuthUsername = decoded.substr(0, colon);
    info.AuthPassword = colon == std::string::npos ? std::string() : decoded.substr(colon + 1);
    info.AuthExists = true;
  }
  return framing;
}

THeadStatus ParseRequestHead(std::string_view bytes, TRequestInfo& info) {
  // Each call takes one line from the front of bytes, without its LF and a CR just before it, and
  // returns false when no LF remains.
  auto nextLine = [&bytes](std::string_view& line) {
    const std::size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) return false;
    line = bytes.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bytes.remove_prefix(lf + 1);
    return true;
  };
  std::string_view line;
  if (!nextLine(line)) return THeadStatus::Incomplete;
  const THeadStatus status = ParseRequestLine(line, info);
  if (status != THeadStatus::Ok) return status;
  info.RawHeaders.clear();
  for (;;) {
    if (!nextLine(line)) return THeadStatus::Incomplete;
    if (line.empty()) break;
    info.RawHeaders.emplace_back(line);
  }
  return InterpretHead(info);
}

}  // namespace mardo
