/*
 * Checks how THTTPRouter chooses a handler for a request path. Patterns are tried in the order
 * they were added, matching from the start of the path with no end anchor. A ":name" segment
 * captures a run of characters and records it as a route parameter on the request. "*" is a
 * fallback used only when no pattern matches, wherever it was added. Every handler writes its
 * route's name into the response, and Find runs the chosen handler, so the body's first line and
 * the request's parameters show which route won.
 */
#include "api/web/HTTPRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mardo::TRequest;
using mardo::TRequestInfo;
using mardo::TResponse;

// Each route's handler writes its own name, so a lookup shows which route answered.
mardo::THandler Named(const std::string& name) {
  // The name is captured by value, so the string outlives the call to Named.
  return [name](TRequest&, TResponse& response) { response.AddBodyLine(name); };
}

struct Lookup {
  std::string route;             // which handler answered ("default" when none)
  mardo::TNameValueList params;  // what the router recorded
};

// The "default" handler passed to FindHandler comes back when nothing matches. The parameters are
// read from the same request afterwards, so FindHandler records them there.
Lookup Find(const mardo::THTTPRouter& router, const std::string& document) {
  TRequestInfo info;
  info.Document = document;
  TRequest request(info);
  mardo::TResponseInfo responseInfo;
  TResponse response(responseInfo);
  router.FindHandler(request, Named("default"))(request, response);
  return {response.BodyLines().at(0), request.RouteParams()};
}

// A part of the real route table, in its order, with the fallback.
class HTTPRouterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // "/mesas/bloqueadas/:numero" comes before "/mesas/:numero", which would otherwise take
    // "/mesas/bloqueadas/7" with numero "bloqueadas".
    for (const char* pattern : {"/login", "/mesas/bloqueadas/:numero", "/mesas/:numero", "/mesas/", "/cartoes/:numero",
                                "/grupos/:idgrupo", "/produtos/:idproduto/complementos", "/produtos/:idproduto",
                                "/pedidos/emitir-nfce", "/pedidos/:id/nfce", "/produtos", "/pedidos", "/stop", "*"}) {
      router.AddRoute(pattern, Named(pattern));
    }
  }
  mardo::THTTPRouter router;
};

TEST_F(HTTPRouterTest, MatchesInRegistrationOrderFromTheStartOfThePath) {
  struct Case {
    std::string document, route;
    mardo::TNameValueList params;
  };
  // Take "/mesas/a b": "/mesas/:numero" matches up to "a" and stops at the blank, giving numero
  // "a". In "/mesas/ 1" the blank comes first, so the parameter gets nothing and "/mesas/" wins.
  // "/pedidosx" matches "/pedidos" as a prefix.
  const std::vector<Case> cases = {
      {"/login", "/login", {}},
      {"/mesas/12", "/mesas/:numero", {{"numero", "12"}}},
      {"/mesas/12/extra", "/mesas/:numero", {{"numero", "12"}}},
      {"/mesas/1.5", "/mesas/:numero", {{"numero", "1.5"}}},
      {"/mesas/a-b_c", "/mesas/:numero", {{"numero", "a-b_c"}}},
      {"/mesas/bloqueadas/7", "/mesas/bloqueadas/:numero", {{"numero", "7"}}},  // registered first
      {"/mesas/", "/mesas/", {}},
      {"/mesas/ 1", "/mesas/", {}},                         // a blank does not satisfy the parameter
      {"/mesas/\xC3\xA3o", "/mesas/", {}},                  // nor an accented letter
      {"/mesas/a b", "/mesas/:numero", {{"numero", "a"}}},  // no end anchor: the value stops there
      {"/mesas/p\xC3\xA3o", "/mesas/:numero", {{"numero", "p"}}},
      {"/mesas", "*", {}},  // the trailing slash is part of the pattern
      {"/produtos/7/complementos", "/produtos/:idproduto/complementos", {{"idproduto", "7"}}},
      {"/produtos/7", "/produtos/:idproduto", {{"idproduto", "7"}}},
      {"/produtos", "/produtos", {}},
      {"/pedidos/emitir-nfce", "/pedidos/emitir-nfce", {}},
      {"/pedidos/55/nfce", "/pedidos/:id/nfce", {{"id", "55"}}},
      {"/pedidos/abc/nfce", "/pedidos/:id/nfce", {{"id", "abc"}}},
      {"/pedidos", "/pedidos", {}},
      {"/pedidos/", "/pedidos", {}},
      {"/pedidos/123/x", "/pedidos", {}},
      {"/pedidosx", "/pedidos", {}},
      {"/stopped", "/stop", {}},
      {"/STOP", "*", {}},  // case-sensitive
      {"/xyz", "*", {}},
      {"", "*", {}},
      {"x/login", "*", {}},  // anchored at the start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const Lookup found = Find(router, c.document);
    EXPECT_EQ(found.route, c.route);
    EXPECT_EQ(found.params, c.params);
  }
}

TEST(HTTPRouterAloneTest, WithoutFallbackTheDefaultHandlerAnswers) {
  mardo::THTTPRouter router;
  router.AddRoute("/a", Named("/a"));
  // With no "*" route, a miss returns the handler the caller passed in, and an empty router does
  // the same.
  EXPECT_EQ(Find(router, "/b").route, "default");
  mardo::THTTPRouter empty;
  EXPECT_EQ(Find(empty, "/").route, "default");
}

TEST(HTTPRouterAloneTest, FirstOfDuplicatesAndOfFallbacksWins) {
  mardo::THTTPRouter router;
  // "/a" still beats this earlier "*". The second "/a" and the second "*" are never chosen, and
  // the empty pattern does not match even the empty path.
  router.AddRoute("*", Named("fallback 1"));
  router.AddRoute("", Named("empty"));  // never matches
  router.AddRoute("/a", Named("/a 1"));
  router.AddRoute("/a", Named("/a 2"));
  router.AddRoute("*", Named("fallback 2"));
  EXPECT_EQ(Find(router, "/a").route, "/a 1");
  EXPECT_EQ(Find(router, "/b").route, "fallback 1");
  EXPECT_EQ(Find(router, "").route, "fallback 1");
}

TEST(HTTPRouterAloneTest, TwoParametersRecordTheFirstOnly) {
  mardo::THTTPRouter router;
  // Both segments must match, but only the first parameter is recorded.
  router.AddRoute("/a/:x/b/:y", Named("two"));
  const Lookup found = Find(router, "/a/1/b/2");
  EXPECT_EQ(found.route, "two");
  EXPECT_EQ(found.params, (mardo::TNameValueList{{"x", "1"}}));
}

TEST(HTTPRouterAloneTest, PatternThatDoesNotCompileIsRefusedWhenAdded) {
  mardo::THTTPRouter router;
  // The unbalanced "(" fails to compile. AddRoute throws EInvalidRoute and keeps nothing, so
  // RouteCount stays 0.
  EXPECT_THROW(router.AddRoute("/a(", Named("bad")), mardo::EInvalidRoute);
  EXPECT_EQ(router.RouteCount(), 0u);
}

TEST(HTTPRouterAloneTest, InstanceIsOneForTheProcess) {
  // Every call returns the same object.
  EXPECT_EQ(&mardo::THTTPRouter::Instance(), &mardo::THTTPRouter::Instance());
}

}  // namespace
