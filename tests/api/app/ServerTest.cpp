// The real server binary on the demo data, end to end: discovery over UDP and the HTTP routes on
// 127.0.0.1, with the exact bytes an app receives.

#include "tests/support/CaseName.h"
#include "tests/support/Espera.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ProxyTcp.h"
#include "tests/support/RawSocket.h"
#include "tests/support/SefazFalsa.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mardo::test::DemoScript;
using mardo::test::Espera;
using mardo::test::RawSocket;
using namespace std::chrono_literals;

// mardo-api on its own database, its console read all the time (a full pipe would stop its logging).
class TServer {
public:
  // `udpPort` is the discovery port the server is given (0: the system chooses).
  // `extraIni` adds sections to the configuration file (which is also the settings' file).
  explicit TServer(const std::string& extraSql, std::uint16_t discoveryPort = mardo::test::FreePort(SOCK_DGRAM),
                   const std::string& extraIni = {})
      : httpPort(mardo::test::FreePort(SOCK_STREAM)), udpPort(discoveryPort) {
    const std::string database = mardo::test::FreshDatabase(DemoScript() + extraSql);
    const std::string ini = database + ".ini";
    std::ofstream(ini) << "[database]\ndatabase=" << database << "\nhost=\nusername=SYSDBA\n[server]\nport=" << httpPort
                       << "\n"
                       << extraIni;
    Launch(ini);
  }
  // On a database the test made: `databaseSection` is the INI's [database] section without its header.
  struct TBancoPronto {
    std::string DatabaseSection;
  };
  explicit TServer(const TBancoPronto& banco)
      : httpPort(mardo::test::FreePort(SOCK_STREAM)), udpPort(mardo::test::FreePort(SOCK_DGRAM)) {
    const std::string ini = mardo::test::TempDir() + "/servidor-" + std::to_string(httpPort) + ".ini";
    std::ofstream(ini) << "[database]\n" << banco.DatabaseSection << "[server]\nport=" << httpPort << "\n";
    Launch(ini);
  }

private:
  void Launch(const std::string& ini) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      close(out[0]);
      setenv("MARDO_DISCOVERY_PORT", std::to_string(udpPort).c_str(), 1);
      const char* argv[] = {MARDO_API_BINARY, "--config-file", ini.c_str(), nullptr};
      execv(MARDO_API_BINARY, const_cast<char* const*>(argv));
      _exit(127);
    }
    close(out[1]);
    reader_ = std::thread([this, fd = out[0]] {
      char buffer[4096];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        std::lock_guard lock(mutex_);
        console_.append(buffer, static_cast<std::size_t>(n));
        changed_.notify_all();
      }
      close(fd);
    });
  }

public:
  ~TServer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    reader_.join();
  }

  // Whether the console shows the text within the time.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = Espera(20s)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return console_.find(text) != std::string::npos; });
  }
  std::string Console() {
    std::lock_guard lock(mutex_);
    return console_;
  }
  // The exit code, waiting at most the time (-1 when it is still running).
  int Exit(std::chrono::milliseconds timeout = Espera(10s)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  // One request; the whole answer as received within the time.
  std::string Exchange(const std::string& request, std::chrono::milliseconds timeout = 10s) {
    RawSocket client = RawSocket::Connect(httpPort);
    client.Send(request);
    return client.ReadAll(timeout);
  }
  std::string Get(const std::string& path, const std::string& headers = {}) {
    return Exchange("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
  }
  std::string Post(const std::string& path, const std::string& headers, const std::string& body,
                   std::chrono::milliseconds timeout = 10s) {
    return Exchange("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                    timeout);
  }

  void Signal(int sig) { kill(pid_, sig); }
  // How many descriptors the server process holds open.
  int OpenDescriptors() const { return Entries("fd"); }
  int Threads() const { return Entries("task"); }

  const std::uint16_t httpPort;
  const std::uint16_t udpPort;

private:
  // How many entries the process's folder of /proc has.
  int Entries(const char* folder) const {
    const fs::path path = "/proc/" + std::to_string(pid_) + "/" + folder;
    return static_cast<int>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }

  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string console_;
};

struct THttpAnswer {
  std::string StatusLine;
  std::vector<std::string> Headers;
  std::string Body;

  explicit THttpAnswer(const std::string& raw) {
    const std::size_t end = raw.find("\r\n\r\n");
    std::istringstream head(raw.substr(0, end));
    std::getline(head, StatusLine);
    if (!StatusLine.empty() && StatusLine.back() == '\r') StatusLine.pop_back();
    for (std::string line; std::getline(head, line);) Headers.push_back(line.substr(0, line.size() - 1));
    if (end != std::string::npos) Body = raw.substr(end + 4);
  }
  bool HasHeader(const std::string& line) const {
    return std::find(Headers.begin(), Headers.end(), line) != Headers.end();
  }
};

// MARIA:1234 and JOAO:garcom, attendants of the demo data.
const std::string kMaria = "Authorization: Basic TUFSSUE6MTIzNA==\r\n";
const std::string kJoao = "Authorization: Basic Sk9BTzpnYXJjb20=\r\n";

class ServerTest : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    logo_ = mardo::test::TempDir() + "/logo.png";
    std::ofstream(logo_, std::ios::binary) << std::string("\x89PNG\r\n", 6);
    server_ = std::make_unique<TServer>("UPDATE TGerParametros SET Valor = '" + logo_ +
                                        "' WHERE Parametro = 'MARDOMOBILELOGOCLIENTE';\n");
    started_ = server_->WaitFor("Servidor HTTP iniciado na porta " + std::to_string(server_->httpPort));
  }
  static void TearDownTestSuite() { server_.reset(); }

protected:
  // Checked per test: a failure in the suite's set-up would read as skipped tests.
  void SetUp() override { ASSERT_TRUE(started_) << server_->Console(); }
  static TServer& Server() { return *server_; }

private:
  static inline std::unique_ptr<TServer> server_;
  static inline std::string logo_;
  static inline bool started_ = false;
};

