/*
 * Tests the WhatsApp output clients against a local HTTPS fake, checking the exact request each
 * gateway sends, which HTTP answers leave an answer object, and which checks throw before any
 * request. A shared fixture points every gateway host setting at the fake server, trusts it
 * through a test CA, and replies with a response each test can change between sends. Free helpers
 * for placeholder filling, attachment MIME types and phone numbers are tested directly. A second
 * fixture with a suite-wide database and fresh session parameters checks the factory that picks a
 * client from the transmission-system parameter, its abort path and its start-up registration.
 */
#include "output/messaging/WhatsApp.h"

#include "output/RegistroServicosSaida.h"

#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Notifier.h"
#include "tests/support/CaseName.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/ServidorHttpsTeste.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThreadDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace vexa {
namespace {

using mardo::test::TPedidoRecebido;
using mardo::test::TRespostaTeste;

// A function-local static, so one CA is built on first use and shared by every test in the file;
// the server certificate and the CA file written into the settings always come from the same
// authority.
const mardo::test::TAutoridadeTeste& Autoridade() {
  static const mardo::test::TAutoridadeTeste ca("whatsapp");
  return ca;
}

// A fake gateway on 127.0.0.1 behind every host setting, trusted through the test CA.
class WhatsAppGatewayTest : public testing::Test {
protected:
  // The server is created first because its BaseUrl feeds the host settings. The guard then keeps
  // c as the settings store while the fixture lives, which is what the clients read their hosts,
  // CA file and keys from.
  void SetUp() override {
    servidor_ = std::make_unique<mardo::test::TServidorHttpsTeste>(Autoridade().Servidor());
    auto c = std::make_shared<mardo::test::TConfiguracoesTeste>();
    // All five host keys name the same fake, so any of these clients reaches servidor_. OmnieChat
    // and OmniSmart receive their host through the constructor instead.
    for (const char* host : {"HostGupshup", "HostTwilio", "HostZenvia", "HostWhatsGW", "HostEvolution"})
      c->Definir("WhatsApp", host, servidor_->BaseUrl());
    c->Definir("WhatsApp", "ArquivoCA", Autoridade().CA().CertFile);
    c->Definir("WhatsApp", "GupshupOrigem", "5511900000000");
    c->Definir("WhatsApp", "GupshupAplicacao", "Cantina");
    c->Definir("WhatsApp", "EvolutionApiKey", "K3y0123456789abcdefABCDEF0123456");
    configuracoes_ = c;
    guarda_ = std::make_unique<mardo::test::TGuardaConfiguracoes>(c);
    // The handler captures this and returns resposta_ when each request arrives. A test that
    // reassigns resposta_ before calling Enviar therefore changes the reply, as the status cases
    // and the OmniSmart failure case do.
    servidor_->ResponderCom([this](const TPedidoRecebido&) { return resposta_; });
  }

  std::string Host() const { return "127.0.0.1:" + std::to_string(servidor_->Port()); }

