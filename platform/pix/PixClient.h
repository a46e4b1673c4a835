#pragma once

// Our client of a provider's PIX API (the central bank's published "API Pix"): an OAuth2
// client-credentials token, then calls on the charge endpoints with that token and the company's client
// certificate. Tokens come and go through the two hooks, so the owner can keep one across runs. Nothing
// here writes the client secret, a token or a key anywhere: the exchange log gets method, address and
// status only.

#include "platform/net/HttpsClient.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::pix {

// How a provider wants the client credentials on its token request.
enum class TTokenCredentials {
  BasicAuth,   // Authorization: Basic id:secret (the standard form)
  IdInBody,    // client_id in the form body, no secret (the certificate authenticates)
  BothInBody,  // client_id and client_secret in the form body
};

// An access token and the end of its validity.
struct TAccessToken {
  std::string Token;                                    // empty: none
  std::chrono::system_clock::time_point ValidUntil;     // when it stops being accepted
};

struct TPixClientSettings {
  std::string TokenUrl;                                 // the OAuth2 token endpoint
  std::string BaseUrl;                                  // the API root the resource paths go under (".../v2")
  std::string ClientId;                                 // OAuth2 client id
  std::string ClientSecret;                             // OAuth2 client secret (may be empty)
  TTokenCredentials Credentials = TTokenCredentials::BasicAuth;  // where the credentials go
  std::vector<std::string> Scopes;                      // scopes asked for, sent space-separated
  std::vector<std::pair<std::string, std::string>> ExtraQuery;   // added to every API address (a developer key)
  THttpsSettings Https;                                 // CA, client certificate and key, time-outs

  // Asked before authenticating: a token still good enough to use, or an empty one to authenticate.
  std::function<TAccessToken()> BeforeAuthenticate;
  // Told each new token the provider issued.
  std::function<void(const TAccessToken&)> AfterAuthenticate;
  // One line per exchange ("PATCH https://... -> 200"); never credentials.
  std::function<void(const std::string&)> Log;
};

// A problem answer of the provider (RFC 7807 as the API uses it).
struct TPixProblem {
  long Status = 0;          // the problem's status (the HTTP status when the body has none)
  std::string Title;        // its title
  std::string Detail;       // its detail (the body itself when it is no problem object)
};

// What the provider returned of a charge.
struct TPixCharge {
  std::string TxId;         // the charge's id
  std::string Status;       // "ATIVA", "CONCLUIDA", "REMOVIDA_PELO_USUARIO_RECEBEDOR", "REMOVIDA_PELO_PSP"
  long Revision = 0;        // "revisao"
  std::string Location;     // "location" (payload address), when present
  std::string Body;         // the whole answer
};

// The outcome of a call: the charge on success, else the problem.
struct TPixChargeResult {
  bool Ok = false;                    // the provider accepted (status 200)
  TPixCharge Charge;                  // filled when Ok
  TPixProblem Problem;                // filled when not Ok
};

// The token request was refused or its answer held no token.
class EPixAuthError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TPixClient {
public:
  explicit TPixClient(TPixClientSettings settings);

  const TPixClientSettings& Settings() const { return settings_; }
  // A usable token: the one held or handed by BeforeAuthenticate while it is not past, else a new one from
  // the token endpoint (told to AfterAuthenticate). Raises EPixAuthError when refused, EHttpsError when the
  // exchange failed.
  std::string Token();
  // PATCH /cob/{txid} with the JSON body (a charge revision, e.g. a new status). 200 is success.
  TPixChargeResult ReviseImmediateCharge(const std::string& txId, const std::string& jsonBody);

private:
  TAccessToken Authenticate();
  std::string ApiUrl(const std::string& path) const;
  void Log(const std::string& line) const;

  TPixClientSettings settings_;
  THttpsClient https_;
  TAccessToken token_;
};

// Percent-encodes everything but the unreserved characters (letters, digits, "-._~").
std::string EncodeUrlComponent(const std::string& text);

}  // namespace platform::pix
