#pragma once

// A PIX provider on 127.0.0.1 for tests: HTTPS behind its own throw-away CA, a client certificate of that
// CA required, an OAuth2 token endpoint that issues numbered tokens and the immediate-charge endpoint
// answering what the test scripts. Every request is recorded.

#include "tests/support/CertificadosTeste.h"
#include "tests/support/ServidorHttpsTeste.h"

#include <mutex>
#include <string>
#include <vector>

namespace mardo::test {

class TPspFalso {
public:
  TPspFalso();
  // A request still being answered reads the members below: the server stops first.
  ~TPspFalso() { servidor_.Parar(); }
  TPspFalso(const TPspFalso&) = delete;
  TPspFalso& operator=(const TPspFalso&) = delete;

  // The CA of the server and of the client certificates it accepts.
  const TAutoridadeTeste& Autoridade() const { return autoridade_; }
  // "https://127.0.0.1:<port>/oauth/token".
  std::string UrlToken() const;
  // "https://127.0.0.1:<port>/api/v2".
  std::string UrlApi() const;
  // The answer to PATCH /api/v2/cob/<txid> (default: 200 with the status asked for and revision 1).
  void ResponderCobranca(int status, const std::string& body);
  // The requests received, in order, and how many of them asked for a token.
  std::vector<TPedidoRecebido> Pedidos() const { return servidor_.Pedidos(); }
  int PedidosToken() const;
  int HandshakesRecusados() const { return servidor_.HandshakesRecusados(); }
  int EsperarHandshakesRecusados(int antes) const { return servidor_.EsperarHandshakesRecusados(antes); }

private:
  TAutoridadeTeste autoridade_;
  TServidorHttpsTeste servidor_;
  mutable std::mutex lock_;
  int tokens_ = 0;
  bool respostaDefinida_ = false;
  TRespostaTeste respostaCobranca_;
};

}  // namespace mardo::test
