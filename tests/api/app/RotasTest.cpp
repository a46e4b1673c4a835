// The handlers of the route table, called through the router as the application calls them.

#include "api/app/Rotas.h"

#include "api/app/EmissaoNFCeStatus.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/web/HTTPApplication.h"
#include "foundation/data/Query.h"
#include "foundation/log/LogManager.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/CapturaLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

namespace {

using mardo::test::AttendantRow;
using mardo::test::BasicHeader;
using mardo::test::Quoted;
using mardo::test::StoredPassword;
using mardo::test::TFakeRequest;

// One captured reply from `Call`; `Headers` holds only the response's extra headers, such as the
// `WWW-Authenticate` challenge, not the content type.
struct TAnswer {
  int Status = 0;
  std::string ContentType;
  std::string Body;
  std::vector<std::string> Headers;
};

// Every test goes through the same static router and application, so session state and the
// application's stopping flag carry from one test to the next.
class RotasTest : public mardo::test::AppDatabaseTest {
public:
  // Runs once for the whole suite: the database is seeded first, then the session is created and
  // the route table is registered into `router_` and `app_`.
  static void SetUpTestSuite() {
    SetUpDatabase(Rows());
    mardo::EnsureSession(1, "");  // as start-up builds it, on the main thread
    mardo::RegistrarRotas(router_, app_);
  }

  // Seed data: MARIA as attendant 1 of company 1 (with commission 10, as the login test expects),
  // JOAO as attendant 2, a second MARIA under company 123 for the configured-company test, and
  // `D''AVILA`, whose doubled quote is SQL escaping for `D'AVILA`. The logo path points at no
  // file, and orders 50/51 with movements 500/501 back the order-status cases.
  static std::string Rows() {
    return AttendantRow(1, 1, "MARIA", Quoted(StoredPassword("1234")), "S", "S", "10") +
           AttendantRow(1, 2, "JOAO", Quoted(StoredPassword("garcom"))) +
           AttendantRow(123, 1, "MARIA", Quoted(StoredPassword("1234"))) +
           AttendantRow(1, 3, "D''AVILA", Quoted(StoredPassword("x"))) +
           "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (20, "
           "'MARDOMOBILELOGOCLIENTE', '/nao/existe/logo.png', 1);\n" +
           "INSERT INTO TGerUsuario (IdUsuario, Nome, Usuario) VALUES (1, 'ADMIN', 'ADMIN');\n" +
           "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia, CpfCnpj, Endereco, Numero, Bairro, IdCidade, "
           "CEP, Telefone) VALUES (1, 'Cantina Bella Ltda', 'Cantina Bella', '12.345.678/0001-95', 'Rua das Flores', "
           "'100', 'Centro', 1, '01001-000', '(11) 3333-4444');\n"
           "INSERT INTO TGerCidade (IdCidade, Nome, CEP, CodigoIBGE, UF) VALUES (1, 'São Paulo', '01000-000', "
           "3550308, 'SP');\n"
           "INSERT INTO TVdaPedido (Empresa, IdPedido, Status) VALUES (1, 50, 2);\n"
           "INSERT INTO TVdaPedido (Empresa, IdPedido, Status) VALUES (1, 51, 2);\n"
           "INSERT INTO TVdaPedido (Empresa, IdPedido, Status) VALUES (2, 50, 2);\n"
           "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, IdPedido) VALUES (1, 500, 50);\n"
           "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, IdPedido) VALUES (1, 501, 51);\n";
  }

protected:
  // A fresh log capture and an empty lock table for each test, so `Logged` and `Locks` see only
  // what this test caused.
  void SetUp() override {
    log_.emplace("routes-test-capture");
    Main().ExecuteDirect("DELETE FROM TGerBloqueio");
  }
  void TearDown() override { log_.reset(); }