TEST_F(ServerTest, AnswersTheDiscoveryDatagram) {
  RawSocket udp = RawSocket::Udp();
  udp.SendTo("VEXA_MARDO_DISCOVER", Server().udpPort);
  std::string answer;
  ASSERT_TRUE(udp.ReceiveFrom(answer, 5s));
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(answer, "{\"nome\":\"" + std::string(host).substr(0, 15) +
                        "\",\"porta\":" + std::to_string(Server().httpPort) + "}");
}

TEST_F(ServerTest, LoginAnswersTheAttendant) {
  const THttpAnswer answer(Server().Get("/login", kMaria + "Device-Terminal-Name: Mesa 1\r\n"));
  EXPECT_EQ(answer.StatusLine, "HTTP/1.1 200 OK");
  EXPECT_TRUE(answer.HasHeader("Content-Type: application/json"));
  EXPECT_TRUE(answer.HasHeader("Access-Control-Allow-Origin: *"));
  EXPECT_EQ(answer.Body,
            "{\"versao_api\":2,\"usuario\":{\"id_atendente\":1,\"nome\":\"MARIA\",\"percentual_comissao\":10}}\r\n");
}

TEST_F(ServerTest, RefusedCredentialsGetTheChallenge) {
  for (const std::string& authorization : {std::string("Authorization: basic TUFSSUE6MTIzNA==\r\n"),
                                           std::string("Authorization: Basic TUFSSUE6MTIz\r\n"), std::string()}) {
    SCOPED_TRACE(authorization);
    const THttpAnswer answer(Server().Get("/login", authorization));
    EXPECT_EQ(answer.StatusLine, "HTTP/1.1 401 Unauthorized");
    EXPECT_TRUE(answer.HasHeader("WWW-Authenticate: Basic realm=Authorization Required"));
    EXPECT_TRUE(answer.HasHeader("Access-Control-Allow-Origin: *"));
    EXPECT_EQ(answer.Body, "\r\n");
  }
}

TEST_F(ServerTest, ConfigurationAndCompany) {
  const THttpAnswer configuration(Server().Get("/configuracoes", kMaria));
  EXPECT_TRUE(configuration.HasHeader("Content-Type: application/json"));
  EXPECT_EQ(configuration.Body,
            "{\"permitefaturamento\":true,\"permitefaturaremdinheiro\":true,\"permitefaturaroutros\":false,"
            "\"permitedesconto\":true,\"emitenfceapospagamento\":false,"
            "\"logo_cliente\":\"data:image;base64,iVBORw0K\"}\r\n");

  const THttpAnswer company(Server().Get("/empresa", kMaria));
  EXPECT_EQ(company.Body,
            "{\"nome\":\"Cantina Bella\",\"cnpj\":\"12345678000195\",\"telefone\":\"1133334444\","
            "\"endereco\":\"Rua das Flores, 100, S\\u00e3o Paulo - SP\"}\r\n");
}

TEST_F(ServerTest, LockRoutes) {
  const std::string order = R"({"tipo":"M","numero":21})";
  EXPECT_EQ(THttpAnswer(Server().Post("/pedidos/bloqueia", kMaria, order)).Body, "ok\r\n");
  const THttpAnswer taken(Server().Post("/pedidos/bloqueia", kJoao, order));
  EXPECT_EQ(taken.StatusLine, "HTTP/1.1 423 Unknown Response Code");
  EXPECT_TRUE(taken.HasHeader("Content-Type: text/plain"));
  EXPECT_EQ(taken.Body, "Pedido em uso\r\n");
  EXPECT_EQ(THttpAnswer(Server().Get("/pedidos/libera", kMaria)).Body, "ok\r\n");
  EXPECT_EQ(THttpAnswer(Server().Post("/pedidos/bloqueia", kJoao, order)).Body, "ok\r\n");
  EXPECT_EQ(THttpAnswer(Server().Get("/mesas/bloqueadas/21", kJoao)).Body, "ok\r\n");
  EXPECT_EQ(THttpAnswer(Server().Get("/cartoes/bloqueados/21", kJoao)).Body, "ok\r\n");
}

