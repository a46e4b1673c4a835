/*
 * Tests the FuncionalCard pharmacy-benefit client against a fake HTTPS GraphQL server, covering
 * query escaping, token handling, parsing of pre-authorisations, building of confirmations and
 * registration as a PBM partner. One server is started per suite. Each test installs a handler
 * that serves canned answers from three queues, chosen by what the request body names: token,
 * transaction query, or anything else, which is treated as a confirmation. Tests fill those
 * queues, call the client and then inspect either the requests the server recorded or the fields
 * and database rows the client wrote.
 */
#include "output/pharmacy/FuncionalCard.h"

#include "fiscal/participants/Empresa.h"
#include "foundation/data/Parametros.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"
#include "foundation/util/Exception.h"
#include "output/RegistroServicosSaida.h"
#include "output/pharmacy/AutorizadorPBM.h"
#include "tests/support/CaseName.h"
#include "tests/support/CertificadosTeste.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/ServidorHttpsTeste.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

using mardo::test::TPedidoRecebido;
using mardo::test::TRespostaTeste;
using nlohmann::json;
using zyl::TParametroEnum;

// A function-local static, so the test authority is built once on first use. The same authority
// supplies the server's certificate and the CA file the client is configured to accept.
const mardo::test::TAutoridadeTeste& Autoridade() {
  static const mardo::test::TAutoridadeTeste ca("funcional");
  return ca;
}

// Builds a canned answer. Fechar set to true is what the dropped-connection failure case uses.
TRespostaTeste R(int status, std::string corpo, bool fechar = false) {
  TRespostaTeste resposta;
  resposta.Status = status;
  resposta.Body = std::move(corpo);
  resposta.Fechar = fechar;
  return resposta;
}

// The client is expected to keep this token as "Bearer abc123" and send it in later Authorization
// headers.
constexpr char kToken[] = R"({"data":{"createToken":{"token":"abc123"}}})";

// Member names in the answers vary in case on purpose: the service's are matched without regard to it.
constexpr char kTransacao[] = R"({"data":{"Sales_Transaction":{
  "createdAt":"2026-12-14T10:20:30.000Z","AuthorizationID":"778899","totalValue":35,
  "moneyPaidValue":12,"cardPaidValue":23,
  "products":[
    {"ean":"7891000000017","description":"DIPIRONA","maxConsumerPrice":20,"unitPrice":15,
     "medicalPrescription":{"date":"2026-12-01","quantity":2,
       "prescriber":{"council":"CRM","registerNumber":12345,"stateAbbr":"SP"}},
     "status":"OK","statusCode":"41","statusMessage":""},
    {"EAN":"7890000000999","maxConsumerPrice":0,"unitPrice":8.5,
     "medicalPrescription":{"date":"2026-11-30","quantity":1,
       "prescriber":{"council":"CRO","registerNumber":"77","stateAbbr":"RJ"}},
     "statusCode":"10"}]}}})";