  // Dispatches the way the server does: the router picks a handler for the fake request, and that
  // handler is run at once against the fake response.
  static TAnswer Call(const std::string& path, std::vector<std::string> headers = {}, const std::string& body = {},
                      const std::string& remoteIp = "127.0.0.1") {
    // Used only when the router finds no handler at all. Unknown paths still answer 200 "Rota
    // desconhecida", because the route table has its own fallback, so a 404 here means the route
    // table handed back nothing.
    static const mardo::THandler notFound = [](mardo::TRequest&, mardo::TResponse& response) {
      response.SetStatus(404);
    };
    TFakeRequest fake(path, std::move(headers), body, remoteIp);
    router_.FindHandler(*fake.Request, notFound)(*fake.Request, *fake.Response);
    TAnswer answer;
    answer.Status = fake.Response->Status();
    answer.ContentType = fake.Response->ContentType();
    answer.Body = fake.Body();
    answer.Headers = fake.ResponseInfo.ExtraHeaders;
    return answer;
  }
  // Authorization lines carrying the passwords seeded in `Rows` (1234 and garcom).
  static std::string Maria() { return "Authorization: " + BasicHeader("MARIA", "1234"); }
  static std::string Joao() { return "Authorization: " + BasicHeader("JOAO", "garcom"); }

  // Each lock becomes "Tabela Chave IdUsuario Estacao", sorted by key as a string. For example,
  // 01C5 sorts before 01C7, which sorts before 01M6, and the tests compare whole vectors in that
  // order.
  static std::vector<std::string> Locks() {
    std::vector<std::string> rows;
    zyl::IQueryPtr query = zyl::OpenQuery("SELECT Tabela, Chave, IdUsuario, Estacao FROM TGerBloqueio ORDER BY Chave");
    for (; !query->Eof(); query->Next()) {
      rows.push_back(query->FieldByName("Tabela").AsString() + " " + query->FieldByName("Chave").AsString() + " " +
                     query->FieldByName("IdUsuario").AsString() + " " + query->FieldByName("Estacao").AsString());
    }
    return rows;
  }
  // Inserts a lock as user 1 from the given station, as if another request had taken it; the
  // values are bound as parameters.
  static void Lock(const std::string& key, const std::string& station) {
    Main().ExecuteDirect("INSERT INTO TGerBloqueio (Tabela, Chave, IdUsuario, Estacao) VALUES (?, ?, 1, ?)",
                         {std::string("TMRDMOVIMENTACAO"), key, station});
  }
  // Installs a configuration read from a temporary INI file. Tests call it with an empty string
  // right after the request, so a setting lasts for one call only and the reset does not hang on
  // any expectation.
  static void UseConfig(const std::string& ini) {
    const std::string path = mardo::test::TempDir() + "/routes.ini";
    std::ofstream(path, std::ios::binary) << ini;
    mardo::SetConfig(std::make_unique<mardo::TMardoConfig>(path));
  }
  // Matches a whole captured log line exactly; a partial line does not count.
  bool Logged(const std::string& line) const {
    for (const std::string& logged : log_->Mensagens()) {
      if (logged == line) return true;
    }
    return false;
  }

  // `app_` is declared after `router_` and is built on it. Inline static members of one class in
  // one translation unit initialise in declaration order, so `router_` exists first.
  static inline mardo::THTTPRouter router_;
  static inline mardo::THTTPApplication app_{router_};
  // Kept in an `optional` so the capture is created in `SetUp` and destroyed in `TearDown`, once
  // per test.
  std::optional<mardo::test::TCapturaLog> log_;
};

// Only the password is wrong, so each route has to refuse on the credentials themselves. The reply
// is an empty body plus the Basic challenge as the last extra header.
TEST_F(RotasTest, EveryRouteButStopAndTheFallbackWantsCredentials) {
  for (const char* path :
       {"/login", "/mesas/bloqueadas/5", "/cartoes/bloqueados/3", "/pedidos/bloqueia", "/pedidos/libera",
        "/pedidos/atualizadesconto", "/pedidos/atualizastatuspedido", "/pedidos/cancelar", "/pedidos/pagar",
        "/pedidos/emitir-nfce", "/pedidos/7/nfce", "/pedidos", "/configuracoes", "/empresa"}) {
    SCOPED_TRACE(path);
    const TAnswer answer = Call(path, {"Authorization: " + BasicHeader("MARIA", "errada")}, "{}");
    EXPECT_EQ(answer.Status, 401);
    EXPECT_EQ(answer.Body, "\r\n");
    EXPECT_EQ(answer.Headers.back(), "WWW-Authenticate: Basic realm=Authorization Required");
  }
}

// A bare "/mesas" or "/cartoes", with no following segment, matches no route and lands in the
// fallback, which logs the path.
TEST_F(RotasTest, PathsOfNoRouteReachTheFallback) {
  for (const char* path : {"/xyz", "/mesas", "/grupos", "/cartoes"}) {
    SCOPED_TRACE(path);
    const TAnswer answer = Call(path, {Maria()});
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.ContentType, "text/plain");
    EXPECT_EQ(answer.Body, "Rota desconhecida\r\n");
    EXPECT_TRUE(Logged(std::string("Rota desconhecida: ") + path));
  }
}

