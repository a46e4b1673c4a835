#include "platform/pix/PixClient.h"
#include "tests/support/CaseName.h"
#include "tests/support/ServidorHttpsTeste.h"

#include <gtest/gtest.h>

namespace {

using mardo::test::TAutoridadeTeste;
using mardo::test::TCertificadoTeste;
using mardo::test::TRespostaTeste;
using mardo::test::TServidorHttpsTeste;
using platform::pix::TAccessToken;
using platform::pix::TPixClient;
using platform::pix::TPixClientSettings;
using platform::pix::TTokenCredentials;

const TAutoridadeTeste& Autoridade() {
  static const TAutoridadeTeste ca("pix");
  return ca;
}

// A provider that demands the client certificate, as the real ones do.
class PixClientTest : public testing::Test {
protected:
  PixClientTest() : servidor_(Autoridade().Servidor(), Autoridade().CA().CertFile) {}

  TPixClientSettings Settings() const {
    static const TCertificadoTeste cliente = Autoridade().Cliente("Loja Pix");
    TPixClientSettings s;
    s.TokenUrl = servidor_.BaseUrl() + "/oauth/token";
    s.BaseUrl = servidor_.BaseUrl() + "/api/v2/";
    s.ClientId = "id-loja";
    s.ClientSecret = "segredo-loja";
    s.Scopes = {"cob.write", "cob.read"};
    s.Https.CaFile = Autoridade().CA().CertFile;
    s.Https.ClientCertificatePem = cliente.CertPem;
    s.Https.ClientKeyPem = cliente.KeyPem;
    return s;
  }
  void TokenValido(const std::string& token = "tk-1") {
    servidor_.Responder("POST", "/oauth/token",
                        {200, R"({"access_token":")" + token + R"(","token_type":"Bearer","expires_in":3600})", {}});
  }

  TServidorHttpsTeste servidor_;
};

TEST_F(PixClientTest, AuthenticatesOnceAndSendsTheTokenAsBearer) {
  TokenValido();
  servidor_.Responder("PATCH", "/api/v2/cob/TX01",
                      {200, R"({"txid":"TX01","status":"REMOVIDA_PELO_USUARIO_RECEBEDOR","revisao":2})", {}});
  std::vector<TAccessToken> issued;
  TPixClientSettings settings = Settings();
  settings.AfterAuthenticate = [&](const TAccessToken& t) { issued.push_back(t); };
  std::vector<std::string> log;
  settings.Log = [&](const std::string& line) { log.push_back(line); };
  TPixClient client(settings);

  const auto before = std::chrono::system_clock::now();
  for (int i = 0; i < 2; ++i) {
    const auto result = client.ReviseImmediateCharge("TX01", R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})");
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.Charge.Status, "REMOVIDA_PELO_USUARIO_RECEBEDOR");
    EXPECT_EQ(result.Charge.Revision, 2);
  }

  const auto requests = servidor_.Pedidos();
  ASSERT_EQ(requests.size(), 3u);  // one token for both calls
  EXPECT_EQ(requests[0].Body, "grant_type=client_credentials&scope=cob.write%20cob.read");
  EXPECT_EQ(requests[0].Header("Authorization"), "Basic " + platform::BasicCredentials("id-loja", "segredo-loja"));
  EXPECT_EQ(requests[1].Header("Authorization"), "Bearer tk-1");
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].Body, R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})");
  EXPECT_NE(requests[1].ClientSubject.find("CN=Loja Pix"), std::string::npos);
  ASSERT_EQ(issued.size(), 1u);
  EXPECT_EQ(issued[0].Token, "tk-1");
  EXPECT_GE(issued[0].ValidUntil, before + std::chrono::seconds(3600));
  // The exchange log names the calls, never a credential.
  for (const std::string& line : log) {
    EXPECT_EQ(line.find("tk-1"), std::string::npos) << line;
    EXPECT_EQ(line.find("segredo"), std::string::npos) << line;
  }
  EXPECT_EQ(log.back(), "PATCH " + servidor_.BaseUrl() + "/api/v2/cob/TX01 -> 200");
}