  // Kept so a test can change a setting after SetUp, as the Evolution missing-key test does.
  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoes_;
  std::unique_ptr<mardo::test::TGuardaConfiguracoes> guarda_;
  // The default reply, a 200 with a JSON body, is used by every test that does not set its own.
  TRespostaTeste resposta_{200, "{\"ok\":true}", {}};
  // Last, so it stops before the answer its handler reads goes.
  std::unique_ptr<mardo::test::TServidorHttpsTeste> servidor_;
};

enum class TTipo { Texto, Documento };

// A Documento message gets a Unix path whose name has a space and an upper-case extension, a URL,
// and inline content. The expected bodies show which field each gateway uses: the file name and
// extension come from the path, Gupshup sends the URL, and OmnieChat and Evolution send the
// content.
std::unique_ptr<TMensagemWhatsApp> Mensagem(TTipo tipo, const std::string& texto = "Olá, pedido pronto") {
  auto m = std::make_unique<TMensagemWhatsApp>();
  m->Texto = texto;
  if (tipo == TTipo::Documento) {
    m->Anexo = std::make_unique<TAnexoWhatsApp>();
    m->Anexo->Arquivo = "/tmp/boletos/Boleto 12.PDF";
    m->Anexo->Url = "https://loja.example/b/12.pdf";
    m->Anexo->Conteudo = "%PDF";
  }
  return m;
}

// One row per gateway and message type. Cliente receives the scheme-prefixed host. Headers lists
// extra headers that are checked one by one, and Body is compared byte for byte.
struct TCasoRequisicao {
  const char* Nome;
  std::function<IWhatsAppPtr(const std::string& host)> Cliente;
  TTipo Tipo;
  std::string Path;
  std::string Mime;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
};

class WhatsAppRequisicaoTest : public WhatsAppGatewayTest, public testing::WithParamInterface<TCasoRequisicao> {};

// The phone goes in as "11 98765-4321". The expected bodies show that OmnieChat, Zenvia and
// Gupshup pass it as given, while WhatsGW, Evolution, OmniSmart and Twilio send it with the 55
// prefix and digits only. Each send must produce exactly one POST.
TEST_P(WhatsAppRequisicaoTest, SendsTheGatewaysExactRequest) {
  const auto& caso = GetParam();
  IWhatsAppRespostaPtr resposta;
  // resposta starts null, so the ASSERT_TRUE proves that Enviar fills it on the default 200 reply.
  caso.Cliente("https://" + Host())->Enviar(Mensagem(caso.Tipo), "11 98765-4321", resposta);
  ASSERT_TRUE(resposta);
  auto pedidos = servidor_->Pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Method, "POST");
  EXPECT_EQ(pedidos[0].Target, caso.Path);
  EXPECT_EQ(pedidos[0].Header("Content-Type"), caso.Mime);
  for (const auto& [nome, valor] : caso.Headers) EXPECT_EQ(pedidos[0].Header(nome), valor) << nome;
  EXPECT_EQ(pedidos[0].Body, caso.Body);
}

const std::string kTextoUtf8 = "Ol\u00e1, pedido pronto";