// The tab in the terminal name comes out as a space, and the blank Android id, like the headers
// that are not sent, is logged as "-".
TEST_F(RotasTest, LoginAnswersTheAttendantAndLogsTheDevice) {
  const TAnswer answer = Call("/login", {Maria(), "Device-Terminal-Name: Caixa\t1", "Device-Model: SM-T295",
                                         "Device-Sdk: 30", "Device-Android-Id:  "});
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.ContentType, "application/json");
  EXPECT_EQ(answer.Body,
            "{\"versao_api\":2,\"usuario\":{\"id_atendente\":1,\"nome\":\"MARIA\",\"percentual_comissao\":10}}\r\n");
  EXPECT_TRUE(
      Logged("LoginDevice usuario=MARIA terminal=Caixa 1 serial=- modelo=SM-T295 fabricante=- android=- "
             "sdk=30 android_id=-"));
  ASSERT_TRUE(mardo::SessaoAtivaMardoAPI());
  EXPECT_EQ(mardo::SessaoAtivaMardoAPI()->NomeTerminal(), "Caixa 1");

  // Another attendant's login keeps the session's user (user 1) and brings only its device's name.
  EXPECT_EQ(Call("/login", {Joao(), "Device-Model: A10", "Device-Serial: 77"}).Status, 200);
  // The session stays user 1's even though JOAO (attendant 2) logged in.
  EXPECT_EQ(mardo::SessaoAtivaMardoAPI()->IdUsuario(), 1);
  // With no terminal-name header, the name is built from model and serial: "A10" + "-" + "77".
  EXPECT_EQ(mardo::SessaoAtivaMardoAPI()->NomeTerminal(), "A10-77");
}

// A key is the company (1 gives "01"), the kind (M for table, C for card) and the number. A
// release deletes only a key held by the caller's station, so JOAO's 01C7 survives MARIA's
// release.
TEST_F(RotasTest, ReleaseRoutesDeleteOnlyTheStationsKey) {
  Lock("01M5", "MOBILE:MARIA");
  Lock("01M6", "MOBILE:MARIA");
  Lock("01C5", "MOBILE:MARIA");
  Lock("01C7", "MOBILE:JOAO");
  EXPECT_EQ(Call("/mesas/bloqueadas/5", {Maria()}).Body, "ok\r\n");
  EXPECT_EQ(Call("/cartoes/bloqueados/7", {Maria()}).Body, "ok\r\n");  // JOAO's: stays
  EXPECT_EQ(Locks(),
            (std::vector<std::string>{"TMRDMOVIMENTACAO 01C5 1 MOBILE:MARIA", "TMRDMOVIMENTACAO 01C7 1 MOBILE:JOAO",
                                      "TMRDMOVIMENTACAO 01M6 1 MOBILE:MARIA"}));
  EXPECT_TRUE(Logged("LiberaMesa: numero=5 chave=01M5 estacao=MOBILE:MARIA"));

  // Without a number, the release drops every lock of MARIA's station, here 01C5 and 01M6.
  EXPECT_EQ(Call("/pedidos/libera", {Maria()}).Body, "ok\r\n");
  EXPECT_EQ(Locks(), (std::vector<std::string>{"TMRDMOVIMENTACAO 01C7 1 MOBILE:JOAO"}));
}

// A number whose key no lock column holds is one no lock names: released as any unknown number, "ok".
TEST_F(RotasTest, ReleaseOfANumberLongerThanAnyKeyAnswersAsAnUnknownNumber) {
  const std::string noLimite(37, '9');  // "01M" + 37 digits: the column's 40 characters
  Lock("01M" + noLimite, "MOBILE:MARIA");
  Lock("01C5", "MOBILE:MARIA");
  // The 10,000-digit numbers produce keys wider than the column can hold, so nothing is deleted.
  // The 37-digit number fills the column exactly, so its lock is removed; only 01C5 is left.
  for (const std::string& path : {"/mesas/bloqueadas/" + std::string(10000, '7'),
                                  "/cartoes/bloqueados/" + std::string(10000, '7'), "/mesas/bloqueadas/" + noLimite}) {
    // Traces only the start of the path, keeping 10,000-character paths out of the failure output.
    SCOPED_TRACE(path.substr(0, 30));
    const TAnswer answer = Call(path, {Maria()});
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, "ok\r\n");
  }
  EXPECT_EQ(Locks(), (std::vector<std::string>{"TMRDMOVIMENTACAO 01C5 1 MOBILE:MARIA"}));
}

