#include "api/web/ResponseInfo.h"

#include <cstdint>
#include <iterator>

namespace mardo {

namespace {

// Code points of the Windows-1252 bytes 0x80 to 0x9F (0: byte not assigned).
constexpr std::uint16_t kHighBlock[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToWindows1252(std::uint32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<char>(codePoint);
  for (int i = 0; i < 32; ++i) {
    if (kHighBlock[i] != 0 && kHighBlock[i] == codePoint) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

std::string Utf8ToWindows1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t extra = lead >= 0xC2 && lead < 0xE0   ? 1
                              : lead >= 0xE0 && lead < 0xF0 ? 2
                              : lead >= 0xF0 && lead < 0xF5 ? 3
                                                            : 0;
    std::uint32_t codePoint = lead & (extra == 1 ? 0x1Fu : extra == 2 ? 0x0Fu : 0x07u);
    bool valid = extra > 0 && i + extra < text.size();
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    // Overlong forms and surrogates are not characters.
    if (valid && ((extra == 2 && (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))) ||
                  (extra == 3 && (codePoint < 0x10000 || codePoint > 0x10FFFF)))) {
      valid = false;
    }
    if (valid) {
      out += ToWindows1252(codePoint);
      i += extra + 1;
    } else {
      out += static_cast<char>(lead);
      ++i;
    }
  }
  return out;
}

std::string ReasonText(int code) {
  switch (code) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Request Entity Too Large";
    case 414:
      return "Request-URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Requested Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Unknown Response Code";
  }
}

void TResponseInfo::SetResponseNo(int code) {
  ResponseNo = code;
  ResponseText = ReasonText(code);
}

std::string TResponseInfo::Serialize() {
  bool hasContent = false;
  std::string content;
  if (ContentStream) {
    content.assign(std::istreambuf_iterator<char>(*ContentStream), std::istreambuf_iterator<char>());
    hasContent = true;
  } else if (!ContentText.empty()) {
    content = Utf8ToWindows1252(ContentText);
    hasContent = true;
  }

  std::string out;
  // A line break inside a header would let its text start headers of its own.
  auto line = [&out](std::string_view text) {
    for (const char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
    out += "\r\n";
  };
  auto header = [&line](std::string_view name, std::string_view value) {
    line(std::string(name) + ": " + std::string(value));
  };
  line("HTTP/1.1 " + std::to_string(ResponseNo) + " " + ResponseText);
  if (CloseConnection) header("Connection", "close");
  if (!ContentType.empty()) header("Content-Type", ContentType);
  if (hasContent) header("Content-Length", std::to_string(content.size()));
  for (const std::string& extra : ExtraHeaders) line(extra);
  if (!ServerSoftware.empty()) header("Server", ServerSoftware);
  out += "\r\n";
  out += content;
  return out;
}

}  // namespace mardo
