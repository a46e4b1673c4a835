#pragma once

// The server's record of one answer, filled through TResponse and written by the connection loop.

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace mardo {

struct TResponseInfo {
  int ResponseNo = 200;
  std::string ResponseText = "OK";
  std::string ContentType;
  std::vector<std::string> ExtraHeaders;        // whole lines, "Name: value", in the order added
  std::string ContentText;                      // UTF-8 text, written in Windows-1252
  std::unique_ptr<std::istream> ContentStream;  // bytes written as they are; wins over ContentText
  bool CloseConnection = true;
  std::string ServerSoftware;

  // Sets the status code and its standard reason text.
  void SetResponseNo(int code);

  // The answer as it goes on the wire: status line, headers in their fixed order, a blank line and
  // the content. Reads the content stream.
  std::string Serialize();
};

// The standard reason text of a status code; "Unknown Response Code" for codes without one.
std::string ReasonText(int code);

}  // namespace mardo