// The name generator uses each row's Nome, so a failure reports the gateway and message type.
INSTANTIATE_TEST_SUITE_P(
    PorGateway, WhatsAppRequisicaoTest,
    testing::Values(
        TCasoRequisicao{"OmnieChatTexto", [](const std::string& h) { return std::make_shared<TOmnieChat>(h.substr(8), "tk"); },
                        TTipo::Texto, "/core/v2/api/chats/send-text", "application/json", {{"access-token", "tk"}},
                        "{\"number\":\"11 98765-4321\",\"message\":\"" + kTextoUtf8 +
                            "\",\"forceSend\":true,\"verifyContact\":false}"},
        TCasoRequisicao{"OmnieChatDocumento", [](const std::string& h) { return std::make_shared<TOmnieChat>(h, "tk"); },
                        TTipo::Documento, "/core/v2/api/chats/send-media", "application/json", {{"access-token", "tk"}},
                        "{\"number\":\"11 98765-4321\",\"message\":\"" + kTextoUtf8 +
                            "\",\"forceSend\":true,\"verifyContact\":false,\"caption\":\"" + kTextoUtf8 +
                            "\",\"fileName\":\"Boleto 12.PDF\",\"extension\":\".PDF\",\"base64\":\"JVBERg==\"}"},
        TCasoRequisicao{"GupshupTexto", [](const std::string&) { return std::make_shared<TGupshup>("gk"); },
                        TTipo::Texto, "/sm/api/v1/msg", "application/x-www-form-urlencoded",
                        {{"Cache-Control", "no-cache"}, {"apikey", "gk"}},
                        "channel=whatsapp&source=5511900000000&src.name=Cantina&destination=11%2098765-4321&message="
                        "%7B%22type%22:%22text%22,%22text%22:%22Ol%5Cu00e1,%20pedido%20pronto%22%7D"},
        TCasoRequisicao{"GupshupDocumento", [](const std::string&) { return std::make_shared<TGupshup>("gk"); },
                        TTipo::Documento, "/sm/api/v1/msg", "application/x-www-form-urlencoded", {{"apikey", "gk"}},
                        "channel=whatsapp&source=5511900000000&src.name=Cantina&destination=11%2098765-4321&message="
                        "%7B%22type%22:%22file%22,%22caption%22:%22Ol%5Cu00e1,%20pedido%20pronto%22,%22url%22"
                        ":%22https:%2F%2Floja.example%2Fb%2F12.pdf%22,%22filename%22:%22Boleto%2012.PDF%22%7D"},
        TCasoRequisicao{"TwilioTexto", [](const std::string&) { return std::make_shared<TTwilio>("AC1", "sec", "+1 415 5550100"); },
                        TTipo::Texto, "/2010-04-01/Accounts/AC1/Messages.json", "application/x-www-form-urlencoded",
                        {{"Authorization", "Basic QUMxOnNlYw=="}},
                        "From=whatsapp:%2B14155550100&To=whatsapp:%2B5511987654321&Body=Ol%C3%A1,%20pedido%20pronto"},
        TCasoRequisicao{"ZenviaTexto", [](const std::string&) { return std::make_shared<TZenvia>("zt", "loja"); },
                        TTipo::Texto, "/v2/channels/whatsapp/messages", "application/json", {{"X-API-TOKEN", "zt"}},
                        "{\"from\":\"loja\",\"to\":\"11 98765-4321\",\"contents\":[{\"type\":\"text\",\"text\":\"" +
                            kTextoUtf8 + "\"}]}"},
        TCasoRequisicao{"WhatsGWTexto", [](const std::string&) { return std::make_shared<TWhatsGW>("wk", "5511900000000"); },
                        TTipo::Texto, "/api/WhatsGw/Send", "application/json", {},
                        "{\"apikey\":\"wk\",\"phone_number\":\"5511900000000\",\"contact_phone_number\":\"5511987654321\","
                        "\"message_type\":\"text\",\"message_body\":\"" + kTextoUtf8 + "\"}"},
        TCasoRequisicao{"EvolutionTexto", [](const std::string&) { return std::make_shared<TEvolution>("loja1"); },
                        TTipo::Texto, "/message/sendText/loja1", "application/json",
                        {{"apikey", "K3y0123456789abcdefABCDEF0123456"}},
                        "{\"number\":\"5511987654321\",\"text\":\"" + kTextoUtf8 + "\"}"},
        TCasoRequisicao{"EvolutionDocumento", [](const std::string&) { return std::make_shared<TEvolution>("loja1"); },
                        TTipo::Documento, "/message/sendMedia/loja1", "application/json", {},
                        "{\"number\":\"5511987654321\",\"mediatype\":\"document\",\"mimetype\":\"application/pdf\","
                        "\"media\":\"JVBERg==\",\"fileName\":\"Boleto 12.PDF\"}"},
        TCasoRequisicao{"OmniSmartTexto",
                        [](const std::string& h) { return std::make_shared<TOmniSmart>("ot", "c9", " " + h + "/ "); },
                        TTipo::Texto, "/v1/message/direct-by-api", "application/json", {{"Authorization", "Bearer ot"}},
                        "{\"channel\":\"c9\",\"type\":\"text\",\"phoneNumber\":5511987654321,\"content\":{\"message\":\"" +
                            kTextoUtf8 + "\"},\"contactBody\":{\"name\":\"5511987654321\",\"telephones\":[\"5511987654321\"]}}"}),
    [](const testing::TestParamInfo<TCasoRequisicao>& info) { return std::string(info.param.Nome); });

// Which answers give an answer object, per gateway.
struct TCasoResposta {
  const char* Nome;
  std::function<IWhatsAppPtr()> Cliente;
  int Status;
  bool Fechar;     // the connection drops: a transport failure
  // Whether resposta must be non-null after Enviar returns.
  bool ComObjeto;
};

class WhatsAppRespostaTest : public WhatsAppGatewayTest, public testing::WithParamInterface<TCasoResposta> {};

