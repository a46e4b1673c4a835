#pragma once

// A small HTTPS server on 127.0.0.1 (OpenSSL) for tests of the outside-peer clients: it answers what
// the test scripted for a method and path, records every request it read, and can demand a client
// certificate signed by a given CA. One connection at a time, one request per connection.

#include "tests/support/CertificadosTeste.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mardo::test {

using TCabecalhosTeste = std::vector<std::pair<std::string, std::string>>;

// A request as the server read it.
struct TPedidoRecebido {
  std::string Method;            // "PATCH"
  std::string Target;            // path with query, as sent ("/cob/abc?x=1")
  std::string Path;              // the path alone
  TCabecalhosTeste Headers;      // in order, names as sent
  std::string Body;
  std::string ClientSubject;     // the client certificate's subject, empty without one

  // The first header of that name (case ignored); empty when absent.
  std::string Header(const std::string& name) const;
};

// A scripted answer.
struct TRespostaTeste {
  int Status = 200;
  std::string Body;
  TCabecalhosTeste Headers;      // Content-Length and Connection are added
  int AtrasoMs = 0;              // waits this long before answering (a slow peer)
  bool Fechar = false;           // closes the connection without answering
};

class TServidorHttpsTeste {
public:
  // Serves with that certificate; with a CA file, a client certificate signed by it is required.
  explicit TServidorHttpsTeste(const TCertificadoTeste& server, const std::string& clientCaFile = {});
  ~TServidorHttpsTeste();
  TServidorHttpsTeste(const TServidorHttpsTeste&) = delete;
  TServidorHttpsTeste& operator=(const TServidorHttpsTeste&) = delete;

  // Stops serving and waits for a request being answered; an owner whose handler reads its own members
  // calls it in its destructor, before those members go.
  void Parar();

  int Port() const { return port_; }
  // "https://127.0.0.1:<port>".
  std::string BaseUrl() const;
  // Queues an answer for the method and path; the last one queued repeats. Unscripted requests get 404.
  void Responder(const std::string& method, const std::string& path, TRespostaTeste answer);
  // Answers every request with the handler instead of the scripted answers.
  void ResponderCom(std::function<TRespostaTeste(const TPedidoRecebido&)> handler);
  // The requests read so far, in order.
  std::vector<TPedidoRecebido> Pedidos() const;
  // Connections whose TLS handshake failed (no or an unknown client certificate, an untrusting client).
  int HandshakesRecusados() const { return refused_; }
  // Waits (up to 10 s) until more than `antes` handshakes were refused and answers the count: the server
  // counts a refusal after its alert has gone, so the refused client can see its error first.
  int EsperarHandshakesRecusados(int antes) const;

private:
  void Loop();
  void Atender(int socket);
  TRespostaTeste Resposta(const TPedidoRecebido& request);

  struct TContexto;
  std::unique_ptr<TContexto> context_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> refused_{0};
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::deque<TRespostaTeste>> answers_;
  std::function<TRespostaTeste(const TPedidoRecebido&)> handler_;
  std::vector<TPedidoRecebido> requests_;
  std::thread thread_;
};

}  // namespace mardo::test
