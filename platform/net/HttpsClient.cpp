#include "platform/net/HttpsClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <strings.h>

namespace platform {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

size_t WriteBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Header lines of the last answer only: a "100 Continue" or proxy answer before it starts a new block.
size_t WriteHeader(char* data, size_t size, size_t count, void* target) {
  auto* headers = static_cast<THttpHeaders*>(target);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    size_t start = line.find_first_not_of(" \t", colon + 1);
    headers->emplace_back(line.substr(0, colon), start == std::string::npos ? "" : line.substr(start));
  }
  return size * count;
}

curl_blob Blob(const std::string& text) {
  return curl_blob{const_cast<char*>(text.data()), text.size(), CURL_BLOB_COPY};
}

bool KnownMethod(const std::string& method) {
  static constexpr std::array<const char*, 5> methods{"GET", "POST", "PUT", "PATCH", "DELETE"};
  return std::any_of(methods.begin(), methods.end(), [&](const char* m) { return method == m; });
}

}  // namespace

std::string THttpsResponse::Header(const std::string& name) const {
  for (const auto& [key, value] : Headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return {};
}

THttpsClient::THttpsClient(THttpsSettings settings) : settings_(std::move(settings)) { GlobalInit(); }

THttpsResponse THttpsClient::Send(const THttpsRequest& request) const {
  if (!KnownMethod(request.Method)) throw EHttpsError("Método HTTP não suportado: " + request.Method);
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) throw EHttpsError("Falha ao iniciar cliente HTTPS");
  CURL* h = curl.get();

  THttpsResponse response;
  std::array<char, CURL_ERROR_SIZE> error{};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error.data());
  curl_easy_setopt(h, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.ConnectTimeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.Timeout.count()));

  curl_blob caBlob{};
  if (!settings_.CaPem.empty()) {
    caBlob = Blob(settings_.CaPem);
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &caBlob);
  } else if (!settings_.CaFile.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, settings_.CaFile.c_str());
  }
  curl_blob certBlob{}, keyBlob{};
  if (!settings_.ClientCertificatePem.empty()) {
    certBlob = Blob(settings_.ClientCertificatePem);
    curl_easy_setopt(h, CURLOPT_SSLCERT_BLOB, &certBlob);
    curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "PEM");
  }
  if (!settings_.ClientKeyPem.empty()) {
    keyBlob = Blob(settings_.ClientKeyPem);
    curl_easy_setopt(h, CURLOPT_SSLKEY_BLOB, &keyBlob);
    curl_easy_setopt(h, CURLOPT_SSLKEYTYPE, "PEM");
  }

  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const auto& [name, value] : request.Headers) {
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) throw EHttpsError("Falha ao montar cabeçalhos HTTP");
    headers.release();
    headers.reset(grown);
  }
  if (request.Method != "GET" || !request.Body.empty()) {
    // Without this libcurl would announce "Expect: 100-continue" and wait on large bodies.
    curl_slist* grown = curl_slist_append(headers.get(), "Expect:");
    if (grown) {
      headers.release();
      headers.reset(grown);
    }
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  if (request.Method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
  }
  if (request.Method != "GET" && (!request.Body.empty() || request.Method != "DELETE")) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.Body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
  }

  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.Body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, WriteHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.Headers);

  CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    std::string detail = error[0] ? error.data() : curl_easy_strerror(code);
    long sent = 0;
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &sent);
    throw EHttpsError("Falha na comunicação HTTPS com " + request.Url + ": " + detail, sent > 0);
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.Status);
  return response;
}

std::string BasicCredentials(const std::string& user, const std::string& password) {
  return Base64(user + ":" + password);
}

std::string Base64(const std::string& in) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) n |= static_cast<unsigned char>(in[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += i + 1 < in.size() ? alphabet[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? alphabet[n & 63] : '=';
  }
  return out;
}

}  // namespace platform