// The fake service on 127.0.0.1: answers by the operation the query names.
class FuncionalCardTest : public mardo::test::SessaoComParametrosTest {
protected:
  // The city row and the server are created once for the whole suite. Requests therefore pile up
  // on the server across tests, which is why SetUp records where this test's requests begin.
  static void SetUpTestSuite() {
    SessaoComParametrosTest::SetUpTestSuite();
    // The city a new company record starts with.
    Exec("INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (3998, 'CUIABA', '78000000', 5103403, 'MT')");
    servidor_ = std::make_unique<mardo::test::TServidorHttpsTeste>(Autoridade().Servidor());
  }
  // The server is released before the base session teardown, reversing the order of
  // SetUpTestSuite.
  static void TearDownTestSuite() {
    servidor_.reset();
    SessaoComParametrosTest::TearDownTestSuite();
  }

  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    // Transactions and products are cleared so that catalogue lookups and transaction updates only
    // see rows inserted by the current test.
    Limpar({"TPBMTransacao", "TEstProduto"});
    auto c = std::make_shared<mardo::test::TConfiguracoesTeste>();
    c->Definir("FuncionalCard", "ArquivoCA", Autoridade().CA().CertFile);
    // The guard installs the configuration pointing at the test CA for this test only, so the
    // client accepts the fake server's certificate.
    guarda_ = std::make_unique<mardo::test::TGuardaConfiguracoes>(c);
    // Environment "N" makes the store code the company's own document number rather than the test
    // store's.
    Parametro(TParametroEnum::FuncionalCardAmbiente, "N");
    Parametro(TParametroEnum::FuncionalCardURLBase, servidor_->BaseUrl() + "/graphql");
    // The login holds a double quote so the token test can check that it is escaped inside the
    // GraphQL string.
    Parametro(TParametroEnum::FuncionalCardUsuario, "loja\"1");
    Parametro(TParametroEnum::FuncionalCardSenha, "s3nh@");
    auto empresa = std::shared_ptr<TEmpresa>(zyl::NewRecord<TEmpresa>());
    empresa->CpfCnpj = "12.345.678/0001-90";
    SetEmpresaAtual(empresa);
    // Pedidos() slices from this index. Without it, requests left on the shared server by earlier
    // tests would be counted.
    inicioPedidos_ = servidor_->Pedidos().size();
    servidor_->ResponderCom([this](const TPedidoRecebido& pedido) { return Responder(pedido); });
  }
  void TearDown() override {
    // The suite's server outlives this test: its handler must not keep pointing at it.
    servidor_->ResponderCom({});
    SetEmpresaAtual(nullptr);
    guarda_.reset();
    SessaoComParametrosTest::TearDown();
  }

  // Requests naming createToken take from tokens_, requests naming Sales_transaction take from
  // consultas_, and all others take from confirmacoes_. An empty queue yields a 500 answer.
  TRespostaTeste Responder(const TPedidoRecebido& pedido) {
    std::deque<TRespostaTeste>* fila = &confirmacoes_;
    if (pedido.Body.find("createToken") != std::string::npos) fila = &tokens_;
    else if (pedido.Body.find("Sales_transaction") != std::string::npos) fila = &consultas_;
    if (fila->empty()) return R(500, "{}");
    TRespostaTeste resposta = fila->front();
    // The last answer in a queue is never removed, so it repeats for every later request. For
    // example, the default consultas_ answers any number of queries with kTransacao.
    if (fila->size() > 1) fila->pop_front();
    return resposta;
  }

  // The requests of this test, with their GraphQL text.
  std::vector<TPedidoRecebido> Pedidos() const {
    std::vector<TPedidoRecebido> todos = servidor_->Pedidos();
    // For example, if 12 requests were on the server at SetUp and this test sent 2, only those
    // last 2 are returned.
    return {todos.begin() + static_cast<std::ptrdiff_t>(inicioPedidos_), todos.end()};
  }
  // Reads the GraphQL text from the "query" member of the JSON body. at() throws if the member is
  // absent.
  static std::string Consulta(const TPedidoRecebido& pedido) { return json::parse(pedido.Body).at("query"); }

  std::unique_ptr<TPBMFuncionalCard> Parceiro() {
    auto pbm = zyl::NewRecord<TPBMFuncionalCard>(nullptr);
    // Waits are recorded instead of slept, so the tests can assert how many pauses the client made
    // and how long each was.
    pbm->Esperar = [this](unsigned ms) { esperas_.push_back(ms); };
    // The card number holds a quote to check escaping in both the query and the confirmation. The
    // NSU is later sent as the authorisation identifier.
    pbm->Convenio().NumCartao = "CART\"AO";
    pbm->Convenio().NSU = "778899";
    return pbm;
  }

  // Builds a confirmation answer whose statusCode, statusMessage and receipt come from the
  // arguments. Its createdAt and authorizationID are fixed.
  static std::string Confirmacao(const std::string& status, const std::string& mensagem = "",
                                 const std::string& recibo = "") {
    json c = json::object();
    c["createdAt"] = "2026-12-14T11:00:00Z";
    c["authorizationID"] = "A-1";
    c["statusCode"] = status;
    c["statusMessage"] = mensagem;
    c["receipt"] = recibo;
    json dados = json::object();
    dados["data"] = json::object();
    dados["data"]["Sales_confirmPreAuthorizedSale"] = c;
    return dados.dump();
  }

  // Each test gets fresh queues: one valid token and one full transaction by default, and no
  // confirmations, so a confirmation request gets a 500 unless the test fills the queue.
  std::deque<TRespostaTeste> tokens_{R(200, kToken)};
  std::deque<TRespostaTeste> consultas_{R(200, kTransacao)};
  std::deque<TRespostaTeste> confirmacoes_;
  std::vector<unsigned> esperas_;
  size_t inicioPedidos_ = 0;
  std::unique_ptr<mardo::test::TGuardaConfiguracoes> guarda_;
  static inline std::unique_ptr<mardo::test::TServidorHttpsTeste> servidor_;
};

