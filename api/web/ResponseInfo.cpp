/*
 * Holds the answer's status and content and writes them out. SetResponseNo keeps the code and its
 * reason text together through ReasonText, and Serialize builds the status line, the headers and
 * the content as one string.
 */
#include "api/web/ResponseInfo.h"

#include "foundation/util/Utf8.h"

namespace mardo {

// Codes outside the listed ones, such as 306 or 429, get the default text.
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
    // The whole stream is read into memory here so that its size is known for Content-Length.
    content.assign(std::istreambuf_iterator<char>(*ContentStream), std::istreambuf_iterator<char>());
    hasContent = true;
  } else if (!ContentText.empty()) {
    // Content-Length below counts the bytes after this conversion, not the UTF-8 ones.
    content = zyl::Utf8ToWin1252(ContentText);
    hasContent = true;
  }

  std::string out;
  // A line break inside a header would let its text start headers of its own.
  auto line = [&out](std::string_view text) {
    // A header value "a\r\nX: y" goes out as "a  X: y" on one line. The status line and extra
    // headers pass through this too, but the content does not.
    for (const char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
    out += "\r\n";
  };
  auto header = [&line](std::string_view name, std::string_view value) {
    line(std::string(name) + ": " + std::string(value));
  };
  // Headers always come in this order: Connection, Content-Type, Content-Length, the extra ones,
  // then Server.
  line("HTTP/1.1 " + std::to_string(ResponseNo) + " " + ResponseText);
  if (CloseConnection) header("Connection", "close");
  if (!ContentType.empty()) header("Content-Type", ContentType);
  // With empty ContentText and no stream, no Content-Length is sent at all.
  if (hasContent) header("Content-Length", std::to_string(content.size()));
  for (const std::string& extra : ExtraHeaders) line(extra);
  if (!ServerSoftware.empty()) header("Server", ServerSoftware);
  out += "\r\n";
  out += content;
  return out;
}

}  // namespace mardo
