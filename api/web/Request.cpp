/*
 * Gives route handlers their view of a request held in the server's TRequestInfo, which TRequest
 * only references. Headers are split from the raw lines once, on first use, and then cached.
 * Header, RouteParam and QueryParam each go through ValueOf, which walks its list in order and
 * returns the first entry whose name matches, ASCII case ignored.
 */
#include "api/web/Request.h"

#include "api/web/HttpText.h"

#include <arpa/inet.h>

#include <cstring>
#include <vector>

namespace mardo {

namespace {

// Cut at every separator; a text ending with the separator gets a final empty part; parts trimmed.
std::vector<std::string_view> SplitTrimmed(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(TrimBlanks(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// A name present twice yields its first value; an absent name and one with an empty value both
// give the empty string.
std::string ValueOf(const TNameValueList& list, std::string_view name) {
  for (const auto& [key, value] : list) {
    if (SameText(key, name)) return value;
  }
  return {};
}

}  // namespace

bool IsLoopbackAddress(std::string_view address) {
  const std::string text(address);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

TRequest::TRequest(TRequestInfo& info) : info_(info) {}

bool TRequest::IsLoopbackPeer() const {
  return IsLoopbackAddress(info_.RemoteIP);
}

const TNameValueList& TRequest::Headers() const {
  if (!headers_) {
    TNameValueList list;
    for (const std::string& line : info_.RawHeaders) {
      const std::vector<std::string_view> parts = SplitTrimmed(line, ':');
      if (parts.size() < 2) throw EInvalidHeader("Linha de cabeçalho sem ':'");
      list.emplace_back(std::string(parts[0]), std::string(parts[1]));
    }
    // Assigned only after every line is split, so a throw leaves nothing cached and the next call
    // tries again.
    headers_ = std::move(list);
  }
  return *headers_;
}

std::string TRequest::Header(std::string_view name) const {
  return ValueOf(Headers(), name);
}

std::string TRequest::RouteParam(std::string_view name) const {
  return ValueOf(routeParams_, name);
}

std::string TRequest::QueryParam(std::string_view name) const {
  return ValueOf(info_.Params, name);
}

}  // namespace mardo