TEST_F(RotasTest, LockOrderTakesTheKeyOnce) {
  EXPECT_EQ(Call("/pedidos/bloqueia", {Maria()}, R"({"tipo":"M","numero":12})").Body, "ok\r\n");
  EXPECT_EQ(Locks(), (std::vector<std::string>{"TMRDMOVIMENTACAO 01M12 1 MOBILE:MARIA"}));
  for (const std::string& who : {Maria(), Joao()}) {  // the station's own lock as well
    // The field names are matched whatever their case, and "12" as a string counts as the number
    // 12. The request therefore reaches the taken key and gets 423 rather than 400.
    const TAnswer taken = Call("/pedidos/bloqueia", {who}, R"({"numero":"12","TIPO":"M"})");
    EXPECT_EQ(taken.Status, 423);
    EXPECT_EQ(taken.Body, "Pedido em uso\r\n");
  }
  // Kind C gives key 01C12, which is distinct from 01M12 and so is free.
  EXPECT_EQ(Call("/pedidos/bloqueia", {Joao()}, R"({"tipo":"C","numero":12})").Body, "ok\r\n");
  EXPECT_EQ(Locks().size(), 2u);  // the station's other locks stay
}

// Kinds B, F, P and G are accepted, besides M and C. A lowercase kind, two letters, an empty or
// missing kind, a non-object body and an empty body all answer 400.
TEST_F(RotasTest, LockOrderRefusesKindsTheDesktopProgramsDoNotKnow) {
  struct {
    const char* body;
    int status;
  } const cases[] = {
      {R"({"tipo":"B","numero":3})", 200},
      {R"({"tipo":"F","numero":4})", 200},
      {R"({"tipo":"P","numero":5})", 200},
      {R"({"tipo":"G","numero":6})", 200},
      {R"({"tipo":"m","numero":7})", 400},
      {R"({"tipo":"MM","numero":8})", 400},
      {R"({"tipo":"","numero":9})", 400},
      {R"({"numero":10})", 400},
      {R"({"tipo":"' OR 1=1 --"})", 400},
      {"[1]", 400},
      {"", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const TAnswer answer = Call("/pedidos/bloqueia", {Maria()}, c.body);
    EXPECT_EQ(answer.Status, c.status);
    EXPECT_EQ(answer.Body, c.status == 200 ? "ok\r\n" : "Payload inválido\r\n");
  }
  // Exactly the four accepted kinds left a lock.
  EXPECT_EQ(Locks().size(), 4u);
}

// The quote in the user name reaches the station as plain text, both when the lock is written and
// when the release matches it.
TEST_F(RotasTest, QuotesInTheStationAreData) {
  const std::string davila = "Authorization: " + BasicHeader("D'AVILA", "x");
  EXPECT_EQ(Call("/pedidos/bloqueia", {davila}, R"({"tipo":"C","numero":8})").Body, "ok\r\n");
  EXPECT_EQ(Locks(), (std::vector<std::string>{"TMRDMOVIMENTACAO 01C8 1 MOBILE:D'AVILA"}));
  EXPECT_EQ(Call("/pedidos/libera", {davila}).Body, "ok\r\n");
  EXPECT_TRUE(Locks().empty());
}

// The terminal name is taken from the headers even though the body then fails to parse and the
// route answers 400.
TEST_F(RotasTest, JsonRoutesUpdateTheSessionBeforeReadingTheBody) {
  const TAnswer answer = Call("/pedidos/bloqueia", {Maria(), "Device-Terminal-Name: Tablet 9"}, "nao e json");
  EXPECT_EQ(answer.Status, 400);
  EXPECT_EQ(mardo::SessaoAtivaMardoAPI()->NomeTerminal(), "Tablet 9");
}

// Because the logo file does not exist, `logo_cliente` comes out as an empty string and the
// request does not fail.
TEST_F(RotasTest, ConfigurationWithDefaultsAndAMissingLogo) {
  const TAnswer answer = Call("/configuracoes", {Maria()});
  EXPECT_EQ(answer.ContentType, "application/json");
  EXPECT_EQ(answer.Body,
            "{\"permitefaturamento\":true,\"permitefaturaremdinheiro\":false,\"permitefaturaroutros\":false,"
            "\"permitedesconto\":false,\"emitenfceapospagamento\":false,\"logo_cliente\":\"\"}\r\n");
}

// " n ", with spaces around a lowercase n, turns locking off. Even the unknown kind X then answers
// "ok", and no row is written.
TEST_F(RotasTest, WithLockingOffOrdersAreNotLocked) {
  UseConfig("[params]\nbloqueiaPedido= n \n");
  const TAnswer answer = Call("/pedidos/bloqueia", {Maria()}, R"({"tipo":"X","numero":1})");
  UseConfig({});
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.Body, "ok\r\n");
  EXPECT_TRUE(Locks().empty());
}

// With `idEmpresa=123` the key becomes "123M4" rather than "01M4", and MARIA authenticates as
// company 123's attendant.
TEST_F(RotasTest, LockKeysStartWithTheConfiguredCompany) {
  Lock("01M4", "MOBILE:MARIA");
  Lock("123M4", "MOBILE:MARIA");
  UseConfig("[params]\nidEmpresa=123\n");
  const TAnswer answer = Call("/mesas/bloqueadas/4", {Maria()});  // MARIA of company 123
  UseConfig({});
  EXPECT_EQ(answer.Body, "ok\r\n");
  EXPECT_EQ(Locks(), (std::vector<std::string>{"TMRDMOVIMENTACAO 01M4 1 MOBILE:MARIA"}));
}

// A status is set only when the movement belongs to the order. Movement 500 is order 50's, so
// pairing it with 51 is 404, and 4294967796 (500 + 2^32) must not wrap round to 500. The one good
// case also sends the movement as a string.
TEST_F(RotasTest, UpdateOrderStatusRegistersOnlyTheBackOfficeSaleOfTheOrder) {
  struct {
    const char* body;
    int status;
    const char* answer;
  } const cases[] = {
      {"x", 400, "Payload inválido"},
      {R"({"empresa":2,"idpedidomardo":500,"idpedidovexa":50})", 400, "Empresa inválida"},
      {R"({"idpedidomardo":500,"idpedidovexa":51})", 404, "Pedido nao encontrado"},  // another order's sale
      {R"({"idpedidomardo":999,"idpedidovexa":50})", 404, "Pedido nao encontrado"},  // no such order
      {R"({"idpedidovexa":50})", 404, "Pedido nao encontrado"},
      {R"({"idpedidomardo":4294967796,"idpedidovexa":50})", 404, "Pedido nao encontrado"},  // 500 + 2^32
      {R"({"empresa":1,"idpedidomardo":"500","idpedidovexa":50})", 200, R"({"status":100,"id_pedido_mardo":500})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const TAnswer answer = Call("/pedidos/atualizastatuspedido", {Maria()}, c.body);
    EXPECT_EQ(answer.Status, c.status);
    EXPECT_EQ(answer.Body, std::string(c.answer) + "\r\n");
  }
  // Afterwards only company 1's order 50 has moved from status 2 to 3.
  EXPECT_EQ(zyl::QueryScalar("SELECT LIST(Empresa || ':' || IdPedido || '=' || Status, ' ') FROM "
                             "(SELECT * FROM TVdaPedido ORDER BY Empresa, IdPedido)")
                .AsString(),
            "1:50=3 1:51=2 2:50=2");
}

// The registered letters map to these answers: A gives "autorizada" with the note's fields, P
// gives "emitindo", and both R and E give "rejeitada" with the message, which may be empty. A
// non-numeric id or an unregistered one gives "nao_encontrada".
TEST_F(RotasTest, NfceStatusAnswersFromTheStatusList) {
  mardo::TResultadoNFCe autorizada;
  autorizada.Autorizada = true;
  autorizada.Numero = 123;
  autorizada.Serie = 2;
  autorizada.Chave = "3524";
  autorizada.QrCode = "https://q/?p=1";
  autorizada.Xml = "<nfeProc/>";
  mardo::Registrar(9001, 'A', autorizada);
  mardo::Registrar(9002, 'P', {});
  mardo::TResultadoNFCe rejeitada;
  rejeitada.Mensagem = "cStat 204: Duplicidade";
  mardo::Registrar(9003, 'R', rejeitada);
  mardo::Registrar(9004, 'E', {});
  struct {
    const char* path;
    const char* body;
  } const cases[] = {
      {"/pedidos/abc/nfce", R"({"nfce_situacao":"nao_encontrada"})"},
      {"/pedidos/9000/nfce", R"({"nfce_situacao":"nao_encontrada"})"},
      {"/pedidos/9001/nfce",
       R"({"nfce_situacao":"autorizada","nfce_autorizada":true,"nfce_numero":123,"nfce_serie":2,"nfce_chave":"3524",)"
       R"("nfce_qrcode":"https:\/\/q\/?p=1","nfce_xml":"<nfeProc\/>"})"},
      {"/pedidos/9002/nfce", R"({"nfce_situacao":"emitindo"})"},
      {"/pedidos/9003/nfce", R"({"nfce_situacao":"rejeitada","nfce_erro":"cStat 204: Duplicidade"})"},
      {"/pedidos/9004/nfce", R"({"nfce_situacao":"rejeitada","nfce_erro":""})"},
  };
  // The expected bodies show that slashes in strings are escaped as "\/".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const TAnswer answer = Call(c.path, {Maria()});
    EXPECT_EQ(answer.ContentType, "application/json");
    EXPECT_EQ(answer.Body, std::string(c.body) + "\r\n");
  }
}

// The stop route needs no credentials, only a loopback address; a request from elsewhere gets 403
// and leaves the application running.
TEST_F(RotasTest, StopOnlyFromThisMachine) {
  const TAnswer refused = Call("/stop", {}, {}, "10.1.2.3");
  EXPECT_EQ(refused.Status, 403);
  EXPECT_EQ(refused.Body, "Acesso negado\r\n");
  EXPECT_FALSE(app_.Stopping());

  // "/stopped/anything" is still taken as the stop route, so the route matches on the "/stop"
  // prefix.
  const TAnswer accepted = Call("/stopped/anything", {}, {}, "127.0.0.1");
  EXPECT_EQ(accepted.Status, 200);
  EXPECT_EQ(accepted.Body, "ok\r\n");
  EXPECT_TRUE(app_.Stopping());
}

// A connection thread keeps one attachment for all its requests.
TEST_F(RotasTest, ConnectionThreadsKeepTheirConnection) {
  // Every request on this thread shares one pool entry and one connection, checked after each pair
  // of calls.
  std::thread worker([] {
    zyl::TSQLConnection* first = nullptr;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Call("/login", {Maria()}).Status, 200);
      EXPECT_EQ(Call("/pedidos/libera", {Maria()}).Status, 200);
      EXPECT_EQ(Pool().EntryCount(), 1u);
      // The first iteration records the connection, and later iterations must see the same one.
      if (!first) first = zyl::ThreadConnection();
      EXPECT_EQ(zyl::ThreadConnection(), first);
    }
  });
  worker.join();
  EXPECT_EQ(Pool().EntryCount(), 0u);  // given back when the thread ended
}