TEST_F(PixClientTest, CredentialsGoWhereTheProviderWantsThem) {
  struct {
    const char* what;
    TTokenCredentials credentials;
    std::string authorization;
    std::string body;
  } const cases[] = {
      {"basic", TTokenCredentials::BasicAuth, "Basic " + platform::BasicCredentials("id-loja", "segredo-loja"),
       "grant_type=client_credentials&scope=cob.write%20cob.read"},
      {"id in body", TTokenCredentials::IdInBody, "", "grant_type=client_credentials&scope=cob.write%20cob.read&client_id=id-loja"},
      {"both in body", TTokenCredentials::BothInBody, "",
       "grant_type=client_credentials&scope=cob.write%20cob.read&client_id=id-loja&client_secret=segredo-loja"},
  };
  TokenValido();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPixClientSettings settings = Settings();
    settings.Credentials = c.credentials;
    TPixClient(settings).Token();
    const auto last = servidor_.Pedidos().back();
    EXPECT_EQ(last.Header("Authorization"), c.authorization);
    EXPECT_EQ(last.Body, c.body);
  }
}

TEST_F(PixClientTest, HandedTokenIsUsedWithoutAuthenticating) {
  servidor_.Responder("PATCH", "/api/v2/cob/TX02", {200, R"({"status":"ATIVA","revisao":"1"})", {}});
  TPixClientSettings settings = Settings();
  settings.BeforeAuthenticate = [] { return TAccessToken{"guardado", std::chrono::system_clock::now()}; };
  settings.AfterAuthenticate = [](const TAccessToken&) { FAIL() << "authenticated"; };
  TPixClient client(settings);
  EXPECT_EQ(client.ReviseImmediateCharge("TX02", "{}").Charge.Revision, 1);
  ASSERT_EQ(servidor_.Pedidos().size(), 1u);
  EXPECT_EQ(servidor_.Pedidos()[0].Header("Authorization"), "Bearer guardado");
}

TEST_F(PixClientTest, RefusedOrEmptyTokenAnswersRaise) {
  for (const TRespostaTeste& answer : {TRespostaTeste{401, R"({"title":"Não autorizado","detail":"cliente inválido"})", {}},
                                       TRespostaTeste{200, R"({"token_type":"Bearer"})", {}}}) {
    SCOPED_TRACE(answer.Body);
    servidor_.ResponderCom([&](const mardo::test::TPedidoRecebido&) { return answer; });
    TPixClient client(Settings());
    EXPECT_THROW(client.Token(), platform::pix::EPixAuthError);
  }
}

TEST_F(PixClientTest, ProviderProblemsComeBackWithStatusAndDetail) {
  TokenValido();
  struct {
    const char* what;
    TRespostaTeste answer;
    long status;
    std::string detail;
  } const cases[] = {
      {"problem object", {404, R"({"type":"x","title":"Cobrança não encontrada","status":404,"detail":"Cobrança inexistente"})", {}}, 404, "Cobrança inexistente"},
      {"problem without detail", {400, R"({"title":"Requisição inválida","status":400})", {}}, 400, "Requisição inválida"},
      {"plain text", {503, "indisponível", {}}, 503, "indisponível"},
      {"empty", {500, "", {}}, 500, "HTTP 500"},
  };
  TPixClient client(Settings());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    servidor_.ResponderCom([&](const mardo::test::TPedidoRecebido& r) {
      return r.Method == "POST" ? TRespostaTeste{200, R"({"access_token":"t","expires_in":600})", {}} : c.answer;
    });
    const auto result = client.ReviseImmediateCharge("TX03", "{}");
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Problem.Status, c.status);
    EXPECT_EQ(result.Problem.Detail, c.detail);
  }
}

TEST_F(PixClientTest, ExtraQueryAndTxIdAreEncodedIntoTheAddress) {
  TokenValido();
  TPixClientSettings settings = Settings();
  settings.ExtraQuery = {{"gw-dev-app-key", "chave dev&1"}};
  TPixClient(settings).ReviseImmediateCharge("stone-1/2", "{}");
  EXPECT_EQ(servidor_.Pedidos().back().Target, "/api/v2/cob/stone-1%2F2?gw-dev-app-key=chave%20dev%261");
}

}  // namespace
