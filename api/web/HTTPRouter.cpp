#include "api/web/HTTPRouter.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace mardo {

namespace {

// Text of a parameter value: dots, word characters, '_' and '-'.
constexpr std::string_view kParameterGroup = "([\\.\\w_-]+)";

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Every ":name" token of the pattern, in order.
std::vector<std::string> TokensOf(const std::string& pattern) {
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != ':') continue;
    std::size_t end = i + 1;
    while (end < pattern.size() && IsWordChar(pattern[end])) ++end;
    if (end > i + 1) {
      tokens.push_back(pattern.substr(i, end - i));
      i = end - 1;
    }
  }
  return tokens;
}

void ReplaceAll(std::string& text, const std::string& from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

struct THTTPRouter::TRoute {
  std::string pattern;
  THandler handler;
  std::vector<std::string> names;                 // the tokens without their colon
  std::unique_ptr<pcre2_code, CodeDeleter> code;  // null for "*" and the empty pattern
};

THTTPRouter& THTTPRouter::Instance() {
  static THTTPRouter router;
  return router;
}

THTTPRouter::THTTPRouter() {
  routes_.reserve(32);
}

THTTPRouter::~THTTPRouter() = default;

void THTTPRouter::AddRoute(const std::string& pattern, THandler handler) {
  auto route = std::make_unique<TRoute>();
  route->pattern = pattern;
  route->handler = std::move(handler);
  if (!pattern.empty() && pattern != "*") {
    // "^" and no end anchor: the route also serves longer paths that begin with it.
    std::string expression = "^" + pattern;
    for (const std::string& token : TokensOf(pattern)) {
      ReplaceAll(expression, token, kParameterGroup);
      route->names.push_back(token.substr(1));
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Bytes, not UTF-8: \w is ASCII only, as the paths' parameters expect.
    route->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.c_str()), expression.size(), 0, &error,
                                    &offset, nullptr));
    if (!route->code) {
      PCRE2_UCHAR message[256];
      pcre2_get_error_message(error, message, sizeof message);
      throw EInvalidRoute("Rota inválida \"" + pattern + "\": " + reinterpret_cast<const char*>(message));
    }
  }
  routes_.push_back(std::move(route));
}

const THandler& THTTPRouter::FindHandler(TRequest& request, const THandler& defaultHandler) const {
  const std::string& document = request.Document();
  for (const auto& route : routes_) {
    if (!route->code) continue;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(route->code.get(), nullptr));
    const int rc = pcre2_match(route->code.get(), reinterpret_cast<PCRE2_SPTR>(document.data()), document.size(), 0, 0,
                               data.get(), nullptr);
    if (rc < 0) continue;
    // Only the first group is read: a pattern with two parameters records the first one alone.
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    if (rc >= 2 && !route->names.empty() && ovector[2] != PCRE2_UNSET && ovector[3] > ovector[2]) {
      request.RouteParams().emplace_back(route->names.front(), document.substr(ovector[2], ovector[3] - ovector[2]));
    }
    return route->handler;
  }
  for (const auto& route : routes_) {
    if (route->pattern == "*") return route->handler;
  }
  return defaultHandler;
}

}  // namespace mardo
