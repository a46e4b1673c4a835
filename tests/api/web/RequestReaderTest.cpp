#include "api/web/RequestReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mardo::TRequestReader;
using TProgress = TRequestReader::TProgress;

std::string ProgressName(TProgress progress) {
  switch (progress) {
    case TProgress::NeedMore:
      return "NeedMore";
    case TProgress::Complete:
      return "Complete";
    default:
      return "Refused";
  }
}

// What reading gave: the progress, then the request as a handler would see it.
struct TOutcome {
  std::string Progress;
  std::size_t Used = 0;  // bytes taken of the whole input
  std::string Method, Document, Body;
  std::size_t Headers = 0;
  int Framing = 0;  // the status the server answers itself

  bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TOutcome& o) {
  return out << o.Progress << " used=" << o.Used << " " << o.Method << " " << o.Document << " [" << o.Body << "] "
             << o.Headers << " headers framing=" << o.Framing;
}

// Feeds `input` in chunks of `chunk` bytes (0: all at once), then the peer's close when asked.
TOutcome Read(const std::string& input, std::size_t chunk, bool peerCloses, std::size_t maxHead = 64 * 1024,
              std::size_t maxBody = 8 * 1024 * 1024) {
  TRequestReader reader(maxHead, maxBody);
  TOutcome outcome;
  TProgress progress = TProgress::NeedMore;
  std::size_t at = 0;
  while (at < input.size() && progress == TProgress::NeedMore) {
    const std::size_t size = chunk == 0 ? input.size() : std::min(chunk, input.size() - at);
    std::size_t used = 0;
    progress = reader.Take(std::string_view(input).substr(at, size), used);
    at += progress == TProgress::NeedMore ? size : used;
  }
  if (progress == TProgress::NeedMore && peerCloses) progress = reader.PeerClosed();
  outcome.Progress = ProgressName(progress);
  outcome.Used = at;
  outcome.Method = reader.Request().Command;
  outcome.Document = reader.Request().Document;
  outcome.Body = reader.Request().Body;
  outcome.Headers = reader.Request().RawHeaders.size();
  outcome.Framing = reader.Request().FramingStatus;
  return outcome;
}

struct TCase {
  const char* name;
  std::string input;
  bool peerCloses;
  TOutcome expected;
};

const std::string kGet = "GET /ok?a=1 HTTP/1.1\r\nHost: x\r\nX: y\r\n\r\n";

TEST(RequestReaderTest, EndsWhereTheRequestEndsHoweverTheBytesArrive) {
  const std::vector<TCase> cases = {
      {"head only", kGet, false, {"Complete", kGet.size(), "GET", "/ok", "", 2}},
      // A second request on the connection is never read.
      {"two requests", kGet + "GET /echo HTTP/1.1\r\n\r\n", false, {"Complete", kGet.size(), "GET", "/ok", "", 2}},
      {"bare line feeds",
       "delete /mesas/ HTTP/1.0\nCookie: a\n\n",
       false,
       {"Complete", 35, "DELETE", "/mesas/", "", 1}},
      {"body of its length",
       "PUT /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcdeEXTRA",
       false,
       {"Complete", 46, "PUT", "/echo", "abcde", 1}},
      {"GET without length has no body",
       "GET /echo HTTP/1.1\r\n\r\nnot a body",
       false,
       {"Complete", 22, "GET", "/echo", "", 0}},
      {"POST read until the peer closes",
       "POST /echo HTTP/1.1\r\n\r\n{\"a\":1}",
       true,
       {"Complete", 30, "POST", "/echo", "{\"a\":1}", 0}},
      {"POST still open", "POST /echo HTTP/1.1\r\n\r\n{\"a\":", false, {"NeedMore", 28, "POST", "/echo", "{\"a\":", 0}},
      {"head cut by the close", "GET /ok HTTP/1.1\r\nHost:", true, {"Refused", 23, "GET", "", "", 0}},
      {"body cut by the close",
       "PUT /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc",
       true,
       {"Refused", 44, "PUT", "/echo", "abc", 1}},
      {"unknown method", "PATCH /ok HTTP/1.1\r\n\r\n", false, {"Refused", 20, "PATCH", "", "", 0}},
      {"no blank in the request line", "GARBAGE\r\n\r\n", false, {"Refused", 9, "", "", "", 0}},
      {"empty request line", "\r\n", false, {"Refused", 2, "", "", "", 0}},
      {"bearer credentials",
       "GET /ok HTTP/1.1\r\nAuthorization: Bearer x\r\n\r\n",
       false,
       {"Refused", 45, "GET", "/ok", "", 1}},
      {"length that is no number",
       "POST /ok HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
       false,
       {"Refused", 42, "POST", "", "", 1}},
      // Complete at the end of the head: the body is left unread and the server answers the status.
      {"two lengths that differ",
       "POST /e HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 50\r\n\r\nabcde",
       false,
       {"Complete", 59, "POST", "/e", "", 2, 400}},
      {"two equal lengths",
       "POST /e HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nabcde",
       false,
       {"Complete", 63, "POST", "/e", "abcde", 2}},
      {"chunked body",
       "POST /e HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n",
       false,
       {"Complete", 48, "POST", "/e", "", 1, 411}},
      {"chunked body with a length",
       "POST /e HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\nabcde",
       false,
       {"Complete", 67, "POST", "/e", "", 2, 411}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.input, 0, c.peerCloses), c.expected);
    for (std::size_t chunk = 1; chunk <= 7; ++chunk) {
      EXPECT_EQ(Read(c.input, chunk, c.peerCloses), c.expected) << "chunks of " << chunk;
    }
  }
}