// What a connection thread reads to log an attendant in is what was committed before the request.
TEST_F(RotasTest, ConnectionThreadsSeeAttendantChangesAtOnce) {
  // `onWorker` runs a single login on a brand-new thread. `set` changes JOAO's row through the
  // main connection, outside any request.
  const auto onWorker = [](const std::string& header) {
    int status = 0;
    std::thread worker([&] { status = Call("/login", {header}).Status; });
    worker.join();
    return status;
  };
  const auto set = [](const std::string& assignment) {
    Main().ExecuteDirect("UPDATE TVdaComissionado SET " + assignment + " WHERE Empresa = 1 AND IdComissionado = 2");
  };
  // Everything here runs on one thread, so each login after a change must read data committed by
  // another connection since its previous request: the old password fails, the new one passes, and
  // deactivation refuses it.
  std::thread worker([&] {
    EXPECT_EQ(Call("/login", {Joao()}).Status, 200);
    set("Senha = '" + StoredPassword("nova") + "'");
    EXPECT_EQ(Call("/login", {Joao()}).Status, 401);
    EXPECT_EQ(Call("/login", {"Authorization: " + BasicHeader("JOAO", "nova")}).Status, 200);
    set("Ativo = 'N'");
    EXPECT_EQ(Call("/login", {"Authorization: " + BasicHeader("JOAO", "nova")}).Status, 401);
  });
  worker.join();
  set("Ativo = 'S', Senha = '" + StoredPassword("garcom") + "'");
  // The seed values are restored first; a fresh thread must then log JOAO in again with the
  // original password.
  EXPECT_EQ(onWorker(Joao()), 200);
}

}  // namespace
