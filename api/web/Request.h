#pragma once

// What a route handler reads of its request: path, headers, route and query parameters, body and
// the peer's address. Wraps the server's record, which outlives it.

#include "api/web/RequestInfo.h"
#include "foundation/util/Exception.h"

#include <optional>
#include <string>
#include <string_view>

namespace mardo {

// A raw header line without a colon: the header list cannot be built.
using zyl::ZylException;
ZYL_DECLARE_EXCEPTION(EInvalidHeader, ZylException);

class TRequest {
public:
  explicit TRequest(TRequestInfo& info);
  TRequest(const TRequest&) = delete;
  TRequest& operator=(const TRequest&) = delete;

  // The percent-decoded path without the query string; the router matches it.
  const std::string& Document() const { return info_.Document; }
  // GET, POST, HEAD, PUT or DELETE.
  const std::string& Method() const { return info_.Command; }
  // The peer's IP address as text.
  const std::string& RemoteAddress() const { return info_.RemoteIP; }
  // Whether the peer is this machine (127.0.0.0/8 or ::1, also IPv4-mapped).
  bool IsLoopbackPeer() const;

  // Request headers as name=value entries. Each raw line is split at every colon into trimmed
  // parts; the first is the name and the second the value (so "Host: a:8080" gives "a").
  // Built on first use; EInvalidHeader when a raw line holds no colon.
  const TNameValueList& Headers() const;
  // The value of the header with this name, case ignored; empty when absent.
  std::string Header(std::string_view name) const;

  // Parameters recorded by the router, by their name without the colon; empty when absent.
  std::string RouteParam(std::string_view name) const;
  TNameValueList& RouteParams() { return routeParams_; }

  // Decoded query parameters; a single one by name, case ignored, empty when absent.
  const TNameValueList& QueryParams() const { return info_.Params; }
  std::string QueryParam(std::string_view name) const;

  // The whole body; empty when there is none.
  const std::string& Body() const { return info_.Body; }

  // The server's record, for what the accessors above do not cover (credentials, cookies).
  const TRequestInfo& Info() const { return info_; }

private:
  TRequestInfo& info_;
  mutable std::optional<TNameValueList> headers_;
  TNameValueList routeParams_;
};

// Whether a textual IP address names this machine.
bool IsLoopbackAddress(std::string_view address);

}  // namespace mardo