TEST_F(ServerTest, TablesAndCardsOfTheDemo) {
  const THttpAnswer list(Server().Get("/mesas/", kMaria));
  EXPECT_EQ(list.StatusLine, "HTTP/1.1 200 OK");
  EXPECT_TRUE(list.HasHeader("Content-Type: application/json"));
  EXPECT_EQ(list.Body.substr(0, 2), "[{");
  EXPECT_EQ(std::count(list.Body.begin(), list.Body.end(), '{'), 20);
  const THttpAnswer varanda(Server().Get("/mesas/?praca=VARANDA", kMaria));
  EXPECT_EQ(std::count(varanda.Body.begin(), varanda.Body.end(), '{'), 8);

  // Nothing was locked by the lists: JOAO takes table 7, MARIA is refused it.
  const THttpAnswer table(Server().Get("/mesas/7", kJoao));
  EXPECT_EQ(table.StatusLine, "HTTP/1.1 200 OK");
  // Replaced fields move to the end of their object: "idregistro", an item's "sabores", a pizza's values.
  EXPECT_EQ(table.Body,
            "{\"id_pedido_mardo\":1,\"id_pedido_vexa\":\"\",\"numero\":7,\"disponivel\":1,\"status\":1,"
            "\"observacao\":\"\",\"tipo\":\"M\",\"servicos\":10.74,\"empresa\":1,\"totaldesconto\":0,"
            "\"totalcouvert\":0,\"itens\":["
            "{\"id_item_pedido_mardo\":1,\"id_produto\":101,\"descricao\":\"X-BURGUER\",\"valor_unitario\":28.9,"
            "\"quantidade\":1,\"total\":28.9,\"observacao\":\"sem cebola\",\"meia_porcao\":\"N\","
            "\"taxa_servico\":10,\"valor_servico\":2.89,\"local_consumo\":\"\",\"sabores\":[],"
            "\"complementos\":[{\"descricao\":\"BACON EXTRA\",\"quantidade\":1,\"valor\":5}]},"
            "{\"id_item_pedido_mardo\":2,\"id_produto\":108,\"descricao\":\"SUCO NATURAL 500ML\","
            "\"valor_unitario\":9,\"quantidade\":2,\"total\":18,\"observacao\":\"\",\"meia_porcao\":\"N\","
            "\"taxa_servico\":10,\"valor_servico\":1.8,\"local_consumo\":\"\",\"sabores\":["
            "{\"id_sabor\":0,\"descricao\":\"LARANJA\"},{\"id_sabor\":0,\"descricao\":\"MARACUJA\"}],"
            "\"complementos\":[{\"descricao\":\"SEM GELO\",\"quantidade\":1,\"valor\":0}]},"
            "{\"id_item_pedido_mardo\":3,\"id_produto\":115,\"descricao\":\"PIZZA GRANDE\",\"quantidade\":1,"
            "\"observacao\":\"\",\"meia_porcao\":\"N\",\"taxa_servico\":10,\"valor_servico\":5.545,"
            "\"local_consumo\":\"\",\"sabores\":[{\"id_sabor\":1,\"descricao\":\"1\\/2 CALABRESA\",\"valor\":24.95},"
            "{\"id_sabor\":2,\"descricao\":\"1\\/2 MUSSARELA\",\"valor\":22.5}],"
            "\"complementos\":[{\"descricao\":\"BORDA CATUPIRY\",\"quantidade\":1,\"valor\":8}],"
            "\"valor_unitario\":47.45,\"total\":47.45}],\"pagamentos\":[],\"idregistro\":0}\r\n");
  const THttpAnswer tableTaken(Server().Get("/mesas/7", kMaria));
  EXPECT_EQ(tableTaken.StatusLine, "HTTP/1.1 423 Unknown Response Code");
  EXPECT_EQ(tableTaken.Body, "Mesa aberta em outro terminal\r\n");

  const THttpAnswer card(Server().Get("/cartoes/1003", kMaria));
  EXPECT_EQ(card.Body,
            "{\"id_pedido_mardo\":\"\",\"id_pedido_vexa\":\"\",\"numero\":1003,\"disponivel\":1,\"status\":0,"
            "\"observacao\":\"\",\"tipo\":\"C\",\"servicos\":\"\",\"empresa\":\"\",\"totaldesconto\":\"\","
            "\"totalcouvert\":\"\",\"localizacao\":\"Mesa 7\",\"numero_mesa\":7,\"itens\":[],\"pagamentos\":[],"
            "\"idregistro\":0}\r\n");
  const THttpAnswer cardTaken(Server().Get("/cartoes/1003", kJoao));
  EXPECT_EQ(cardTaken.StatusLine, "HTTP/1.1 423 Unknown Response Code");
  EXPECT_EQ(cardTaken.Body, "Cartao em uso\r\n");
  const THttpAnswer noCard(Server().Get("/cartoes/1011", kMaria));
  EXPECT_EQ(noCard.StatusLine, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(noCard.Body, "Cartao nao foi encontrado\r\n");

  EXPECT_EQ(THttpAnswer(Server().Get("/pedidos/libera", kMaria)).Body, "ok\r\n");
  EXPECT_EQ(THttpAnswer(Server().Get("/pedidos/libera", kJoao)).Body, "ok\r\n");
}

TEST_F(ServerTest, BodyThatIsNoObjectIsRefusedInWindows1252) {
  const THttpAnswer answer(Server().Post("/pedidos/bloqueia", kMaria, "[1]"));
  EXPECT_EQ(answer.StatusLine, "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(answer.Body, "Payload inv\xE1lido\r\n");
}

TEST_F(ServerTest, UnknownRoutesAndUnknownNfce) {
  const THttpAnswer unknown(Server().Get("/xyz"));
  EXPECT_EQ(unknown.StatusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(unknown.Body, "Rota desconhecida\r\n");
  EXPECT_EQ(THttpAnswer(Server().Get("/pedidos/abc/nfce", kMaria)).Body, "{\"nfce_situacao\":\"nao_encontrada\"}\r\n");
}

TEST(ServerDiscoveryTest, PortChosenBySystemIsLoggedAndAnswers) {
  TServer server("", 0);
  ASSERT_TRUE(server.WaitFor("Servidor HTTP iniciado na porta")) << server.Console();
  const std::string console = server.Console();
  const std::string marker = "Descoberta na porta UDP ";
  const std::size_t at = console.find(marker);
  ASSERT_NE(at, std::string::npos) << console;
  const int port = std::atoi(console.c_str() + at + marker.size());
  ASSERT_GT(port, 0) << console;
  RawSocket udp = RawSocket::Udp();
  udp.SendTo("VEXA_MARDO_DISCOVER", static_cast<std::uint16_t>(port));
  std::string answer;
  ASSERT_TRUE(udp.ReceiveFrom(answer, 5s));
  EXPECT_NE(answer.find("\"porta\":" + std::to_string(server.httpPort)), std::string::npos) << answer;
}

TEST(ServerStopTest, StopFromThisMachineEndsTheProcessWithCodeZero) {
  TServer server("");
  ASSERT_TRUE(server.WaitFor("Servidor HTTP iniciado na porta")) << server.Console();
  server.Get("/stop");
  EXPECT_EQ(server.Exit(), 0) << server.Console();
}

// Idle connections cost the stop nothing: it does not wait for their read time-out (30 s). The stop
// route is the other way to stop (above); a request getting through idle clients is SlowClientsTest's.
TEST(ServerStopTest, StopWithAThousandIdleConnectionsEndsAtOnceWithCodeZero) {
  // Before the server starts, which inherits the limit.
  if (mardo::test::RaiseOpenFileLimit(4096) < 2048) GTEST_SKIP() << "the descriptor limit cannot hold the connections";
  TServer server("");
  ASSERT_TRUE(server.WaitFor("Servidor HTTP iniciado na porta")) << server.Console();
  std::vector<RawSocket> idle;
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(RawSocket::Connect(server.httpPort));
    idle.back().Send("GET /login HT");
  }
  const auto before = std::chrono::steady_clock::now();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Exit(), 0) << server.Console();
  EXPECT_LT(std::chrono::steady_clock::now() - before, Espera(10s));
  for (RawSocket& socket : idle) {
    bool closed = false;
    socket.ReadAll(2s, &closed);
    EXPECT_TRUE(closed);  // also when the server dropped it at its connection cap
  }
}

// Payments of one order over HTTP, each notification on its own connection: cash, one card notification
// repeated in a row and from two clients at once, two cards at once, then the rest in cash.
TEST(ServerPagamentoTest, PaymentsOfATableOverHttp) {
  TServer server(
      "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Abertura, Tipo, Situacao, Servicos, PessoasQtde, "
      "CouvertQtde, CouvertValor, Atendente) VALUES (1, 50, 3, CURRENT_TIMESTAMP, 'M', 'C', 0, 1, 1, 0, 1);\n"
      "UPDATE TMrdMesaCartao SET IdPedidoMardo = 50, Status = 1 WHERE Numero = 3 AND Tipo = 'M';\n"
      "INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto, "
      "Descricao, Quantidade, Unitario, Hora, Impresso, Atendente, TaxadeServico, IdUsuario, EhPizza) VALUES (50, 0, "
      "50, 1, 3, 101, 'X-BURGUER', 1, 100, CURRENT_TIMESTAMP, 'S', 1, 0, 1, 'N');\n");
  ASSERT_TRUE(server.WaitFor("Servidor HTTP iniciado na porta")) << server.Console();
  const auto pagar = [&server](const std::string& body) {
    return THttpAnswer(server.Post("/pedidos/pagar", kMaria, body)).Body;
  };
  const auto pagamentos = [&server] {
    const THttpAnswer mesa(server.Get("/mesas/3", kMaria));
    server.Get("/pedidos/libera", kMaria);
    return mesa.Body;
  };
  const auto aoMesmoTempo = [&pagar](const std::string& a, const std::string& b) {
    std::string ra, rb;
    std::thread ta([&] { ra = pagar(a); });
    std::thread tb([&] { rb = pagar(b); });
    ta.join();
    tb.join();
    return ra + rb;
  };
  const std::string ok = "{\"status\":100}\r\n";

  EXPECT_EQ(pagar(R"({"id_pedido_mardo": 50, "tipo_forma": 1, "valor": 40})"), ok) << server.Console();
  const std::string cartao = R"({"id_pedido_mardo": 50, "tipo_forma": 3, "tipo_cartao": 1, "valor": 30,)"
                             R"( "bandeira": "VISA", "rede_aut": "STONE", "nsu_host": "N-30", "parcelas": 2})";
  EXPECT_EQ(aoMesmoTempo(cartao, cartao), ok + ok) << server.Console();
  EXPECT_EQ(pagar(cartao), ok);
  EXPECT_EQ(
      aoMesmoTempo(R"({"id_pedido_mardo": 50, "tipo_forma": 3, "valor": 10, "rede_aut": "STONE", "nsu_host": "N-10"})",
                   R"({"id_pedido_mardo": 50, "tipo_forma": 3, "valor": 15, "rede_aut": "STONE", "nsu_host": "N-15"})"),
      ok + ok);
  const std::string parcial = pagamentos();
  EXPECT_EQ(std::count(parcial.begin(), parcial.end(), '{'), 6) << parcial;  // the order, its item, 4 payments
  for (const char* nsu : {"\"nsu\":\"N-30\"", "\"nsu\":\"N-10\"", "\"nsu\":\"N-15\""})
    EXPECT_NE(parcial.find(nsu), std::string::npos) << parcial;

  EXPECT_EQ(pagar(R"({"id_pedido_mardo": 50, "tipo_forma": 1, "valor": 5})"), ok);
  ASSERT_TRUE(server.WaitFor("PagamentoMardo: /pedidos/pagar pedido quitado id_pedido_mardo=50")) << server.Console();
  const std::string console = server.Console();
  std::size_t repetidas = 0;
  for (std::size_t at = 0; (at = console.find("motivo=nsu_ja_registrado id_pedido_mardo=50", at)) != std::string::npos;
       ++at)
    ++repetidas;
  EXPECT_EQ(repetidas, 2u) << console;
  EXPECT_NE(console.find("faturamento gravado id_pedido_mardo=50 id_retaguarda=1 id_registro=1 total_liquido=0.0000 "
                         "status=E"),
            std::string::npos)
      << console;
  // The table is free again.
  EXPECT_NE(pagamentos().find("\"id_pedido_mardo\":\"\""), std::string::npos);
}

// The demo restaurant emitting NFC-e against the fake authority: 515 and 712 on, the certificate of the
// fake's CA, the authority's addresses in the configuration file.
class ServerNFCeTest : public ::testing::Test {
protected:
  void SetUp() override {
    sefaz_ = std::make_unique<mardo::test::TSefazFalsa>();
    const auto& ca = sefaz_->Autoridade();
    pfx_ = mardo::test::TempDir() + "/server-nfce.pfx";
    std::ofstream(pfx_, std::ios::binary) << ca.Pfx(ca.Cliente("CANTINA BELLA:12345678000195"), "senha-pfx");
  }

  std::unique_ptr<TServer> Iniciar(const std::string& extraSql) {
    std::string ini = "[NFeWebServices]\nArquivoCA=" + sefaz_->Autoridade().CA().CertFile + "\n";
    for (auto servico : {nfe::TServicoNFe::NFeAutorizacao4, nfe::TServicoNFe::NFeRetAutorizacao4,
                         nfe::TServicoNFe::NFeConsultaProtocolo4})
      ini += "SP_2_65_" + nfe::NomeServico(servico) + "=" + sefaz_->Url(servico) + "\n";
    ini +=
        "[NFCe]\nUrlQrCode_SP_2=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\n"
        "UrlConsulta_SP_2=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n";
    const std::string parametros =
        "UPDATE TGerParametros SET Valor = '1' WHERE Parametro = 'MARDOMOBILEEMITENFCE';\n"
        "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (60, "
        "'MARDOMOBILEEMITENFCEDINHEIRO', '1', 1);\n"
        "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (61, 'NFCESERIE', '1', 1);\n"
        "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (62, 'DFEARQUIVOPFX', '" +
        pfx_ +
        "', 1);\n"
        "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (63, 'DFECERTIFICADOSENHA', "
        "'senha-pfx', 1);\n"
        "INSERT INTO TGerParametros (IdParametro, Parametro, Valor, Empresa) VALUES (64, 'NFETOKEN', "
        "'CSC-DE-TESTE-0123456789', 1);\n";
    auto server = std::make_unique<TServer>(parametros + extraSql, mardo::test::FreePort(SOCK_DGRAM), ini);
    EXPECT_TRUE(server->WaitFor("Servidor HTTP iniciado na porta")) << server->Console();
    return server;
  }
  // Table 7's order of the demo (118.09: items 107.35, service 10.74) paid with 120.00 in cash.
  static std::string Pagar(TServer& server) {
    return THttpAnswer(
               server.Post("/pedidos/pagar", kMaria, R"({"id_pedido_mardo": 1, "tipo_forma": 1, "valor": 120})"))
        .Body;
  }

  std::unique_ptr<mardo::test::TSefazFalsa> sefaz_;
  std::string pfx_;
};

TEST_F(ServerNFCeTest, ACashPaymentClosingTable7IsAuthorisedAndItsStatusReadsTheNote) {
  auto server = Iniciar({});
  EXPECT_EQ(Pagar(*server), "{\"status\":100,\"nfce_emitindo\":true}\r\n") << server->Console();
  ASSERT_TRUE(server->WaitFor("NFC-e Mardo: Emissao assincrona pedido 1: situacao=")) << server->Console();

  const std::string body = THttpAnswer(server->Get("/pedidos/1/nfce", kMaria)).Body;
  const nlohmann::json status = nlohmann::json::parse(body);
  ASSERT_EQ(status["nfce_situacao"], "autorizada") << body << server->Console();
  EXPECT_EQ(status["nfce_autorizada"], true);
  EXPECT_EQ(status["nfce_numero"], 1);
  EXPECT_EQ(status["nfce_serie"], 1);
  const std::string chave = status["nfce_chave"];
  EXPECT_EQ(chave.size(), 44u);
  EXPECT_EQ(chave.substr(6, 14), "12345678000195");  // the issuer's CNPJ inside the key
  EXPECT_NE(status["nfce_qrcode"].get<std::string>().find("?p=" + chave), std::string::npos) << status["nfce_qrcode"];
  const std::string xml = status["nfce_xml"];
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
  // The items with their complements, the pizza as one item at its total; the service is not an item.
  EXPECT_NE(xml.find("<vNF>107.35</vNF>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<xProd>PIZZA GRANDE</xProd>"), std::string::npos);
  EXPECT_NE(xml.find("<vProd>55.45</vProd>"), std::string::npos);
  EXPECT_EQ(xml.find("CALABRESA"), std::string::npos);
  EXPECT_NE(xml.find("<cStat>100</cStat>"), std::string::npos);
  EXPECT_EQ(sefaz_->Pedidos().size(), 1u);
  // Neither the certificate's password nor the CSC reaches the log.
  const std::string console = server->Console();
  EXPECT_EQ(console.find("senha-pfx"), std::string::npos);
  EXPECT_EQ(console.find("CSC-DE-TESTE"), std::string::npos);
}

TEST_F(ServerNFCeTest, AShutdownDuringASlowAuthorityWaitsForTheEmissionAndExitsCleanly) {
  sefaz_->Enfileirar(mardo::test::TRespostaSefaz::Lenta(1500));
  auto server = Iniciar({});
  EXPECT_EQ(Pagar(*server), "{\"status\":100,\"nfce_emitindo\":true}\r\n") << server->Console();
  ASSERT_TRUE(server->WaitFor("NFC-e Mardo: [step] antes de FNota.EmiteNota")) << server->Console();
  EXPECT_EQ(THttpAnswer(server->Get("/stop")).Body, "ok\r\n");
  EXPECT_EQ(server->Exit(Espera(30s)), 0) << server->Console();
  const std::string console = server->Console();
  EXPECT_NE(console.find("NFC-e Mardo: Emissao assincrona pedido 1: situacao=A"), std::string::npos) << console;
  EXPECT_EQ(sefaz_->Pedidos().size(), 1u);
}

// The demo's table 1 gets an order of three items.
const std::string kPedidoMesa1 =
    R"({"numero":1,"tipo":"M","id_atendente":1,"qtde_ocupantes":2,"itens":[)"
    R"({"novo":true,"id_produto":101,"quantidade":1,"valor_unitario":28.90,"observacao":"sem picles",)"
    R"("complementos":[{"descricao":"BACON EXTRA","valor":5,"quantidade":1}]},)"
    R"({"novo":true,"id_produto":105,"quantidade":2,"valor_unitario":6.50},)"
    R"({"novo":true,"id_produto":112,"quantidade":1,"valor_unitario":32}]})";

// The server on the demo data of the local Firebird server, reached through a relay the test cuts or holds
// silent, as a network or a restarted server would.
class ServerDatabaseOutageTest : public ::testing::Test {
protected:
  void SetUp() override {
    MARDO_REQUIRE_FIREBIRD_SERVER();
    remote_ = mardo::test::FreshServerDatabase(DemoScript());
    const std::string path = remote_.substr(remote_.find(':') + 1);
    proxy_ = std::make_unique<mardo::test::TProxyTcp>(3050);
    const char* password = std::getenv("MARDO_TEST_FB_PASSWORD");
    server_ = std::make_unique<TServer>(
        TServer::TBancoPronto{"database=" + path + "\nhost=127.0.0.1\nport=" + std::to_string(proxy_->Port()) +
                              "\nusername=SYSDBA\npassword=" + (password ? password : "") + "\n"});
    ASSERT_TRUE(server_->WaitFor("Servidor HTTP iniciado na porta " + std::to_string(server_->httpPort)))
        << server_->Console();
  }
  // Whether /login answers 200 again within the time, with no restart.
  bool ServesAgain(std::chrono::milliseconds within) {
    const auto back = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - back < within) {
      if (THttpAnswer(server_->Get("/login", kMaria)).StatusLine == "HTTP/1.1 200 OK") return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  std::string remote_;
  std::unique_ptr<mardo::test::TProxyTcp> proxy_;
  std::unique_ptr<TServer> server_;
};

TEST_F(ServerDatabaseOutageTest, ServesAgainOnceTheDatabaseIsBackWithoutARestart) {
  TServer& server = *server_;
  mardo::test::TProxyTcp& proxy = *proxy_;

  const THttpAnswer posted(server.Post("/pedidos", kMaria, kPedidoMesa1));
  ASSERT_EQ(posted.StatusLine, "HTTP/1.1 200 OK") << posted.Body;
  const THttpAnswer before(server.Get("/mesas/1", kMaria));
  ASSERT_EQ(before.StatusLine, "HTTP/1.1 200 OK");

  proxy.Cut();
  // Every worker meets the cut: requests keep failing while it lasts, none hangs.
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < 2 * workers; ++i) {
    EXPECT_EQ(THttpAnswer(server.Get("/login", kMaria)).StatusLine, "HTTP/1.1 500 Internal Server Error");
  }
  EXPECT_EQ(THttpAnswer(server.Get("/mesas/1", kMaria)).StatusLine, "HTTP/1.1 500 Internal Server Error");

  proxy.Restore();
  ASSERT_TRUE(ServesAgain(Espera(2s))) << server.Console();
  // No worker is left on a dead attachment, and the order posted before the cut is there whole.
  for (unsigned i = 0; i < 2 * workers; ++i) {
    EXPECT_EQ(THttpAnswer(server.Get("/login", kMaria)).StatusLine, "HTTP/1.1 200 OK");
    const THttpAnswer table(server.Get("/mesas/1", kMaria));
    EXPECT_EQ(table.StatusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(table.Body, before.Body);
  }
  EXPECT_EQ(THttpAnswer(server.Get("/stop")).Body, "ok\r\n");
  EXPECT_EQ(server.Exit(), 0) << server.Console();
}

// Each cut of the link has the workers attach anew, idle ones too (a loss seen by one has the others checked),
// and whatever a worker kept of its old attachment goes with it: however often the link is cut, the process
// holds no more descriptors than its threads call for. The pool may still grow meanwhile (a worker is added
// while requests wait), each new worker with its thread and its connection: so the descriptors are counted
// less the threads, and that difference holds from the first cut on.
TEST_F(ServerDatabaseOutageTest, CutsOfTheLinkLeaveNoDescriptorBehind) {
  TServer& server = *server_;
  mardo::test::TProxyTcp& proxy = *proxy_;
  // Clients at once, so that every worker answers some and keeps its read transaction.
  const auto logins = [&] {
    std::vector<std::thread> clients;
    for (int i = 0; i < 32; ++i)
      clients.emplace_back([&] {
        for (int j = 0; j < 3; ++j) server.Get("/login", kMaria);
      });
    for (std::thread& client : clients) client.join();
  };
  logins();
  std::string counts;  // descriptors/threads after each cut
  std::optional<int> first;
  for (int cut = 0; cut < 6; ++cut) {
    proxy.Cut();
    EXPECT_EQ(THttpAnswer(server.Get("/login", kMaria)).StatusLine, "HTTP/1.1 500 Internal Server Error");
    proxy.Restore();
    ASSERT_TRUE(ServesAgain(Espera(5s))) << server.Console();
    logins();
    const int descriptors = server.OpenDescriptors(), threads = server.Threads();
    counts += std::to_string(descriptors) + "/" + std::to_string(threads) + " ";
    if (!first) first = descriptors - threads;
    // A worker may be between two attachments at one count and not at another.
    EXPECT_LE(descriptors - threads, *first + 2) << "after cut " << cut + 1 << ": " << counts;
  }
  EXPECT_EQ(THttpAnswer(server.Get("/stop")).Body, "ok\r\n");
  EXPECT_EQ(server.Exit(), 0) << server.Console();
}

// How the way to the database fails for 30 s, and how it comes back.
struct TQueda {
  const char* Nome;
  void (*Inicio)(mardo::test::TProxyTcp&);
  void (*Fim)(mardo::test::TProxyTcp&);
};

class ServerLinkOutageTest : public ServerDatabaseOutageTest, public ::testing::WithParamInterface<TQueda> {};

// While the link fails for 30 s eight clients pay: every request answers within the bound (a payment may wait
// its bound for the lock, then one call or attach its bound for an answer), a payment cut off mid-way says
// the link was lost, nothing is half-written, and within a few seconds of the link's return the server
// serves with no restart.
TEST_P(ServerLinkOutageTest, EveryRequestEndsWithinItsBoundAndServiceComesBackByItself) {
  TServer& server = *server_;
  mardo::test::TProxyTcp& proxy = *proxy_;

  constexpr int kClientes = 8;
  std::vector<int> pedidos;
  for (int mesa = 1; mesa <= kClientes; ++mesa) {
    const THttpAnswer posted(server.Post(
        "/pedidos", kMaria,
        R"({"numero":)" + std::to_string(mesa) +
            R"(,"tipo":"M","itens":[{"novo":true,"id_produto":105,"quantidade":100,"valor_unitario":6.50}]})"));
    ASSERT_EQ(posted.StatusLine, "HTTP/1.1 200 OK") << posted.Body;
    pedidos.push_back(nlohmann::json::parse(posted.Body)["id_pedido_mardo"]);
  }

  // A request may wait the payment lock's bound, then one call the link's: 10 s each.
  const auto limite = Espera(23s);
  struct TResposta {
    THttpAnswer Resposta;
    std::chrono::steady_clock::duration Levou;
  };
  std::mutex mutex;
  std::vector<TResposta> respostas;
  std::atomic<bool> parar{false};
  std::vector<std::thread> clientes;
  for (int i = 0; i < kClientes; ++i) {
    clientes.emplace_back([&, pedido = pedidos[i]] {
      while (!parar) {
        const auto inicio = std::chrono::steady_clock::now();
        THttpAnswer resposta(server.Post(
            "/pedidos/pagar", kMaria,
            R"({"id_pedido_mardo":)" + std::to_string(pedido) + R"(,"tipo_forma":1,"valor":1})", Espera(60s)));
        std::lock_guard lock(mutex);
        respostas.push_back({std::move(resposta), std::chrono::steady_clock::now() - inicio});
      }
    });
  }
  std::this_thread::sleep_for(1s);
  GetParam().Inicio(proxy);
  std::this_thread::sleep_for(30s);
  GetParam().Fim(proxy);
  // Counted from the return, the clients still paying. A handshake under way then is answered at the kernel's
  // next try of it, up to 4 s later, or gives up at its bound; the attaches behind it wait for it.
  const bool voltou = ServesAgain(Espera(8s));
  parar = true;
  for (std::thread& cliente : clientes) cliente.join();

  int perdidas = 0;
  for (const TResposta& r : respostas) {
    EXPECT_LT(r.Levou, limite) << r.Resposta.StatusLine << " " << r.Resposta.Body;
    if (r.Resposta.StatusLine == "HTTP/1.1 200 OK") continue;
    EXPECT_EQ(r.Resposta.StatusLine, "HTTP/1.1 500 Internal Server Error") << r.Resposta.Body;
    EXPECT_EQ(r.Resposta.Body.find("Erro interno do servidor"), std::string::npos) << r.Resposta.Body;
    if (r.Resposta.Body.find("perdida durante a opera") != std::string::npos) ++perdidas;
  }
  EXPECT_GT(perdidas, 0) << server.Console();

  // Back with no restart: each worker attaches anew at its next request.
  ASSERT_TRUE(voltou) << server.Console();
  const THttpAnswer pago(
      server.Post("/pedidos/pagar", kMaria,
                  R"({"id_pedido_mardo":)" + std::to_string(pedidos[0]) + R"(,"tipo_forma":1,"valor":1})"));
  EXPECT_EQ(pago.StatusLine, "HTTP/1.1 200 OK") << pago.Body;

  // Every entry of the register is whole: its value is the sum of its payment lines.
  auto att = fb::Attachment::Attach(mardo::test::ServerParams(remote_));
  auto tra = att->StartTransaction();
  auto stmt = att->Prepare(*tra,
                           "SELECT r.IdRegistro, r.Valor, (SELECT COALESCE(SUM(f.Valor), 0) FROM TRegRegistroForma f "
                           "WHERE f.Empresa = r.Empresa AND f.IdRegistro = r.IdRegistro) FROM TRegRegistro r");
  auto rows = stmt->Open(*tra);
  // Ten-thousandths of a NUMERIC(_, 4) value.
  const auto decimos = [](const fb::Value& v) {
    const fb::Scaled s = std::get<fb::Scaled>(v);
    return s.scale == -4 ? s.value : s.value * (s.scale == -2 ? 100 : 1);
  };
  int entradas = 0;
  while (rows->Next()) {
    ++entradas;
    EXPECT_EQ(decimos(rows->Get(1)), decimos(rows->Get(2))) << "registro " << std::get<int64_t>(rows->Get(0));
  }
  EXPECT_GT(entradas, 0);
  EXPECT_EQ(THttpAnswer(server.Get("/stop")).Body, "ok\r\n");
  EXPECT_EQ(server.Exit(), 0) << server.Console();
}

INSTANTIATE_TEST_SUITE_P(
    Quedas, ServerLinkOutageTest,
    ::testing::Values(
        // The connection open, nothing forwarded: a pulled cable, a frozen server.
        TQueda{"link silent", [](mardo::test::TProxyTcp& proxy) { proxy.Hold(); },
               [](mardo::test::TProxyTcp& proxy) { proxy.Release(); }},
        // Silent, and new connections' handshakes unanswered: the server's host behind a router gone dark.
        TQueda{"host dark", [](mardo::test::TProxyTcp& proxy) { proxy.Darken(); },
               [](mardo::test::TProxyTcp& proxy) { proxy.Lighten(); }}),
    [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Nome); });

}  // namespace
