#pragma once

// Reads one request from its bytes as they arrive, in chunks of any size, within the server's size
// limits: the request line and the header lines, then a body of Content-Length bytes or, for a POST
// without Content-Length, everything until the peer closes. Refuses what the server closes without
// an answer; a head framed in a way the server answers itself (differing lengths, a chunked body) is
// complete at once with its status in FramingStatus. Keeps no more than the request itself, so a slow client costs no
// rescanning.

#include "api/web/RequestInfo.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace mardo {

class TRequestReader {
public:
  enum class TProgress { NeedMore, Complete, Refused };

  TRequestReader(std::size_t maxHeaderSize, std::size_t maxBodySize);

  // Takes the next bytes. On Complete or Refused, `used` tells how many of them were taken; the
  // rest belongs to no request (a second request on the connection is never read).
  TProgress Take(std::string_view bytes, std::size_t& used);
  // The peer closed its side: Complete for a POST read until the close, else Refused.
  TProgress PeerClosed();

  // The request read so far; whole once Take or PeerClosed answered Complete.
  TRequestInfo& Request() { return request_; }

private:
  enum class TStage { RequestLine, Headers, Body, BodyToEnd, Done };

  // Takes bytes up to and including a line feed into line_; true when the line is whole.
  bool TakeLine(std::string_view& bytes, std::size_t maxLength, bool& tooLong);
  TProgress EndOfLine();
  TProgress EndOfHead();
  // A head the server answers itself with `status` (Request().FramingStatus) before any body.
  TProgress Answered(int status);

  std::size_t maxHeaderSize_;
  std::size_t maxBodySize_;
  TStage stage_ = TStage::RequestLine;
  std::string line_;          // the line being read, without its line feed
  std::size_t headSize_ = 0;  // request line and header lines read so far, as the limit counts them
  std::size_t bodyLeft_ = 0;  // of a Content-Length body
  TRequestInfo request_;
};

}  // namespace mardo
