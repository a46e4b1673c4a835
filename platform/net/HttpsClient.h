#pragma once

// The one HTTPS client for outside peers (PIX providers, the tax authority, partners, gateways), on
// libcurl. TLS 1.2 or later; peer and host verification are always on, only https URLs are accepted,
// redirects are not followed, and every exchange is bounded in time. Nothing here logs: credentials in headers, bodies or
// client keys never leave the call. One client object per thread; separate objects may run at once.

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The exchange did not complete: no connection, a refused or unverifiable peer, a time-out.
class EHttpsError : public std::runtime_error {
public:
  explicit EHttpsError(const std::string& message, bool requestSent = false)
      : std::runtime_error(message), requestSent_(requestSent) {}
  // Whether any of the request went out: a failure before it (no connection, a refused handshake) may be
  // tried again without the peer having seen the request.
  bool RequestSent() const { return requestSent_; }

private:
  bool requestSent_;
};

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct THttpsRequest {
  std::string Method = "GET";   // GET, POST, PUT, PATCH or DELETE
  std::string Url;              // https://host[:port]/path?query
  THttpHeaders Headers;         // sent as given, in order
  std::string Body;             // sent when not empty (and always for POST, PUT and PATCH)
};

struct THttpsResponse {
  long Status = 0;              // the HTTP status of the answer
  THttpHeaders Headers;         // the answer's headers, in order (names as the peer wrote them)
  std::string Body;             // the answer's body

  // The first header of that name (case ignored); empty when absent.
  std::string Header(const std::string& name) const;
};

struct THttpsSettings {
  std::string CaFile;                                   // trusted CA certificates (PEM file); empty: the system's
  std::string CaPem;                                    // trusted CA certificates as PEM text; used instead of CaFile
  std::string ClientCertificatePem;                     // client certificate for mutual TLS (PEM text), or empty
  std::string ClientKeyPem;                             // its private key (PEM text), or empty
  std::chrono::milliseconds ConnectTimeout{10'000};     // limit to establish the connection
  std::chrono::milliseconds Timeout{30'000};            // limit for the whole exchange
};

class THttpsClient {
public:
  explicit THttpsClient(THttpsSettings settings);

  const THttpsSettings& Settings() const { return settings_; }
  // Sends the request and waits for the whole answer; any HTTP status is an answer. Raises EHttpsError
  // when no answer came (the message says why, never a credential) or the method is not one above.
  THttpsResponse Send(const THttpsRequest& request) const;

private:
  THttpsSettings settings_;
};

// The bytes in base64 (standard alphabet, padded).
std::string Base64(const std::string& bytes);
// "user:password" in base64, for an Authorization: Basic header.
std::string BasicCredentials(const std::string& user, const std::string& password);

}  // namespace platform
