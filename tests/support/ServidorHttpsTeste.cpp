#include "tests/support/ServidorHttpsTeste.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <csignal>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace mardo::test {

struct TServidorHttpsTeste::TContexto {
  SSL_CTX* ctx = nullptr;
  ~TContexto() { SSL_CTX_free(ctx); }
};

namespace {

const char* Motivo(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

bool LerCabecalho(const std::string& head, TPedidoRecebido& request) {
  size_t lineEnd = head.find("\r\n");
  std::string first = head.substr(0, lineEnd);
  size_t a = first.find(' '), b = first.rfind(' ');
  if (a == std::string::npos || b == a) return false;
  request.Method = first.substr(0, a);
  request.Target = first.substr(a + 1, b - a - 1);
  request.Path = request.Target.substr(0, request.Target.find('?'));
  size_t pos = lineEnd + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t start = line.find_first_not_of(" \t", colon + 1);
    request.Headers.emplace_back(line.substr(0, colon), start == std::string::npos ? "" : line.substr(start));
  }
  return true;
}

}  // namespace

std::string TPedidoRecebido::Header(const std::string& name) const {
  for (const auto& [key, value] : Headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return {};
}

TServidorHttpsTeste::TServidorHttpsTeste(const TCertificadoTeste& server, const std::string& clientCaFile)
    : context_(std::make_unique<TContexto>()) {
  // A client that hangs up mid-answer must not end the test program.
  signal(SIGPIPE, SIG_IGN);
  context_->ctx = SSL_CTX_new(TLS_server_method());
  if (!context_->ctx || SSL_CTX_use_certificate_chain_file(context_->ctx, server.CertFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_->ctx, server.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("servidor HTTPS de teste: certificado não carregado");
  if (!clientCaFile.empty()) {
    if (SSL_CTX_load_verify_locations(context_->ctx, clientCaFile.c_str(), nullptr) != 1)
      throw std::runtime_error("servidor HTTPS de teste: CA de clientes não carregada");
    SSL_CTX_set_verify(context_->ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }

  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("servidor HTTPS de teste: porta não aberta");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Loop(); });
}

TServidorHttpsTeste::~TServidorHttpsTeste() { Parar(); }

void TServidorHttpsTeste::Parar() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
}

std::string TServidorHttpsTeste::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

void TServidorHttpsTeste::Responder(const std::string& method, const std::string& path, TRespostaTeste answer) {
  std::lock_guard lock(mutex_);
  answers_[{method, path}].push_back(std::move(answer));
}

void TServidorHttpsTeste::ResponderCom(std::function<TRespostaTeste(const TPedidoRecebido&)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<TPedidoRecebido> TServidorHttpsTeste::Pedidos() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TServidorHttpsTeste::Loop() {
  while (!stop_) {
    pollfd fd{listener_, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) continue;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    timeval timeout{5, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Atender(client);
    close(client);
  }
}

TRespostaTeste TServidorHttpsTeste::Resposta(const TPedidoRecebido& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  if (handler_) return handler_(request);
  auto it = answers_.find({request.Method, request.Path});
  if (it == answers_.end() || it->second.empty()) return {404, "{}", {}};
  TRespostaTeste answer = it->second.front();
  if (it->second.size() > 1) it->second.pop_front();
  return answer;
}

void TServidorHttpsTeste::Atender(int socket) {
  SSL* ssl = SSL_new(context_->ctx);
  SSL_set_fd(ssl, socket);
  if (SSL_accept(ssl) != 1) {
    ++refused_;
    ERR_clear_error();
    SSL_free(ssl);
    return;
  }
  TPedidoRecebido request;
  if (X509* peer = SSL_get1_peer_certificate(ssl)) {
    char subject[256];
    X509_NAME_oneline(X509_get_subject_name(peer), subject, sizeof subject);
    request.ClientSubject = subject;
    X509_free(peer);
  }
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  while (headEnd == std::string::npos) {
    int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
    headEnd = data.find("\r\n\r\n");
  }
  if (headEnd != std::string::npos && LerCabecalho(data.substr(0, headEnd), request)) {
    size_t length = 0;
    if (std::string value = request.Header("Content-Length"); !value.empty()) length = std::stoul(value);
    request.Body = data.substr(headEnd + 4);
    while (request.Body.size() < length) {
      int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) break;
      request.Body.append(buffer, static_cast<size_t>(n));
    }
    TRespostaTeste answer = Resposta(request);
    if (answer.AtrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.AtrasoMs));
    if (answer.Fechar) {
      ERR_clear_error();
      SSL_free(ssl);
      return;
    }
    std::string text = "HTTP/1.1 " + std::to_string(answer.Status) + " " + Motivo(answer.Status) + "\r\n";
    for (const auto& [name, value] : answer.Headers) text += name + ": " + value + "\r\n";
    text += "Content-Length: " + std::to_string(answer.Body.size()) + "\r\nConnection: close\r\n\r\n" + answer.Body;
    SSL_write(ssl, text.data(), static_cast<int>(text.size()));
    SSL_shutdown(ssl);
  }
  ERR_clear_error();
  SSL_free(ssl);
}

int TServidorHttpsTeste::EsperarHandshakesRecusados(int antes) const {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (refused_ <= antes && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return refused_;
}

}  // namespace mardo::test
