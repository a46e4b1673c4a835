#pragma once

// Maps a request path to its handler. Patterns are literal paths with parameter tokens (":name",
// word characters), anchored at the start only, so a route serves every path that begins with it;
// "*" is the fallback. Routes are tried in registration order and methods are not told apart.

#include "api/web/Request.h"
#include "api/web/Response.h"
#include "foundation/util/Exception.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mardo {

using zyl::ZylException;
ZYL_DECLARE_EXCEPTION(EInvalidRoute, ZylException);

using THandler = std::function<void(TRequest&, TResponse&)>;

class THTTPRouter {
public:
  // The process-wide router that the route table fills at start-up.
  static THTTPRouter& Instance();

  THTTPRouter();
  ~THTTPRouter();
  THTTPRouter(const THTTPRouter&) = delete;
  THTTPRouter& operator=(const THTTPRouter&) = delete;

  // Appends a route; its pattern is compiled here, once (EInvalidRoute when it does not compile).
  // Routes are added before the server starts and only read afterwards.
  void AddRoute(const std::string& pattern, THandler handler);

  // The handler of the first route matching the request's document, with the route parameter
  // recorded in the request; else the first "*" route; else `defaultHandler`.
  const THandler& FindHandler(TRequest& request, const THandler& defaultHandler) const;

  std::size_t RouteCount() const { return routes_.size(); }

private:
  struct TRoute;
  std::vector<std::unique_ptr<TRoute>> routes_;
};

}  // namespace mardo
