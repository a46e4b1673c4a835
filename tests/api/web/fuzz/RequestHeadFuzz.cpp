// Fuzz target of the request-head parser, of the reader that the server feeds with bytes as they
// arrive, and of what a handler then reads of the request: the header list, the parameters, the
// route lookup and the answer's text conversion. Any input must leave the process running, the reader
// must agree with the parser however the bytes are cut, and an accepted head must satisfy what the
// server relies on.

#include "api/web/HTTPRouter.h"
#include "api/web/Request.h"
#include "api/web/RequestParser.h"
#include "api/web/RequestReader.h"
#include "api/web/Response.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

const mardo::THTTPRouter& Routes() {
  static mardo::THTTPRouter router;
  static const bool filled = [] {
    for (const char* pattern :
         {"/login", "/mesas/bloqueadas/:numero", "/mesas/:numero", "/mesas/", "/produtos/:idproduto/complementos",
          "/produtos/:idproduto", "/pedidos/:id/nfce", "/produtos", "/pedidos", "/stop", "*"}) {
      router.AddRoute(pattern, [](mardo::TRequest&, mardo::TResponse&) {});
    }
    return true;
  }();
  (void)filled;
  return router;
}

// Feeds the bytes in chunks of `chunk` bytes until the reader decides; `used` gets the bytes taken.
mardo::TRequestReader::TProgress Read(std::string_view bytes, std::size_t chunk, mardo::TRequestReader& reader,
                                      std::size_t& used) {
  auto progress = mardo::TRequestReader::TProgress::NeedMore;
  used = 0;
  while (used < bytes.size() && progress == mardo::TRequestReader::TProgress::NeedMore) {
    std::size_t taken = 0;
    const std::string_view next = bytes.substr(used, chunk);
    progress = reader.Take(next, taken);
    used += progress == mardo::TRequestReader::TProgress::NeedMore ? next.size() : taken;
  }
  return progress;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  mardo::TRequestInfo info;
  const mardo::THeadStatus status = mardo::ParseRequestHead(bytes, info);

  using TProgress = mardo::TRequestReader::TProgress;
  mardo::TRequestReader whole(64 * 1024, 8 * 1024 * 1024);
  mardo::TRequestReader cut(64 * 1024, 8 * 1024 * 1024);
  std::size_t wholeUsed = 0;
  std::size_t cutUsed = 0;
  const TProgress read = Read(bytes, bytes.size(), whole, wholeUsed);
  Require(Read(bytes, 1 + (size > 0 ? data[0] % 7 : 0), cut, cutUsed) == read && cutUsed == wholeUsed &&
              cut.Request().Body == whole.Request().Body && cut.Request().RawHeaders == whole.Request().RawHeaders,
          "the reader decides alike however the bytes are cut");
  Require(wholeUsed <= size, "the reader takes no more than it was given");
  if (status == mardo::THeadStatus::Incomplete) {
    Require(read == TProgress::NeedMore, "the reader waits for a head that is not whole");
  } else if (status == mardo::THeadStatus::ConflictingContentLength || status == mardo::THeadStatus::TransferEncoding) {
    Require(read == TProgress::Complete &&
                whole.Request().FramingStatus == (status == mardo::THeadStatus::TransferEncoding ? 411 : 400),
            "the reader ends a head the server answers itself with that answer's status");
  } else if (status != mardo::THeadStatus::Ok) {
    Require(read == TProgress::Refused, "the reader refuses the heads the parser refuses");
  } else {
    Require(read != TProgress::Refused || info.ContentLength > 8 * 1024 * 1024,
            "the reader accepts the heads the parser accepts, unless the body is too large");
    Require(whole.Request().Command == info.Command && whole.Request().Document == info.Document &&
                whole.Request().RawHeaders == info.RawHeaders,
            "the reader's request is the parser's");
  }
  if (status != mardo::THeadStatus::Ok) return 0;

  Require(mardo::IsAcceptedMethod(info.Command), "accepted head has one of the five methods");
  Require(info.Target.find('\n') == std::string::npos, "target holds no line feed");
  Require(!info.HasContentLength || info.ContentLength < 1'000'000'000'000'000'000ULL, "content length bounded");
  Require(!info.AuthExists || !info.Authorization.empty(), "credentials come from a header");
  for (const std::string& line : info.RawHeaders) {
    Require(!line.empty() && line.find('\n') == std::string::npos, "header lines are single non-empty lines");
  }

  mardo::TRequest request(info);
  try {
    for (const auto& [name, value] : request.Headers()) {
      Require(name.find(':') == std::string::npos && value.find(':') == std::string::npos,
              "header parts hold no colon");
    }
  } catch (const mardo::EInvalidHeader&) {
    // A line without a colon: answered 500 by the server.
  }
  request.QueryParam("idgrupo");
  static const mardo::THandler none = [](mardo::TRequest&, mardo::TResponse&) {};
  Routes().FindHandler(request, none);
  for (const auto& [name, value] : request.RouteParams()) {
    Require(!value.empty() && value.find('/') == std::string::npos, "route values are one path segment");
  }

  mardo::TResponseInfo responseInfo;
  responseInfo.ServerSoftware = "Vexa Web Server/1.0";
  mardo::TResponse response(responseInfo);
  response.AddBodyLine(info.Document);
  response.ExtraHeaders().push_back("X-Eco: " + info.Document);
  response.Send();
  const std::string wire = responseInfo.Serialize();
  const std::size_t headEnd = wire.find("\r\n\r\n");
  Require(headEnd != std::string::npos, "answer head ends with a blank line");
  std::size_t lines = 0;
  for (std::size_t at = wire.find('\n'); at < headEnd; at = wire.find('\n', at + 1)) {
    Require(at > 0 && wire[at - 1] == '\r', "every head line ends with CR LF");
    ++lines;
  }
  Require(lines + 1 == 7, "the answer head has its seven lines, whatever the request held");
  return 0;
}