// The limits as the server applied them when it read line by line: a line counts its CR, the head
// is refused once it reaches its limit, a POST read to the end may fill the body limit exactly.
TEST(RequestReaderTest, LimitsOfTheHeadAndTheBody) {
  constexpr std::size_t kHead = 256;
  constexpr std::size_t kBody = 16;
  const std::string line255 = "GET /" + std::string(241, 'x') + " HTTP/1.1";
  const std::string line256 = line255 + "x";
  ASSERT_EQ(line255.size(), 255u);
  const std::vector<TCase> cases = {
      {"request line of 255 bytes and CR",
       line255 + "\r\n\r\n",
       false,
       {"Complete", 259, "GET", "/" + std::string(241, 'x'), "", 0}},
      {"request line of 256 bytes and CR", line256 + "\r\n\r\n", false, {"Refused", 0, "", "", "", 0}},
      {"request line of 256 bytes without CR", line256 + "\n\n", false, {"Refused", 257, "GET", "", "", 0}},
      {"line end never comes", std::string(300, 'a'), false, {"Refused", 0, "", "", "", 0}},
      {"header line beyond the head",
       "GET /echo HTTP/1.1\r\nX: " + std::string(250, 'x') + "\r\n\r\n",
       false,
       {"Refused", 20, "GET", "", "", 0}},
      {"body beyond the limit",
       "POST /e HTTP/1.1\r\nContent-Length: 17\r\n\r\n" + std::string(17, 'x'),
       false,
       {"Refused", 40, "POST", "/e", "", 1}},
      {"body at the limit",
       "POST /e HTTP/1.1\r\nContent-Length: 16\r\n\r\n" + std::string(16, 'x'),
       false,
       {"Complete", 56, "POST", "/e", std::string(16, 'x'), 1}},
      {"POST to the end beyond the limit",
       "POST /e HTTP/1.1\r\n\r\n" + std::string(17, 'x'),
       true,
       {"Refused", 20, "POST", "/e", "", 0}},
      {"POST to the end at the limit",
       "POST /e HTTP/1.1\r\n\r\n" + std::string(16, 'x'),
       true,
       {"Complete", 36, "POST", "/e", std::string(16, 'x'), 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.input, 0, c.peerCloses, kHead, kBody), c.expected);
    // In chunks, a refusal may come before every byte of the last chunk was offered: compare the progress.
    for (std::size_t chunk : {1, 3, 64}) {
      EXPECT_EQ(Read(c.input, chunk, c.peerCloses, kHead, kBody).Progress, c.expected.Progress) << chunk;
    }
  }
}

}  // namespace
