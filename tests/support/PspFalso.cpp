#include "tests/support/PspFalso.h"

namespace mardo::test {

TPspFalso::TPspFalso() : autoridade_("psp"), servidor_(autoridade_.Servidor(), autoridade_.CA().CertFile) {
  servidor_.ResponderCom([this](const TPedidoRecebido& pedido) {
    std::lock_guard guard(lock_);
    if (pedido.Method == "POST" && pedido.Path == "/oauth/token") {
      ++tokens_;
      return TRespostaTeste{
          200, R"({"access_token":"tk-)" + std::to_string(tokens_) + R"(","token_type":"Bearer","expires_in":3600})", {}};
    }
    const std::string prefixo = "/api/v2/cob/";
    if (pedido.Method == "PATCH" && pedido.Path.rfind(prefixo, 0) == 0) {
      if (respostaDefinida_) return respostaCobranca_;
      return TRespostaTeste{200,
                            R"({"txid":")" + pedido.Path.substr(prefixo.size()) +
                                R"(","revisao":1,"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})",
                            {{"Content-Type", "application/json"}}};
    }
    return TRespostaTeste{404, R"({"title":"Não encontrado","status":404,"detail":"Rota desconhecida"})", {}};
  });
}

std::string TPspFalso::UrlToken() const {
  return servidor_.BaseUrl() + "/oauth/token";
}

std::string TPspFalso::UrlApi() const {
  return servidor_.BaseUrl() + "/api/v2";
}

void TPspFalso::ResponderCobranca(int status, const std::string& body) {
  std::lock_guard guard(lock_);
  respostaDefinida_ = true;
  respostaCobranca_ = TRespostaTeste{status, body, {{"Content-Type", "application/problem+json"}}};
}

int TPspFalso::PedidosToken() const {
  std::lock_guard guard(lock_);
  return tokens_;
}

}  // namespace mardo::test