// resposta is pre-filled with a stale object, so each case proves that Enviar either replaces it
// or clears it. Per the rows: WhatsGW keeps an object on 200 but not on 201. Evolution keeps one
// on 201 but not on 400. Zenvia and Gupshup keep one on 400. When the connection drops, Zenvia
// keeps an object while Gupshup and Evolution clear it.
TEST_P(WhatsAppRespostaTest, GivesAnAnswerOnlyWhenTheGatewayDoes) {
  const auto& caso = GetParam();
  resposta_ = TRespostaTeste{caso.Status, "corpo", {}};
  resposta_.Fechar = caso.Fechar;
  IWhatsAppRespostaPtr resposta = std::make_shared<TRespostaWhatsApp>(1, "antiga");
  caso.Cliente()->Enviar(Mensagem(TTipo::Texto), "11987654321", resposta);
  EXPECT_EQ(static_cast<bool>(resposta), caso.ComObjeto);
  if (resposta && !caso.Fechar) {
    EXPECT_EQ(resposta->StatusCode(), caso.Status);
    EXPECT_EQ(resposta->Texto(), std::string(caso.Nome).rfind("OmnieChat", 0) == 0 ? "Bad Request" : "corpo");
  }
  if (resposta && caso.Fechar) {
    // When the connection drops and an object is kept, as with Zenvia, it reports status 0 because
    // no HTTP status was received.
    EXPECT_EQ(resposta->StatusCode(), 0);
  }
}

// Short factories for the status cases. Their argument values do not matter here because these
// clients take their hosts from the fixture's settings.
IWhatsAppPtr Gw() { return std::make_shared<TWhatsGW>("k", "1"); }
IWhatsAppPtr Ev() { return std::make_shared<TEvolution>("i"); }
IWhatsAppPtr Zv() { return std::make_shared<TZenvia>("t", "s"); }
IWhatsAppPtr Gs() { return std::make_shared<TGupshup>("k"); }

INSTANTIATE_TEST_SUITE_P(
    PorStatus, WhatsAppRespostaTest,
    testing::Values(TCasoResposta{"WhatsGW200", Gw, 200, false, true}, TCasoResposta{"WhatsGW201", Gw, 201, false, false},
                    TCasoResposta{"Evolution201", Ev, 201, false, true}, TCasoResposta{"Evolution400", Ev, 400, false, false},
                    TCasoResposta{"Zenvia400", Zv, 400, false, true}, TCasoResposta{"ZenviaSemConexao", Zv, 200, true, true},
                    TCasoResposta{"Gupshup400", Gs, 400, false, true}, TCasoResposta{"GupshupSemConexao", Gs, 200, true, false},
                    TCasoResposta{"EvolutionSemConexao", Ev, 200, true, false}),
    [](const testing::TestParamInfo<TCasoResposta>& info) { return std::string(info.param.Nome); });

// Three invalid messages must each throw, and the final Pedidos check proves that none of them
// reached the server.
TEST_F(WhatsAppGatewayTest, OmniSmartRefusesDocumentsAndIncompleteTemplatesBeforeSending) {
  TOmniSmart cliente("ot", "c9", servidor_->BaseUrl());
  IWhatsAppRespostaPtr r;
  // OmniSmart rejects any message that carries an attachment.
  EXPECT_THROW(cliente.Enviar(Mensagem(TTipo::Documento), "11987654321", r), zyl::ZylException);
  auto semNome = Mensagem(TTipo::Texto);
  // A template with variables but no name must fail with this exact message.
  semNome->Modelo = std::make_unique<TModeloWhatsApp>();
  semNome->Modelo->Variaveis = {"Ana"};
  try {
    cliente.Enviar(std::move(semNome), "11987654321", r);
    ADD_FAILURE();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "OmniSmart: nome do template HSM não informado.");
  }
  // A template with a name but no variables must fail, and the message quotes the template name.
  auto semVariaveis = Mensagem(TTipo::Texto);
  semVariaveis->Modelo = std::make_unique<TModeloWhatsApp>();
  semVariaveis->Modelo->Nome = "boleto";
  try {
    cliente.Enviar(std::move(semVariaveis), "11987654321", r);
    ADD_FAILURE();
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "OmniSmart: template \"boleto\" sem variáveis.");
  }
  EXPECT_TRUE(servidor_->Pedidos().empty());
}

