#include "platform/pix/PixClient.h"

#include <nlohmann/json.hpp>

namespace platform::pix {

namespace {

using Clock = std::chrono::system_clock;

// A token this close to its end is renewed rather than sent.
constexpr std::chrono::seconds kTokenMargin{60};

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

std::string FormBody(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields)
    body += (body.empty() ? "" : "&") + EncodeUrlComponent(name) + "=" + EncodeUrlComponent(value);
  return body;
}

std::string TextOf(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return {};
}

long NumberOf(const nlohmann::json& object, const char* key, long fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_number_integer()) return it->get<long>();
  if (it->is_string()) {
    try {
      return std::stol(it->get<std::string>());
    } catch (const std::exception&) {
    }
  }
  return fallback;
}

TPixProblem ProblemOf(const THttpsResponse& answer) {
  TPixProblem problem;
  problem.Status = answer.Status;
  nlohmann::json body = nlohmann::json::parse(answer.Body, nullptr, false);
  if (body.is_object()) {
    problem.Status = NumberOf(body, "status", answer.Status);
    problem.Title = TextOf(body, "title");
    problem.Detail = TextOf(body, "detail");
    if (problem.Detail.empty()) problem.Detail = TextOf(body, "mensagem");
    if (problem.Detail.empty()) problem.Detail = problem.Title;
  } else {
    problem.Detail = answer.Body;
  }
  if (problem.Detail.empty()) problem.Detail = "HTTP " + std::to_string(answer.Status);
  return problem;
}

}  // namespace

std::string EncodeUrlComponent(const std::string& text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

TPixClient::TPixClient(TPixClientSettings settings) : settings_(std::move(settings)), https_(settings_.Https) {}

void TPixClient::Log(const std::string& line) const {
  if (settings_.Log) settings_.Log(line);
}

std::string TPixClient::ApiUrl(const std::string& path) const {
  std::string url = settings_.BaseUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += path;
  std::string query;
  for (const auto& [name, value] : settings_.ExtraQuery)
    query += (query.empty() ? "?" : "&") + EncodeUrlComponent(name) + "=" + EncodeUrlComponent(value);
  return url + query;
}

std::string TPixClient::Token() {
  if (!token_.Token.empty() && token_.ValidUntil - Clock::now() > kTokenMargin) return token_.Token;
  if (settings_.BeforeAuthenticate) {
    TAccessToken handed = settings_.BeforeAuthenticate();
    if (!handed.Token.empty()) {
      token_ = std::move(handed);
      return token_.Token;
    }
  }
  token_ = Authenticate();
  if (settings_.AfterAuthenticate) settings_.AfterAuthenticate(token_);
  return token_.Token;
}

TAccessToken TPixClient::Authenticate() {
  std::vector<std::pair<std::string, std::string>> form{{"grant_type", "client_credentials"}};
  if (!settings_.Scopes.empty()) form.emplace_back("scope", Join(settings_.Scopes, " "));
  THttpsRequest request{"POST", settings_.TokenUrl, {{"Content-Type", "application/x-www-form-urlencoded"}}, {}};
  switch (settings_.Credentials) {
    case TTokenCredentials::BasicAuth:
      request.Headers.emplace_back("Authorization",
                                   "Basic " + BasicCredentials(settings_.ClientId, settings_.ClientSecret));
      break;
    case TTokenCredentials::IdInBody:
      form.emplace_back("client_id", settings_.ClientId);
      break;
    case TTokenCredentials::BothInBody:
      form.emplace_back("client_id", settings_.ClientId);
      form.emplace_back("client_secret", settings_.ClientSecret);
      break;
  }
  request.Body = FormBody(form);
  const THttpsResponse answer = https_.Send(request);
  Log("POST " + settings_.TokenUrl + " -> " + std::to_string(answer.Status));
  if (answer.Status != 200) throw EPixAuthError("Autenticação no PSP recusada: " + ProblemOf(answer).Detail);

  nlohmann::json body = nlohmann::json::parse(answer.Body, nullptr, false);
  TAccessToken token;
  if (body.is_object()) token.Token = TextOf(body, "access_token");
  if (token.Token.empty()) throw EPixAuthError("Resposta de autenticação do PSP sem token");
  token.ValidUntil = Clock::now() + std::chrono::seconds(NumberOf(body, "expires_in", 0));
  return token;
}

TPixChargeResult TPixClient::ReviseImmediateCharge(const std::string& txId, const std::string& jsonBody) {
  const std::string url = ApiUrl("/cob/" + EncodeUrlComponent(txId));
  THttpsRequest request{
      "PATCH", url, {{"Authorization", "Bearer " + Token()}, {"Content-Type", "application/json"}}, jsonBody};
  const THttpsResponse answer = https_.Send(request);
  Log("PATCH " + url + " -> " + std::to_string(answer.Status));

  TPixChargeResult result;
  if (answer.Status != 200) {
    result.Problem = ProblemOf(answer);
    return result;
  }
  result.Ok = true;
  result.Charge.Body = answer.Body;
  nlohmann::json body = nlohmann::json::parse(answer.Body, nullptr, false);
  if (body.is_object()) {
    result.Charge.TxId = TextOf(body, "txid");
    result.Charge.Status = TextOf(body, "status");
    result.Charge.Revision = NumberOf(body, "revisao", 0);
    result.Charge.Location = TextOf(body, "location");
  }
  return result;
}

}  // namespace platform::pix
