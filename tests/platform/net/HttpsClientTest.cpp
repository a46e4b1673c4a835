#include "platform/net/HttpsClient.h"
#include "tests/support/CaseName.h"
#include "tests/support/ServidorHttpsTeste.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using mardo::test::TAutoridadeTeste;
using mardo::test::TCertificadoTeste;
using mardo::test::TRespostaTeste;
using mardo::test::TServidorHttpsTeste;

const TAutoridadeTeste& Autoridade() {
  static const TAutoridadeTeste ca("https");
  return ca;
}

const TCertificadoTeste& CertificadoServidor() {
  static const TCertificadoTeste server = Autoridade().Servidor();
  return server;
}

platform::THttpsSettings Confiando(const TAutoridadeTeste& ca) {
  platform::THttpsSettings settings;
  settings.CaFile = ca.CA().CertFile;
  settings.ConnectTimeout = std::chrono::seconds(5);
  settings.Timeout = std::chrono::seconds(10);
  return settings;
}

struct MethodCase {
  const char* Text;
  std::string Body;
};

class HttpsMethodTest : public testing::TestWithParam<MethodCase> {};

TEST_P(HttpsMethodTest, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
  TServidorHttpsTeste server(CertificadoServidor());
  server.Responder(GetParam().Text, "/cob/tx1", {201, R"({"ok":true})", {{"X-Revisao", "3"}}});

  const platform::THttpsClient client(Confiando(Autoridade()));
  const platform::THttpsResponse answer = client.Send(
      {GetParam().Text, server.BaseUrl() + "/cob/tx1?a=1", {{"Content-Type", "application/json"}}, GetParam().Body});

  EXPECT_EQ(answer.Status, 201);
  EXPECT_EQ(answer.Body, R"({"ok":true})");
  EXPECT_EQ(answer.Header("x-revisao"), "3");
  const auto requests = server.Pedidos();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, GetParam().Text);
  EXPECT_EQ(requests[0].Target, "/cob/tx1?a=1");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].Body, GetParam().Body);
  EXPECT_EQ(requests[0].ClientSubject, "");
}

INSTANTIATE_TEST_SUITE_P(Methods, HttpsMethodTest,
                         testing::Values(MethodCase{"GET", ""}, MethodCase{"POST", "a=1&b=2"},
                                         MethodCase{"PUT", R"({"valor":"1.00"})"},
                                         MethodCase{"PATCH", R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})"},
                                         MethodCase{"DELETE", ""}, MethodCase{"POST", ""}),
                         mardo::test::CaseNameOfText{});

TEST(HttpsClientTest, ErrorStatusesAreAnswersNotFailures) {
  TServidorHttpsTeste server(CertificadoServidor());
  const auto answer = platform::THttpsClient(Confiando(Autoridade())).Send({"GET", server.BaseUrl() + "/nada", {}, ""});
  EXPECT_EQ(answer.Status, 404);
}

TEST(HttpsClientTest, PresentsTheClientCertificateFromPemTexts) {
  const TCertificadoTeste client = Autoridade().Cliente("Loja");
  TServidorHttpsTeste server(CertificadoServidor(), Autoridade().CA().CertFile);
  server.Responder("GET", "/", {200, "ok", {}});

  platform::THttpsSettings settings = Confiando(Autoridade());
  settings.ClientCertificatePem = client.CertPem;
  settings.ClientKeyPem = client.KeyPem;
  EXPECT_EQ(platform::THttpsClient(settings).Send({"GET", server.BaseUrl() + "/", {}, ""}).Status, 200);
  ASSERT_EQ(server.Pedidos().size(), 1u);
  EXPECT_NE(server.Pedidos()[0].ClientSubject.find("CN=Loja"), std::string::npos);
}

// Every way the peers may fail to trust each other ends in an error, never in an answer.
TEST(HttpsClientTest, UnverifiedPeersFail) {
  const TAutoridadeTeste other("outra");
  const TCertificadoTeste foreignClient = other.Cliente("Intrusa");
  const TCertificadoTeste foreignServer = other.Servidor();
  const TCertificadoTeste wrongName = Autoridade().Servidor("outro-host", "DNS:outro.example");
  struct {
    const char* what;
    const TCertificadoTeste& serverCertificate;
    bool requireClient;
    platform::THttpsSettings settings;
  } const cases[] = {
      {"server signed by a CA the client does not trust", foreignServer, false, Confiando(Autoridade())},
      {"server certificate for another host", wrongName, false, Confiando(Autoridade())},
      {"client without certificate", CertificadoServidor(), true, Confiando(Autoridade())},
      {"client certificate of a foreign CA", CertificadoServidor(), true, [&] {
         auto s = Confiando(Autoridade());
         s.ClientCertificatePem = foreignClient.CertPem;
         s.ClientKeyPem = foreignClient.KeyPem;
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TServidorHttpsTeste server(c.serverCertificate, c.requireClient ? Autoridade().CA().CertFile : "");
    server.Responder("GET", "/", {200, "ok", {}});
    EXPECT_THROW(platform::THttpsClient(c.settings).Send({"GET", server.BaseUrl() + "/", {}, ""}),
                 platform::EHttpsError);
    EXPECT_TRUE(server.Pedidos().empty());
  }
}

TEST(HttpsClientTest, SlowPeerTimesOut) {
  TServidorHttpsTeste server(CertificadoServidor());
  server.ResponderCom([](const auto&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return TRespostaTeste{200, "tarde", {}};
  });
  auto settings = Confiando(Autoridade());
  settings.Timeout = std::chrono::milliseconds(300);
  EXPECT_THROW(platform::THttpsClient(settings).Send({"GET", server.BaseUrl() + "/", {}, ""}), platform::EHttpsError);
}

TEST(HttpsClientTest, RefusesPlainHttpAndUnknownMethods) {
  const platform::THttpsClient client(Confiando(Autoridade()));
  EXPECT_THROW(client.Send({"GET", "http://127.0.0.1:1/", {}, ""}), platform::EHttpsError);
  EXPECT_THROW(client.Send({"TRACE", "https://127.0.0.1:1/", {}, ""}), platform::EHttpsError);
}

TEST(HttpsClientTest, BasicCredentialsAreBase64OfUserColonPassword) {
  EXPECT_EQ(platform::BasicCredentials("a", "b"), "YTpi");
  EXPECT_EQ(platform::BasicCredentials("id", "s3cr3t!"), "aWQ6czNjcjN0IQ==");
  EXPECT_EQ(platform::BasicCredentials("", ""), "Og==");
}

}  // namespace