TEST_F(WhatsAppGatewayTest, OmniSmartTemplateGoesAsMultipartPartsInOrderAndAFailureInTheBodyRaises) {
  // Fixing the clock makes the multipart boundary predictable. The boundary is a prefix followed
  // by year, month, day, hour, minute, second and three-digit milliseconds, all zero-padded.
  zyl::TClockOverride relogio(std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2025, 3, 5, 14, 30, 15, 7)));
  TOmniSmart cliente("ot", "c9", servidor_->BaseUrl());
  auto m = Mensagem(TTipo::Texto);
  m->Modelo = std::make_unique<TModeloWhatsApp>();
  m->Modelo->Nome = "boleto";
  m->Modelo->Variaveis = {"Ana", "R$ 10,00"};
  IWhatsAppRespostaPtr r;
  // The phone with parentheses and a dash reaches the body as 5511987654321, in both the numero
  // and the contato parts.
  cliente.Enviar(std::move(m), "(11) 98765-4321", r);
  ASSERT_TRUE(r);
  auto pedido = servidor_->Pedidos().at(0);
  EXPECT_EQ(pedido.Path, "/v1/integration/inside/webhook/enviarmensagem");
  const std::string tipo = pedido.Header("Content-Type");
  // The boundary is stamped with the session's clock, to the millisecond.
  const std::string f = "----ZylOmniSmart20250305143015007";
  ASSERT_EQ(tipo, "multipart/form-data; boundary=" + f);
  auto parte = [&](const std::string& nome, const std::string& valor) {
    return "--" + f + "\r\nContent-Disposition: form-data; name=\"" + nome + "\"\r\n\r\n" + valor + "\r\n";
  };
  // The parts must come in this order: nome_template, numero, variaveis, then contato. Variables
  // are keyed "1", "2" and so on in list order. The contact name is the first variable. The body
  // ends with the closing boundary followed by "--" and CRLF.
  EXPECT_EQ(pedido.Body, parte("nome_template", "boleto") + parte("numero", "5511987654321") +
                             parte("variaveis", "[{\"chave\":\"1\",\"valor\":\"Ana\"},{\"chave\":\"2\",\"valor\":\"R$ 10,00\"}]") +
                             parte("contato", "{\"nome\":\"Ana\",\"numero\":\"5511987654321\"}") + "--" + f + "--\r\n");

  // A 200 whose JSON has sucesso false still raises. The spaces around the colons show the check
  // tolerates whitespace, and the exception text is "OmniSmart: " followed by the raw body.
  resposta_ = TRespostaTeste{200, "{ \"sucesso\" : false, \"erro\": \"x\" }", {}};
  auto outra = Mensagem(TTipo::Texto);
  outra->Modelo = std::make_unique<TModeloWhatsApp>();
  outra->Modelo->Nome = "boleto";
  outra->Modelo->Variaveis = {"Ana"};
  try {
    cliente.Enviar(std::move(outra), "11987654321", r);
    ADD_FAILURE();
  } catch (const zyl::ZylException& e) {
    EXPECT_EQ(std::string(e.what()), "OmniSmart: { \"sucesso\" : false, \"erro\": \"x\" }");
  }
}

TEST_F(WhatsAppGatewayTest, EvolutionWithoutItsKeyRaisesBeforeSending) {
  // An empty Evolution key in the settings must raise before any request is made.
  configuracoes_->Definir("WhatsApp", "EvolutionApiKey", "");
  IWhatsAppRespostaPtr r;
  EXPECT_THROW(TEvolution("i").Enviar(Mensagem(TTipo::Texto), "11987654321", r), zyl::ZylException);
  EXPECT_TRUE(servidor_->Pedidos().empty());
}

// Placeholders in braces are matched by name regardless of case, and every occurrence is replaced.
// Placeholders with no matching key, such as {x}, stay as written.
TEST(WhatsAppTexto, PreencherModeloReplacesEveryOccurrenceWhateverTheCase) {
  EXPECT_EQ(PreencherModelo("https://{user}:{pass}@h/Accounts/{accountSID}/{ACCOUNTsid}",
                            {{"user", "A"}, {"pass", "B"}, {"accountSID", "A"}}),
            "https://A:B@h/Accounts/A/A");
  EXPECT_EQ(PreencherModelo("{Nome} e {nome} {x}", {{"NOME", "Ana"}}), "Ana e Ana {x}");
}