// ---- values in queries -----------------------------------------------------------------------------------

struct TCasoValor {
  const char* Text;
  std::string Valor;
  TTipoGraphQL Tipo;
  // For example, "plain text" expects the input loja to come back quoted as "loja".
  const char* Esperado;  // null: refused
};

class ValorGraphQLTest : public testing::TestWithParam<TCasoValor> {};

// Each case either expects the exact GraphQL literal or expects ZylException. Several refused
// cases carry text that would otherwise close the field or add members to the query.
TEST_P(ValorGraphQLTest, WritesTheValueOrRefusesIt) {
  const TCasoValor& caso = GetParam();
  if (caso.Esperado) {
    EXPECT_EQ(caso.Esperado, ValorGraphQL("campo", caso.Valor, caso.Tipo));
  } else {
    EXPECT_THROW(ValorGraphQL("campo", caso.Valor, caso.Tipo), zyl::ZylException);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ValorGraphQLTest,
    testing::Values(TCasoValor{"plain text", "loja", TTipoGraphQL::Texto, "\"loja\""},
                    TCasoValor{"quote and backslash escaped", "a\"b\\c", TTipoGraphQL::Texto, "\"a\\\"b\\\\c\""},
                    TCasoValor{"line break escaped", "a\nb", TTipoGraphQL::Texto, "\"a\\nb\""},
                    TCasoValor{"query closed by a quote stays text", "x\") { hack }",
                               TTipoGraphQL::Texto, "\"x\\\") { hack }\""},
                    TCasoValor{"decimal number", "15.25", TTipoGraphQL::Numero, "15.25"},
                    TCasoValor{"number with text refused", "1, x: 2", TTipoGraphQL::Numero, nullptr},
                    TCasoValor{"whole number loses leading zeros", "007", TTipoGraphQL::Inteiro, "7"},
                    TCasoValor{"empty whole number refused", "", TTipoGraphQL::Inteiro, nullptr},
                    TCasoValor{"council name", "CRM", TTipoGraphQL::Enum, "CRM"},
                    TCasoValor{"council with a brace refused", "CRM}", TTipoGraphQL::Enum, nullptr},
                    TCasoValor{"council null refused", "null", TTipoGraphQL::Enum, nullptr}),
    [](const testing::TestParamInfo<TCasoValor>& info) { return mardo::test::CaseName(info.index, info.param.Text); });

// ---- the client ----------------------------------------------------------------------------------------

TEST_F(FuncionalCardTest, StoreCodeIsTheCompanyOrTheTestStoreByParameter360) {
  // The punctuation of "12.345.678/0001-90" is dropped, leaving the fourteen digits.
  EXPECT_EQ("12345678000190", TWebserviceFuncionalCard().StoreCode);
  // Switching the environment parameter to "S" replaces the company's number with the fixed test
  // store code.
  Parametro(TParametroEnum::FuncionalCardAmbiente, "S");
  EXPECT_EQ("00000000000010", TWebserviceFuncionalCard().StoreCode);
}

TEST_F(FuncionalCardTest, TheTokenRequestEscapesTheLoginAndKeepsTheBearer) {
  TWebserviceFuncionalCard ws;
  ws.CriarToken();
  EXPECT_EQ("Bearer abc123", ws.Token);
  const auto pedidos = Pedidos();
  ASSERT_EQ(1u, pedidos.size());
  EXPECT_EQ("POST", pedidos[0].Method);
  EXPECT_EQ("/graphql", pedidos[0].Path);
  EXPECT_EQ("application/json", pedidos[0].Header("Content-Type"));
  // The token request is sent without an Authorization header, since no token exists yet.
  EXPECT_EQ("", pedidos[0].Header("Authorization"));
  // The login's quote appears as \" inside the GraphQL string, and the spacing of the mutation is
  // matched exactly.
  EXPECT_EQ("mutation{ createToken(         login: \"loja\\\"1\",      password: \"s3nh@\"){     token           }}",
            Consulta(pedidos[0]));
}

TEST_F(FuncionalCardTest, ATokenAnsweredWithErrorsRaisesItsMessageAndNoQueryFollows) {
  // The service's first error message becomes the exception text, after the fixed prefix.
  tokens_ = {R(200, R"({"errors":[{"message":"Usuário inválido"}],"data":null})")};
  auto pbm = Parceiro();
  try {
    pbm->ConsultarPreAutorizacao();
    FAIL() << "no error";
  } catch (const zyl::ZylException& e) {
    EXPECT_EQ(std::string("Erro ao processar resposta PBM: Usuário inválido"), e.what());
  }
  // Only the token request reached the server. The failed token stopped the transaction query from
  // being sent.
  EXPECT_EQ(1u, Pedidos().size());
}

TEST_F(FuncionalCardTest, TheQueryCarriesStoreCardAuthorisationAndUtcTimeWithTheToken) {
  // The fixed clock makes the createdAt value predictable.
  zyl::TClockOverride relogio(std::make_shared<zyl::TFixedClock>(zyl::EncodeDateTime(2026, 7, 3, 9, 41, 15)));
  auto pbm = Parceiro();
  pbm->ConsultarPreAutorizacao();
  const auto pedidos = Pedidos();
  ASSERT_EQ(2u, pedidos.size());
  EXPECT_EQ("Bearer abc123", pedidos[1].Header("Authorization"));
  const std::string consulta = Consulta(pedidos[1]);
  const zyl::TDateTime local = zyl::EncodeDateTime(2026, 7, 3, 9, 41, 15);
  // The bias is in minutes, and dividing by 1440 turns it into a fraction of a day. For example, a
  // bias of 180 adds 0.125 days, so 09:41:15 local becomes 12:41:15 UTC.
  const zyl::TDateTime utc = local + zyl::LocalTimeZoneBias(local) / 1440.0;
  // Seconds are replaced with ":00", so 12:41:15 is expected as 12:41:00Z.
  const std::string criado = zyl::FormatDateTime("yyyy-mm-dd", utc) + "T" + zyl::FormatDateTime("hh:nn", utc) + ":00Z";
  EXPECT_NE(std::string::npos,
            consulta.find("Sales_transaction(storeCode: \"12345678000190\",  customerCode: \"CART\\\"AO\","
                          "                authorizationID: 778899,                 createdAt: \"" +
                          criado + "\") {"))
      << consulta;
  // The query path paused four times, 1000 ms each.
  EXPECT_EQ(std::vector<unsigned>(4, 1000), esperas_);
}

TEST_F(FuncionalCardTest, TheAnswerFillsTheLinesTotalsAndCatalogueProducts) {
  // Only the first EAN is in the catalogue, so the two lines test both the found and the missing
  // product.
  Exec("INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, CodBarras) VALUES (31, 31, 'DIPIRONA 500', "
       "'7891000000017')");
  auto pbm = Parceiro();
  pbm->ConsultarPreAutorizacao();
  EXPECT_EQ("778899", pbm->Autorizacao);
  EXPECT_DOUBLE_EQ(zyl::EncodeDateTime(2026, 12, 14, 10, 20, 30).Value(), pbm->EfeDataHora.Value());
  // The answer carries no status of its own here, yet a successful query leaves Status as "00".
  EXPECT_EQ("00", pbm->Status);
  EXPECT_DOUBLE_EQ(12, pbm->TotalClienteVista);
  EXPECT_DOUBLE_EQ(23, pbm->TotalSubsidio);
  ASSERT_EQ(2, pbm->Itens.Count());
  const TItemPBM& a = pbm->Itens.Items(0);
  EXPECT_EQ("7891000000017", a.EAN);
  EXPECT_DOUBLE_EQ(20, a.PMC);
  // The gross price is taken from maxConsumerPrice. The discount is 20 - 15 = 5, and 5 / 20 gives
  // 25 percent.
  EXPECT_DOUBLE_EQ(20, a.PrecoBruto);
  EXPECT_DOUBLE_EQ(15, a.PrecoLiquido);
  EXPECT_DOUBLE_EQ(5, a.ValorDesconto.ToDouble());
  EXPECT_DOUBLE_EQ(25, a.PercDesconto);
  EXPECT_EQ("41", a.TipoSubsidio);
  EXPECT_DOUBLE_EQ(zyl::EncodeDate(2026, 12, 1).Value(), a.DataReceita.Value());
  // Both the approved and sold quantities come from the prescription's quantity, 2.
  EXPECT_EQ(2, a.QtdeAprovada);
  EXPECT_EQ(2, a.QtdeVendida);
  EXPECT_EQ("CRM", a.IndTipoConselho);
  EXPECT_EQ("12345", a.CodConselho);
  EXPECT_EQ("SP", a.UFConselho);
  EXPECT_EQ(31, a.IdProduto);
  EXPECT_EQ("DIPIRONA 500", a.Descricao);
  // Equal shares of the totals.
  EXPECT_DOUBLE_EQ(11.5, a.Subsidio);
  EXPECT_DOUBLE_EQ(6, a.PrecoClienteVista);
  const TItemPBM& b = pbm->Itens.Items(1);
  EXPECT_EQ("7890000000999", b.EAN);
  // This EAN has no catalogue row, so the line has id 0 and the not-registered description. Its
  // member name is "EAN" in capitals, which the client still reads.
  EXPECT_EQ(0, b.IdProduto);
  EXPECT_EQ(kProdutoNaoCadastrado, b.Descricao);
  EXPECT_EQ(0, b.ValorDesconto.ToDouble());  // no gross price, no discount
  // registerNumber arrives as a JSON string here and as a number in the first line, and both are
  // read as text.
  EXPECT_EQ("77", b.CodConselho);
  EXPECT_EQ("RJ", b.UFConselho);
}

TEST_F(FuncionalCardTest, AnEmptyProductListChangesNothing) {
  // The answer has an authorisation and a cash total but no products. The test checks that none of
  // it is applied.
  consultas_ = {R(200, R"({"data":{"Sales_transaction":{"authorizationID":"1","moneyPaidValue":9,"products":[]}}})")};
  auto pbm = Parceiro();
  pbm->Autorizacao = "ANTES";
  pbm->TotalClienteVista = 3;
  pbm->Itens.Adicionar().EAN = "X";
  pbm->ConsultarPreAutorizacao();
  EXPECT_EQ("ANTES", pbm->Autorizacao);
  EXPECT_DOUBLE_EQ(3, pbm->TotalClienteVista);
  ASSERT_EQ(1, pbm->Itens.Count());
  EXPECT_EQ("X", pbm->Itens.Items(0).EAN);
}

struct TCasoFalha {
  const char* Text;
  TRespostaTeste Resposta;
  const char* Trecho;  // part of the message
};

// Reuses the whole fixture, so each failure case runs against the same fake server with its
// queues.
class FuncionalCardFalhaTest : public FuncionalCardTest, public testing::WithParamInterface<TCasoFalha> {};

TEST_P(FuncionalCardFalhaTest, AFailedQueryRaisesWithItsOwnMessage) {
  // The single answer repeats, so every query attempt in the case gets it.
  consultas_ = {GetParam().Resposta};
  auto pbm = Parceiro();
  try {
    pbm->ConsultarPreAutorizacao();
    FAIL() << "no error";
  } catch (const zyl::ZylException& e) {
    const std::string mensagem = e.what();
    // Every failure message must start with the fixed prefix, and the case's fragment must appear
    // somewhere after it.
    EXPECT_EQ(0u, mensagem.find("Erro ao processar resposta PBM: ")) << mensagem;
    EXPECT_NE(std::string::npos, mensagem.find(GetParam().Trecho)) << mensagem;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FuncionalCardFalhaTest,
    testing::Values(TCasoFalha{"answer without data", R(200, R"({"other":1})"), "data"},
                    TCasoFalha{"answer without the transaction", R(200, R"({"data":{}})"), "Sales_transaction"},
                    TCasoFalha{"answer that is no json", R(200, "<html>"), "parse"},
                    TCasoFalha{"server error status", R(503, "{}"), "status HTTP 503"},
                    TCasoFalha{"connection dropped", R(200, "", true), "Falha de comunicação"}),
    [](const testing::TestParamInfo<TCasoFalha>& info) { return mardo::test::CaseName(info.index, info.param.Text); });

TEST_F(FuncionalCardTest, AnExpiredTokenIsRenewedOnceThenTheQueryIsSentAgain) {
  // The request order is token, query refused with 401, new token, query again. The second token
  // "novo" is what the retried query must carry.
  tokens_ = {R(200, kToken), R(200, R"({"data":{"createToken":{"token":"novo"}}})")};
  consultas_ = {R(401, ""), R(200, kTransacao)};
  auto pbm = Parceiro();
  pbm->ConsultarPreAutorizacao();
  const auto pedidos = Pedidos();
  ASSERT_EQ(4u, pedidos.size());
  EXPECT_EQ("Bearer abc123", pedidos[1].Header("Authorization"));
  EXPECT_EQ("Bearer novo", pedidos[3].Header("Authorization"));
  EXPECT_EQ(2, pbm->Itens.Count());

  // A second refusal is not renewed again.
  consultas_ = {R(401, "")};
  EXPECT_THROW(pbm->ConsultarPreAutorizacao(), zyl::ZylException);
  EXPECT_EQ(4u + 3u, Pedidos().size());
}

// ---- the confirmation ------------------------------------------------------------------------------------

TEST_F(FuncionalCardTest, TheConfirmationListsTheAuthorisedLines) {
  auto pbm = Parceiro();
  TItemPBM& linha = pbm->Itens.Adicionar();
  linha.EAN = "7891000000017";
  linha.PrecoLiquido = 15.5;
  linha.PMC = 20;
  linha.QtdeVendida = 2;
  linha.DataReceita = zyl::EncodeDate(2026, 12, 1);
  linha.IndTipoConselho = "CRM";
  // Leading zeros are dropped because registerNumber is written as a whole number, 12345.
  linha.CodConselho = "0012345";
  linha.UFConselho = "SP";
  pbm->MontarConfirmacao();
  // Confirmacao() returns JSON whose "query" member holds the GraphQL mutation.
  const std::string consulta = json::parse(pbm->Confirmacao()).at("query");
  EXPECT_EQ(0u, consulta.find("mutation{                       Sales_confirmPreAuthorizedSale(  storeCode: "
                              "\"12345678000190\",                customerCode: \"CART\\\"AO\",             "
                              "authorizationID: \"778899\",          products: [\n{"))
      << consulta;
  EXPECT_NE(std::string::npos,
            consulta.find("ean: \"7891000000017\",               unitPrice: 15.5,           maxConsumerPrice: 20,    "
                          "quantity: 2,            medicalPrescription: {    date: \"2026-12-01\",              "
                          "quantity: 2,             prescriber: {             council: CRM,             "
                          "registerNumber: 12345,      stateAbbr: \"SP\""))
      << consulta;
  // Each product ends with a comma and a line break before the closing bracket of the products
  // list.
  EXPECT_NE(std::string::npos, consulta.find("},                       \n]) {"));
  EXPECT_EQ('}', consulta.back());  // trimmed

  // A council name that could close the GraphQL object is refused when the confirmation is
  // rebuilt.
  linha.IndTipoConselho = "CRM) { x";
  EXPECT_THROW(pbm->MontarConfirmacao(), zyl::ZylException);
}

TEST_F(FuncionalCardTest, StatusZeroUpdatesTheTransactionAndKeepsTheReceiptAsOneEntry) {
  // Two rows share IdTransacao 5 and differ only by Empresa, to show that the update touches one
  // company's row.
  Exec("INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro) VALUES (1, 5, 40, 3)");
  Exec("INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro) VALUES (2, 5, 40, 3)");
  // The '@' separators in the receipt are turned into CRLF, and the whole receipt is kept as one
  // entry.
  confirmacoes_ = {R(200, Confirmacao("0", "", "LINHA 1@LINHA 2@LINHA 3"))};
  auto pbm = Parceiro();
  pbm->IdTransacao = 5;
  pbm->EfeNSU = "N1";
  pbm->EfetivarVenda();
  EXPECT_EQ("0", pbm->EfeStatus);
  EXPECT_TRUE(pbm->Efetivada());
  EXPECT_EQ("A-1", pbm->EfeAutorizacao);
  ASSERT_EQ(1u, pbm->Comprovante.size());
  EXPECT_EQ("LINHA 1\r\nLINHA 2\r\nLINHA 3", pbm->Comprovante[0]);
  EXPECT_EQ("0", Scalar("SELECT Efe_Status FROM TPBMTransacao WHERE Empresa = 1 AND IdTransacao = 5").AsString());
  EXPECT_EQ("A-1", Scalar("SELECT Efe_Autorizacao FROM TPBMTransacao WHERE Empresa = 1").AsString());
  EXPECT_EQ("N1", Scalar("SELECT Efe_NSU FROM TPBMTransacao WHERE Empresa = 1").AsString());
  EXPECT_EQ("LINHA 1\r\nLINHA 2\r\nLINHA 3",
            Scalar("SELECT Comprovante FROM TPBMTransacao WHERE Empresa = 1").AsString());
  // The other company's row keeps a null status.
  EXPECT_TRUE(Scalar("SELECT Efe_Status FROM TPBMTransacao WHERE Empresa = 2").IsNull());
  // The confirmation path paused five times, 1000 ms each.
  EXPECT_EQ(std::vector<unsigned>(5, 1000), esperas_);
  // The confirmation went with the token.
  EXPECT_EQ("Bearer abc123", Pedidos().back().Header("Authorization"));
}

TEST_F(FuncionalCardTest, AnyStatusOtherThanZeroRaisesTheServicesMessageAndWritesNothing) {
  Exec("INSERT INTO TPBMTransacao (Empresa, IdTransacao, IdPedido, IdParceiro) VALUES (1, 5, 40, 3)");
  // Non-zero statuses are tried, each with a fresh partner so no state carries over.
  for (const char* status : {"1", "2", "9"}) {
    confirmacoes_ = {R(200, Confirmacao(status, "Cartão bloqueado"))};
    auto pbm = Parceiro();
    pbm->IdTransacao = 5;
    try {
      pbm->EfetivarVenda();
      FAIL() << status;
    } catch (const zyl::ZylException& e) {
      // Here the message comes from statusMessage, with a prefix different from the query errors.
      EXPECT_EQ(std::string("Erro ao processar resposta PBM. Erro: Cartão bloqueado"), e.what()) << status;
    }
    // The status is still recorded on the object even though the call raised an exception.
    EXPECT_EQ(status, pbm->EfeStatus);
    EXPECT_TRUE(pbm->Comprovante.empty());
  }
  // None of the failed statuses wrote to the transaction row.
  EXPECT_TRUE(Scalar("SELECT Efe_Status FROM TPBMTransacao WHERE Empresa = 1").IsNull());
}

// ---- registration ----------------------------------------------------------------------------------------

TEST_F(FuncionalCardTest, AfterTheRegistrationPartnerThreeIsFuncionalCard) {
  // The partner registry is cleared before and after the test, so the registration it performs
  // does not affect other tests.
  LimparParceirosPBM();
  RegistrarServicosSaida();
  auto autorizador = zyl::NewRecord<TAutorizadorPBM>();
  autorizador->DefinirParceiro(kParceiroFuncionalCard);
  // A null result from the cast would mean the registered partner 3 is some other type.
  auto* parceiro = dynamic_cast<TPBMFuncionalCard*>(&autorizador->PBM());
  ASSERT_NE(nullptr, parceiro);
  EXPECT_EQ(kParceiroFuncionalCard, parceiro->Parceiro);
  EXPECT_TRUE(parceiro->TestarConexao());
  LimparParceirosPBM();
}

}  // namespace
}  // namespace vexa