TEST(WhatsAppTexto, MimeTypeAndNameOfAnAttachment) {
  // Only a .pdf extension, in any case, gives application/pdf. Everything else falls back to
  // application/xml, including a name without an extension and "a.pdf.zip", because only the last
  // extension counts.
  for (auto [arquivo, mime] : {std::pair{"C:\\b\\Boleto.PDF", "application/pdf"}, {"/x/nota.xml", "application/xml"},
                               {"semextensao", "application/xml"}, {"a.pdf.zip", "application/xml"}}) {
    TAnexoWhatsApp a{arquivo, "", ""};
    EXPECT_EQ(a.MimeType(), mime) << arquivo;
  }
  // NomeArquivo also splits on backslashes, so a Windows path yields just the file name.
  EXPECT_EQ((TAnexoWhatsApp{"C:\\b\\Boleto.PDF", "", ""}.NomeArquivo()), "Boleto.PDF");
}

TEST(WhatsAppTexto, PhoneGetsTheCountryCodeOnlyForNationalNumbers) {
  // Non-digits are stripped first. Ten- and eleven-digit national numbers get 55 in front, and 12-
  // or 13-digit numbers that already start with 55 stay unchanged. "55987654321" has eleven
  // digits, so it counts as national and gains the prefix. "5512" and the empty string pass
  // through unchanged.
  for (auto [dado, esperado] : {std::pair{"(11) 98765-4321", "5511987654321"}, {"1133334444", "551133334444"},
                                {"5511987654321", "5511987654321"}, {"551133334444", "551133334444"},
                                {"55987654321", "5555987654321"}, {"5512", "5512"}, {"", ""}}) {
    EXPECT_EQ(TelefoneComPais(dado), esperado) << dado;
  }
  // 0 maps to "Indefinido" and 7 is the highest mapped value. 8 falls outside the range and yields
  // an empty name.
  EXPECT_EQ(NomeSistemaWhatsApp(0), "Indefinido");
  EXPECT_EQ(NomeSistemaWhatsApp(7), "OmniSmart");
  EXPECT_EQ(NomeSistemaWhatsApp(8), "");
}

// The factory reads the session's parameters.
class WhatsAppFabricaTest : public testing::Test {
public:
  // One database serves the whole suite and is released in TearDownTestSuite, so tests must not
  // depend on each other's data.
  static void SetUpTestSuite() {
    db_ = std::make_unique<mardo::test::TThreadDatabase>(mardo::test::FreshDatabase());
  }
  static void TearDownTestSuite() { db_.reset(); }

protected:
  // Each test installs a fresh session and parameter set, which is where CriarApiWhatsApp reads
  // its choice and settings from.
  void SetUp() override {
    zyl::SetSessaoAtiva(std::make_shared<mardo::test::TSessaoTeste>());
    parametros_ = std::make_shared<zyl::TParametros>(1, 7);
    zyl::SetParametrosSessao(parametros_);
  }
  // The globals are cleared in the reverse order of SetUp, and the notifier is reset too, so a
  // sink installed by one test cannot receive notifications from the next.
  void TearDown() override {
    zyl::SetParametrosSessao(nullptr);
    zyl::SetSessaoAtiva(nullptr);
    zyl::SetNotifier(nullptr);
  }
  // Sets the value in the same parameter object the factory reads, so each change is seen by the
  // next CriarApiWhatsApp call.
  void Definir(zyl::TParametroEnum n, const zyl::Variant& v) { parametros_->GetParametro(n)->SetValor(v); }

  static inline std::unique_ptr<mardo::test::TThreadDatabase> db_;
  std::shared_ptr<zyl::TParametros> parametros_;
};

// Values 1 to 7 select OmnieChat, Gupshup, Twilio, Zenvia, WhatsGW, Evolution and OmniSmart, in
// that order. Each client must carry the parameter set just above.
TEST_F(WhatsAppFabricaTest, CreatesTheClientOfTheParameterWithItsSettings) {
  using P = zyl::TParametroEnum;
  Definir(P::WhatsappOmnieChatServer, std::string("chat.loja"));
  Definir(P::WhatsappZenviaSenderNumber, std::string("zs"));
  Definir(P::WhatsappWhatsGWSenderPhoneNumber, std::string("gw"));
  Definir(P::WhatsappEvolutionInstance, std::string("inst"));
  Definir(P::WhatsappEvolutionInstancePU, std::string("instPU"));
  Definir(P::WhatsappTwilioAccountSID, std::string("AC9"));
  Definir(P::OmniSmartChannelId, std::string("canal"));
  auto criar = [&](int n) {
    Definir(P::SistemaTransmissaoWhatsapp, n);
    return CriarApiWhatsApp();
  };
  EXPECT_EQ(dynamic_cast<TOmnieChat&>(*criar(1)).Servidor(), "chat.loja");
  EXPECT_TRUE(dynamic_cast<TGupshup*>(criar(2).get()));
  EXPECT_EQ(dynamic_cast<TTwilio&>(*criar(3)).Conta(), "AC9");
  EXPECT_EQ(dynamic_cast<TZenvia&>(*criar(4)).Remetente(), "zs");
  EXPECT_EQ(dynamic_cast<TWhatsGW&>(*criar(5)).Remetente(), "gw");
  EXPECT_EQ(dynamic_cast<TEvolution&>(*criar(6)).Instancia(), "inst");
  EXPECT_EQ(dynamic_cast<TOmniSmart&>(*criar(7)).Canal(), "canal");
  // With the main system at 0, the PU parameter set to 6 still yields an Evolution client, and it
  // uses the PU instance instead of the main one.
  Definir(P::SistemaTransmissaoWhatsappPU, 6);
  EXPECT_EQ(dynamic_cast<TEvolution&>(*criar(0)).Instancia(), "instPU");
}

TEST_F(WhatsAppFabricaTest, NoGatewayNotifiesThenAbortsSilently) {
  struct TSink : zyl::INotifier {
    std::vector<std::string> Recebidas;
    void Notificar(const std::string& t, const std::string& x, int ms, int tipo) override {
      Recebidas.push_back(t + "|" + x + "|" + std::to_string(ms) + "|" + std::to_string(tipo));
    }
  };
  auto sink = std::make_shared<TSink>();
  zyl::SetNotifier(sink);
  // Both 0 and 8 have no client. Each call notifies once and then throws EAbort, which is why
  // exactly two notifications are expected.
  for (int n : {0, 8}) {
    Definir(zyl::TParametroEnum::SistemaTransmissaoWhatsapp, n);
    EXPECT_THROW(CriarApiWhatsApp(), zyl::EAbort) << n;
  }
  ASSERT_EQ(sink->Recebidas.size(), 2u);
  // Each notification is recorded as title, text, duration in milliseconds and type, joined with
  // "|".
  EXPECT_EQ(sink->Recebidas[0], "Whatsapp|Nenhuma API configurada!\r\nVerifique os parâmetros do sistema.|5000|4");
}

// The server's start-up steps: the INI store of the workstation file, then the output registrations.
TEST_F(WhatsAppFabricaTest, StartUpInstallsTheFactoryOverTheWorkstationFile) {
  // The INI file defines only GupshupAplicacao, so reading GupshupOrigem below must return the
  // caller's default. This shows the store in use is the workstation file, not the gateway
  // fixture's settings.
  const std::string arquivo = mardo::test::TempDir() + "/whatsapp-estacao.ini";
  std::ofstream(arquivo) << "[WhatsApp]\nGupshupAplicacao=Cantina Bella\n";
  mardo::test::TGuardaConfiguracoes guarda(std::make_shared<zyl::TIniSettingsStore>(arquivo));
  // The factory is registered before the output services. The system parameter is set only
  // afterwards, so the factory must read it when called rather than when registered.
  RegistrarFabricaWhatsApp({});
  RegistrarServicosSaida();
  EXPECT_EQ(zyl::ReadSettingText("WhatsApp", "GupshupAplicacao", ""), "Cantina Bella");
  EXPECT_EQ(zyl::ReadSettingText("WhatsApp", "GupshupOrigem", "padrão"), "padrão");
  Definir(zyl::TParametroEnum::SistemaTransmissaoWhatsapp, 4);
  // FabricaWhatsApp returns a callable, and calling it with the system at 4 must build a Zenvia
  // client.
  auto fabrica = FabricaWhatsApp();
  ASSERT_TRUE(fabrica);
  EXPECT_TRUE(dynamic_cast<TZenvia*>(fabrica().get()));
}

}  // namespace
}  // namespace vexa
