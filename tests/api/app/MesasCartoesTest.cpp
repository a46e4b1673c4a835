// The table and card answers through the router: the rows with their open orders, items, pizzas and
// payments in the keys and order the app reads, and the locks of the stations.

#include "api/app/MesasCartoes.h"

#include "api/app/JsonUtils.h"
#include "api/app/MardoConfig.h"
#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/web/ErrorAnswer.h"
#include "api/web/HTTPApplication.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/InsercaoConcorrente.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

using mardo::test::AttendantRow;
using mardo::test::BasicHeader;
using mardo::test::Quoted;
using mardo::test::StoredPassword;
using mardo::test::TFakeRequest;
using zyl::TJsonValue;

struct TAnswer {
  int Status = 0;
  std::string ContentType;
  std::string Body;
};

std::string Item(int id, int origem, int pedido, int produto, const std::string& descricao, const char* quantidade,
                 const char* unitario, const std::string& extraColunas = {}, const std::string& extraValores = {}) {
  return "INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, IdProduto, Descricao, "
         "Quantidade, Unitario" +
         extraColunas + ") VALUES (" + std::to_string(id) + ", " + std::to_string(origem) + ", " +
         std::to_string(pedido) + ", 1, " + std::to_string(produto) + ", '" + descricao + "', " + quantidade + ", " +
         unitario + extraValores + ");\n";
}

std::string Complemento(int item, const std::string& descricao, const char* valor, const char* quantidade) {
  return "INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (" + std::to_string(item) +
         ", '" + descricao + "', " + valor + ", " + quantidade + ");\n";
}

std::string Produto(int id, const std::string& descricao) {
  return "INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, DescComum) VALUES (" + std::to_string(id) +
         ", " + std::to_string(id) + ", '" + descricao + "', '" + descricao + "');\n";
}

std::string Mesa(int numero, const char* tipo, const std::string& colunas, const std::string& valores) {
  return "INSERT INTO TMrdMesaCartao (Numero, Tipo" + colunas + ") VALUES (" + std::to_string(numero) + ", '" + tipo +
         "'" + valores + ");\n";
}

class MesasCartoesTest : public mardo::test::AppDatabaseTest {
public:
  static void SetUpTestSuite() {
    SetUpDatabase(Rows());
    mardo::EnsureSession(1, "");
    mardo::RegistrarRotas(router_, app_);
  }

  // Tables 1-3 and 7 in two places; table 5 holds order 500 with its items and payments; table 8 order 510
  // (a pizza of three flavours) and table 4 order 520, whose item overflows the service value.
  static std::string Rows() {
    return AttendantRow(1, 1, "MARIA", Quoted(StoredPassword("1234"))) +
           AttendantRow(1, 2, "JOAO", Quoted(StoredPassword("garcom"))) +
           "INSERT INTO TGerUsuario (IdUsuario, Nome, Usuario) VALUES (1, 'ADMIN', 'ADMIN');\n"
           "INSERT INTO TGerEmpresa (Codigo, RazaoSocial, NomeFantasia) VALUES (1, 'Cantina Bella Ltda', 'Cantina "
           "Bella');\n" +
           Mesa(1, "M", ", Praca", ", 'SALAO'") + Mesa(2, "M", ", Praca, Observacao", ", 'VARANDA', 'perto da porta'") +
           Mesa(3, "M", ", Praca", ", 'VARANDA'") +
           Mesa(5, "M", ", Praca, IdPedidoMardo, Status", ", 'SALAO', 500, 1") +
           Mesa(7, "M", ", Praca, IdPedidoMardo, Status", ", 'SALAO', 501, 1") +
           Mesa(8, "M", ", IdPedidoMardo", ", 510") + Mesa(4, "M", ", IdPedidoMardo", ", 520") + Mesa(0, "M", "", "") +
           Mesa(5, "C", ", IdPedidoMardo", ", 510") +
           // Cards: the range is 1000..2000 (parameters 500 and 501).
           Mesa(1000, "C", ", Localizacao, IdPedidoMardo", ", 'Mesa 7', 530") +
           Mesa(1001, "C", ", Localizacao", ", 'Mesa'") + Mesa(1002, "C", ", Localizacao", ", 'Mesa x'") +
           Mesa(1003, "C", ", Status", ", 3") + Mesa(1004, "C", ", Disponivel", ", 0") + Mesa(2500, "C", "", "") +
           Mesa(1008, "M", "", "") +
           "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, IdPedido, Numero, Tipo, Situacao, Servicos, "
           "IdRegistro) VALUES (1, 530, 53, 1000, 'C', 'C', 0, 901);\n" +
           Item(1030, 0, 530, 108, "SUCO NATURAL", "2", "9") + Complemento(1030, "GELO", "0", "1") +
           "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, IdPedido, Numero, Tipo, Situacao, Servicos, "
           "Desconto, DescontoParceiro, CouvertQtde, CouvertValor, IdRegistro) VALUES (1, 500, 50, 5, 'M', 'C', 3.5, "
           "2, 1, 2, 4.5, 900);\n"
           "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, IdPedido, Numero, Tipo, Situacao) VALUES (1, 501, "
           "51, 7, 'M', 'A');\n"
           "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Tipo, Situacao) VALUES (1, 510, 8, 'M', "
           "'C');\n"
           "INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Tipo, Situacao) VALUES (1, 520, 4, 'M', "
           "'C');\n" +
           Produto(101, "X-BURGUER") + Produto(108, "SUCO NATURAL") + Produto(115, "PIZZA GRANDE") +
           Produto(201, "PIZZA GRANDE CALABRESA") + Produto(203, "PIZZA GRANDE MUSSARELA") +
           Produto(205, "PIZZA GRANDE PORTUGUESA") +
           "INSERT INTO TMRDPizzaTamanho (IdTamanho, Descricao, IdProduto) VALUES (1, 'GRANDE', 115);\n"
           "INSERT INTO TMRDPizzaSabor (IdSabor, IdTamanho, IdProduto, Descricao) VALUES (1, 1, 201, 'Calabresa');\n"
           "INSERT INTO TMRDPizzaSabor (IdSabor, IdTamanho, IdProduto, Descricao) VALUES (3, 1, 205, 'Portuguesa');\n" +
           Item(1001, 0, 500, 101, "X-BURGUER", "2", "28.9", ", Observacao, TaxadeServico", ", ' sem cebola ', 10") +
           Complemento(1001, "BACON", "5", "1") + Complemento(1001, "OVO", "NULL", "2") +
           Item(1002, 0, 500, 108, "SUCO NATURAL", "1", "9", ", Sabores, TaxadeServico, LocalConsumo",
                ", 'LARANJA, LIMAO', NULL, 'MESA'") +
           Item(1003, 0, 500, 115, "PIZZA GRANDE", "1", "57.9", ", EhPizza", ", 'S'") +
           Complemento(1003, "BORDA CATUPIRY", "8", "1") +
           Item(1004, 1003, 500, 201, "PIZZA GRANDE CALABRESA", "0.5", "49.9") +
           Item(1005, 1003, 500, 203, "pizza grande Mussarela", "0.5", "45") +
           // A pizza of two, in three flavours: the last share took the rounding remainder.
           Item(1010, 0, 510, 115, "PIZZA GRANDE", "2", "55", ", EhPizza", ", 'S'") +
           Complemento(1010, "BORDA CHEDDAR", "9.5", "1") +
           Item(1011, 1010, 510, 201, "PIZZA GRANDE CALABRESA", "0.6666", "48") +
           Item(1012, 1010, 510, 205, "PIZZA GRANDE PORTUGUESA", "0.6666", "60") +
           Item(1013, 1010, 510, 203, "PIZZA GRANDE MUSSARELA", "0.6668", "45") +
           Item(1020, 0, 520, 101, "X-BURGUER", "1000", "100000", ", TaxadeServico", ", 10") +
           "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, IdPedido, "
           "QtdeParcela, tipo_bandeira, NSU, numero_autorizacao) VALUES (1, 1, 900, 20, 1, 50, 1, 2, '123456', "
           "'A1');\n"
           "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, IdPedido) VALUES "
           "(1, 2, 900, 10.5, 0, 50);\n"
           "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, IdPedido) VALUES "
           "(2, 3, 900, 99, 0, 50);\n"
           // Another lock step failure than a taken key.
           "CREATE EXCEPTION E_BLOQUEIO_TESTE 'bloqueio recusado pelo teste';\n"
           "SET TERM ^ ;\n"
           "CREATE TRIGGER TGERBLOQUEIO_TESTE FOR TGerBloqueio BEFORE INSERT AS BEGIN "
           "IF (NEW.Chave = '01M13') THEN EXCEPTION E_BLOQUEIO_TESTE; END^\n"
           "SET TERM ; ^\n";
  }

protected:
  void SetUp() override {
    log_.emplace("tables-test-capture");
    Main().ExecuteDirect("DELETE FROM TGerBloqueio");
  }
  void TearDown() override {
    log_.reset();
    UseConfig({});
  }

  static TAnswer Get(const std::string& path, const std::string& quem = "MARIA") {
    static const mardo::THandler notFound = [](mardo::TRequest&, mardo::TResponse& response) {
      response.SetStatus(404);
    };
    TFakeRequest fake(path, {"Authorization: " + BasicHeader(quem, quem == "MARIA" ? "1234" : "garcom")});
    if (const auto pos = path.find('?'); pos != std::string::npos) {
      fake.Info.Document = path.substr(0, pos);
      const std::string consulta = path.substr(pos + 1);
      const auto igual = consulta.find('=');
      fake.Info.Params.emplace_back(consulta.substr(0, igual), consulta.substr(igual + 1));
    }
    router_.FindHandler(*fake.Request, notFound)(*fake.Request, *fake.Response);
    return {fake.Response->Status(), fake.Response->ContentType(), fake.Body()};
  }
  static TJsonValue Json(const TAnswer& answer) { return TJsonValue::parse(answer.Body); }

  static std::vector<std::string> Locks() {
    std::vector<std::string> rows;
    zyl::IQueryPtr query = zyl::OpenQuery("SELECT Chave, Estacao FROM TGerBloqueio ORDER BY Chave");
    for (; !query->Eof(); query->Next())
      rows.push_back(query->FieldByName("Chave").AsString() + " " + query->FieldByName("Estacao").AsString());
    return rows;
  }
  static void Lock(const std::string& key, const std::string& station) {
    Main().ExecuteDirect("INSERT INTO TGerBloqueio (Tabela, Chave, IdUsuario, Estacao) VALUES (?, ?, 1, ?)",
                         {std::string("TMRDMOVIMENTACAO"), key, station});
  }
  // The [params] section of the configuration; the database stays the one opened.
  static void UseConfig(const std::string& params) {
    const std::string path = mardo::test::TempDir() + "/tables.ini";
    std::ofstream(path, std::ios::binary) << "[params]\n" << params;
    mardo::SetConfig(std::make_unique<mardo::TMardoConfig>(path));
  }
  bool Logged(const std::string& prefix) const {
    for (const std::string& logged : log_->Mensagens())
      if (logged.starts_with(prefix)) return true;
    return false;
  }

  static inline mardo::THTTPRouter router_;
  static inline mardo::THTTPApplication app_{router_};
  std::optional<mardo::test::TCapturaLog> log_;
};

TEST_F(MesasCartoesTest, TheRoutesWantCredentials) {
  for (const char* path : {"/mesas/", "/mesas/5", "/cartoes/1000"}) {
    SCOPED_TRACE(path);
    TFakeRequest fake(path, {"Authorization: " + BasicHeader("MARIA", "errada")});
    router_.FindHandler(*fake.Request, {})(*fake.Request, *fake.Response);
    EXPECT_EQ(fake.Response->Status(), 401);
  }
}

TEST_F(MesasCartoesTest, OneTableWithItsOrderItemsPizzaAndPaymentsInTheAppsKeyOrder) {
  const TAnswer answer = Get("/mesas/5");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.ContentType, "application/json");
  // Replaced fields ("idregistro", an item's "sabores", a pizza's values) move to the end of their object.
  EXPECT_EQ(answer.Body,
            "{\"id_pedido_mardo\":500,\"id_pedido_vexa\":50,\"numero\":5,\"disponivel\":1,\"status\":1,"
            "\"observacao\":\"\",\"tipo\":\"M\",\"servicos\":3.5,\"empresa\":1,\"totaldesconto\":3,\"totalcouvert\":9,"
            "\"itens\":["
            "{\"id_item_pedido_mardo\":1001,\"id_produto\":101,\"descricao\":\"X-BURGUER\",\"valor_unitario\":28.9,"
            "\"quantidade\":2,\"total\":57.8,\"observacao\":\"sem cebola\",\"meia_porcao\":\"N\",\"taxa_servico\":10,"
            "\"valor_servico\":5.78,\"local_consumo\":\"\",\"sabores\":[],\"complementos\":["
            "{\"descricao\":\"BACON\",\"quantidade\":1,\"valor\":5},{\"descricao\":\"OVO\",\"quantidade\":2,"
            "\"valor\":0}]},"
            "{\"id_item_pedido_mardo\":1002,\"id_produto\":108,\"descricao\":\"SUCO NATURAL\",\"valor_unitario\":9,"
            "\"quantidade\":1,\"total\":9,\"observacao\":\"\",\"meia_porcao\":\"N\",\"taxa_servico\":0,"
            "\"valor_servico\":0,\"local_consumo\":\"MESA\",\"sabores\":[{\"id_sabor\":0,\"descricao\":\"LARANJA\"},"
            "{\"id_sabor\":0,\"descricao\":\"LIMAO\"}],\"complementos\":[]},"
            "{\"id_item_pedido_mardo\":1003,\"id_produto\":115,\"descricao\":\"PIZZA GRANDE\",\"quantidade\":1,"
            "\"observacao\":\"\",\"meia_porcao\":\"N\",\"taxa_servico\":0,\"valor_servico\":0,\"local_consumo\":\"\","
            "\"sabores\":[{\"id_sabor\":1,\"descricao\":\"1\\/2 CALABRESA\",\"valor\":24.95},"
            "{\"id_sabor\":0,\"descricao\":\"1\\/2 Mussarela\",\"valor\":22.5}],"
            "\"complementos\":[{\"descricao\":\"BORDA CATUPIRY\",\"quantidade\":1,\"valor\":8}],"
            "\"valor_unitario\":49.9,\"total\":49.9}],"
            "\"pagamentos\":["
            "{\"id_pedido_vexa\":50,\"idregistro_vexa\":900,\"empresa_vexa\":1,\"qtde_parcela\":1,\"tipo_forma\":1,"
            "\"tipo_bandeira\":2,\"numero_autorizacao\":\"A1\",\"empresa\":1,\"valor\":20,\"nsu\":\"123456\"},"
            "{\"id_pedido_vexa\":50,\"idregistro_vexa\":900,\"empresa_vexa\":1,\"qtde_parcela\":\"\",\"tipo_forma\":0,"
            "\"tipo_bandeira\":\"\",\"numero_autorizacao\":\"\",\"empresa\":1,\"valor\":10.5,\"nsu\":\"\"}],"
            "\"idregistro\":900}\r\n");
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01M5 MOBILE:MARIA"}));
}

TEST_F(MesasCartoesTest, ATableWithoutOrderHasEmptyTextsAndRegisterZero) {
  EXPECT_EQ(Get("/mesas/2").Body,
            "{\"id_pedido_mardo\":\"\",\"id_pedido_vexa\":\"\",\"numero\":2,\"disponivel\":1,\"status\":0,"
            "\"observacao\":\"perto da porta\",\"tipo\":\"M\",\"servicos\":\"\",\"empresa\":\"\","
            "\"totaldesconto\":\"\",\"totalcouvert\":\"\",\"itens\":[],\"pagamentos\":[],\"idregistro\":0}\r\n");
}

TEST_F(MesasCartoesTest, ATableNumberWithoutRowIsLockedAndAnsweredEmpty) {
  for (const char* path : {"/mesas/9", "/mesas/0x9"}) {  // the number as the original reads it
    SCOPED_TRACE(path);
    EXPECT_EQ(Get(path).Body, "{\"id_pedido_mardo\":\"\",\"numero\":9,\"itens\":[],\"pagamentos\":[]}\r\n");
    EXPECT_EQ(Locks(), (std::vector<std::string>{"01M9 MOBILE:MARIA"}));
  }
}

TEST_F(MesasCartoesTest, TheListIsAnArrayOfTheTablesAndLocksNothing) {
  Lock("01M5", "MOBILE:MARIA");
  struct {
    const char* path;
    std::vector<int> numbers;
  } const cases[] = {
      {"/mesas/", {1, 2, 3, 4, 5, 7, 8, 1008}},
      {"/mesas/abc", {1, 2, 3, 4, 5, 7, 8, 1008}},
      {"/mesas/?praca=VARANDA", {2, 3}},
      {"/mesas/?praca=SALAO", {1, 5, 7}},
      {"/mesas/?praca=  ", {1, 2, 3, 4, 5, 7, 8, 1008}},  // blank: every table
      {"/mesas/?praca= VARANDA", {}},                     // not trimmed
      {"/mesas/?praca=x' OR '1'='1", {}},
      {"/mesas/?praca=UMA PRACA COM NOME MAIS LONGO QUE A COLUNA", {}},
      {"/mesas/?praca=SALAO\xF0\x9F\x8D\x95", {}},  // a character the database's set lacks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const TAnswer answer = Get(c.path);
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    const TJsonValue list = Json(answer);
    ASSERT_TRUE(list.is_array());
    std::vector<int> numbers;
    for (const TJsonValue& table : list) {
      numbers.push_back(table["numero"].get<int>());
      EXPECT_FALSE(table.contains("itens"));
      // An order awaiting checking shows status 7.
      if (table["numero"] == 7) {
        EXPECT_EQ(table["status"], 7);
      }
    }
    EXPECT_EQ(numbers, c.numbers);
  }
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01M5 MOBILE:MARIA"}));
}

TEST_F(MesasCartoesTest, AStationHoldsOneTableAndARefusedLockKeepsItsPrevious) {
  EXPECT_EQ(Get("/mesas/5").Status, 200);
  EXPECT_EQ(Get("/mesas/2").Status, 200);
  EXPECT_EQ(Get("/mesas/1", "JOAO").Status, 200);
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01M1 MOBILE:JOAO", "01M2 MOBILE:MARIA"}));

  const TAnswer taken = Get("/mesas/2", "JOAO");
  EXPECT_EQ(taken.Status, 423);
  EXPECT_EQ(taken.ContentType, "text/plain");
  EXPECT_EQ(taken.Body, "Mesa aberta em outro terminal\r\n");
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01M1 MOBILE:JOAO", "01M2 MOBILE:MARIA"}));

  EXPECT_EQ(Get("/mesas/2").Status, 200);  // the station's own table again
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01M1 MOBILE:JOAO", "01M2 MOBILE:MARIA"}));
}

TEST_F(MesasCartoesTest, RacesForTheLockRows) {
  // Another station's lock of the table, still uncommitted: this one waits for it and is refused.
  EXPECT_EQ(Get("/mesas/5").Status, 200);
  {
    mardo::test::TInsercaoConcorrente joao(
        Path(),
        "INSERT INTO TGerBloqueio (Tabela, Chave, IdUsuario, Estacao) VALUES ('TMRDMOVIMENTACAO', '01M6', 1, "
        "'MOBILE:JOAO')");
    EXPECT_EQ(Get("/mesas/6").Status, 423);
  }
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01M5 MOBILE:MARIA", "01M6 MOBILE:JOAO"}));

  // Another device of the same attendant releases the station meanwhile: the release is tried again.
  {
    mardo::test::TInsercaoConcorrente outroAparelho(Path(), "DELETE FROM TGerBloqueio WHERE Estacao = 'MOBILE:MARIA'");
    EXPECT_EQ(Get("/mesas/2").Status, 200);
  }
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01M2 MOBILE:MARIA", "01M6 MOBILE:JOAO"}));
}

TEST_F(MesasCartoesTest, AFailureOfTheLockStepIsNoTakenTableAndUndoesTheRelease) {
  EXPECT_EQ(Get("/mesas/5").Status, 200);
  try {
    Get("/mesas/13");  // the application answers what passes 500 with the message
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("bloqueio recusado pelo teste"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01M5 MOBILE:MARIA"}));
  EXPECT_FALSE(Main().InTransaction());
}

TEST_F(MesasCartoesTest, WithLockingOffTheLockTableIsNeverTouched) {
  UseConfig("bloqueiaPedido=N\n");
  Lock("01M5", "MOBILE:JOAO");
  Lock("01M3", "MOBILE:MARIA");
  EXPECT_EQ(Json(Get("/mesas/5"))["id_pedido_mardo"], 500);
  EXPECT_EQ(Json(Get("/mesas/9"))["numero"], 9);
  EXPECT_EQ(Json(Get("/cartoes/1000"))["numero"], 1000);
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01M3 MOBILE:MARIA", "01M5 MOBILE:JOAO"}));
}

TEST_F(MesasCartoesTest, ACardWithItsLocationTableNumberOrderAndPayments) {
  const TAnswer answer = Get("/cartoes/1000");
  EXPECT_EQ(answer.Status, 200);
  EXPECT_EQ(answer.ContentType, "application/json");
  EXPECT_EQ(answer.Body,
            "{\"id_pedido_mardo\":530,\"id_pedido_vexa\":53,\"numero\":1000,\"disponivel\":1,\"status\":0,"
            "\"observacao\":\"\",\"tipo\":\"C\",\"servicos\":0,\"empresa\":1,\"totaldesconto\":0,"
            "\"totalcouvert\":0,\"localizacao\":\"Mesa 7\",\"numero_mesa\":7,\"itens\":["
            "{\"id_item_pedido_mardo\":1030,\"id_produto\":108,\"descricao\":\"SUCO NATURAL\",\"valor_unitario\":9,"
            "\"quantidade\":2,\"total\":18,\"observacao\":\"\",\"meia_porcao\":\"N\",\"taxa_servico\":0,"
            "\"valor_servico\":0,\"local_consumo\":\"\",\"sabores\":[],"
            "\"complementos\":[{\"descricao\":\"GELO\",\"quantidade\":1,\"valor\":0}]}],"
            "\"pagamentos\":[],\"idregistro\":901}\r\n");
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01C1000 MOBILE:MARIA"}));

  for (const auto& [path, mesa] : {std::pair{"/cartoes/1001", 0}, {"/cartoes/1002", 0}}) {
    SCOPED_TRACE(path);
    const TJsonValue card = Json(Get(path));
    EXPECT_EQ(card["numero_mesa"], mesa);
    EXPECT_EQ(card["id_pedido_mardo"], "");
    EXPECT_EQ(card["idregistro"], 0);
  }
}

TEST_F(MesasCartoesTest, CardsThatAreNoneAreNotFound) {
  for (const char* path : {"/cartoes/abc", "/cartoes/12x", "/cartoes/999", "/cartoes/2500", "/cartoes/1003",
                           "/cartoes/1004", "/cartoes/1009", "/cartoes/1008", "/cartoes/99999999999"}) {
    SCOPED_TRACE(path);
    const TAnswer answer = Get(path);
    EXPECT_EQ(answer.Status, 404);
    EXPECT_EQ(answer.ContentType, "text/plain");
    EXPECT_EQ(answer.Body, "Cartao nao foi encontrado\r\n");
  }
  EXPECT_TRUE(Locks().empty());
}

TEST_F(MesasCartoesTest, OpeningACardDropsTheStationsTableAndATakenCardIsInUse) {
  EXPECT_EQ(Get("/mesas/5").Status, 200);
  EXPECT_EQ(Get("/cartoes/1000").Status, 200);
  EXPECT_EQ(Get("/mesas/2", "JOAO").Status, 200);
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01C1000 MOBILE:MARIA", "01M2 MOBILE:JOAO"}));

  const TAnswer taken = Get("/cartoes/1000", "JOAO");
  EXPECT_EQ(taken.Status, 423);
  EXPECT_EQ(taken.ContentType, "text/plain");
  EXPECT_EQ(taken.Body, "Cartao em uso\r\n");
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01C1000 MOBILE:MARIA", "01M2 MOBILE:JOAO"}));
}

TEST_F(MesasCartoesTest, WithTheCheckDigitTheDecodedCardIsLookedUpLockedAndAnswered) {
  zyl::Parametro(zyl::TParametroEnum::MardoValidarDigitoCartao)->SetValor(true);
  const TAnswer card = Get("/cartoes/10009");  // 0001000 and its EAN-8 check digit 9
  const TAnswer wrongDigit = Get("/cartoes/10008");
  const TAnswer plain = Get("/cartoes/1000");
  zyl::Parametro(zyl::TParametroEnum::MardoValidarDigitoCartao)->SetValor(false);
  ASSERT_EQ(card.Status, 200) << card.Body;
  EXPECT_EQ(Json(card)["numero"], 1000);
  EXPECT_EQ(Json(card)["id_pedido_mardo"], 530);
  EXPECT_EQ(Locks(), (std::vector<std::string>{"01C1000 MOBILE:MARIA"}));
  EXPECT_EQ(wrongDigit.Status, 404);
  EXPECT_EQ(plain.Status, 404);
}

TEST_F(MesasCartoesTest, TheTableOfACardsLocation) {
  struct {
    const char* localizacao;
    int mesa;
  } const cases[] = {
      {"Mesa 7", 7},       {"Mesa", 0},      {"Mesa x", 0},   {"Mesa ", 0},
      {"  Mesa 12  ", 12}, {"Mesa  12", 12}, {"mesa 12", 0},  // the word as written
      {"Mesa12", 0},       {"", 0},          {"Balcao 3", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(mardo::NumeroDaMesa(c.localizacao), c.mesa) << c.localizacao;
}

// The engine's message goes to the log only.
TEST_F(MesasCartoesTest, AFailureLoadingTheItemsAnswers500AndLogsTheMessage) {
  const TAnswer answer = Get("/mesas/4");
  EXPECT_EQ(answer.Status, 500);
  EXPECT_EQ(answer.ContentType, "text/plain");
  EXPECT_EQ(answer.Body, std::string(mardo::kFalhaInterna) + "\r\n");
  EXPECT_TRUE(Logged("Erro ao carregar itens do pedido 520: "));
}

TEST_F(MesasCartoesTest, APizzaOfThreeFlavoursReadsThirdsAndCountsItsComplementsPerPizza) {
  const TJsonValue items = mardo::ItensDoPedido(510, 1);
  ASSERT_EQ(items.size(), 1u);
  const TJsonValue& pizza = items[0];
  std::vector<std::string> keys;
  for (auto it = pizza.begin(); it != pizza.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id_item_pedido_mardo", "id_produto", "descricao", "quantidade",
                                            "observacao", "meia_porcao", "taxa_servico", "valor_servico",
                                            "local_consumo", "sabores", "complementos", "valor_unitario", "total"}));
  ASSERT_EQ(pizza["sabores"].size(), 3u);
  const struct {
    int id;
    const char* descricao;
    double valor;
  } expected[] = {{1, "1/3 CALABRESA", 48 * 0.6666 / 2},
                  {3, "1/3 PORTUGUESA", 60 * 0.6666 / 2},
                  {0, "1/3 MUSSARELA", 45 * 0.6668 / 2}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pizza["sabores"][i]["id_sabor"], expected[i].id);
    EXPECT_EQ(pizza["sabores"][i]["descricao"], expected[i].descricao);
    EXPECT_NEAR(pizza["sabores"][i]["valor"].get<double>(), expected[i].valor, 1e-9);
  }
  EXPECT_EQ(pizza["complementos"], TJsonValue::parse(R"([{"descricao":"BORDA CHEDDAR","quantidade":2,"valor":9.5}])"));
  EXPECT_EQ(pizza["valor_unitario"], 45.5);
  EXPECT_EQ(pizza["total"], 91);
}

TEST_F(MesasCartoesTest, AnOrderOrRegisterOfIdZeroHasNoItemsOrPayments) {
  EXPECT_EQ(mardo::ItensDoPedido(0, 1), TJsonValue::array());
  EXPECT_EQ(mardo::PagamentosDoRegistro(0, 1), TJsonValue::array());
  EXPECT_EQ(mardo::PagamentosDoRegistro(900, 3), TJsonValue::array());
}

TEST_F(MesasCartoesTest, TheWriteAnswerRule) {
  const TJsonValue two = TJsonValue::parse(R"([{"a":1},{"a":2}])");
  struct {
    int numero;
    TJsonValue linhas;
    const char* body;
  } const cases[] = {
      {0, two, "[{\"a\":1},{\"a\":2}]\r\n"},
      {-3, TJsonValue::array(), "[]\r\n"},
      {4, two, "{\"a\":1}\r\n"},
      {4, TJsonValue::array(), "{}\r\n"},
  };
  for (const auto& c : cases) {
    TFakeRequest fake;
    mardo::EscreverResposta(c.numero, c.linhas, *fake.Response);
    EXPECT_EQ(fake.Response->ContentType(), "application/json");
    EXPECT_EQ(fake.Body(), c.body);
  }
}

struct TFracao {
  const char* name;
  double pizza;
  double sabor;
  const char* texto;
};

class FracaoDoSaborTest : public ::testing::TestWithParam<TFracao> {};

TEST_P(FracaoDoSaborTest, ReadsTheShareAtTheStoredPrecision) {
  EXPECT_EQ(mardo::FracaoDoSabor(GetParam().pizza, GetParam().sabor), GetParam().texto);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FracaoDoSaborTest,
    ::testing::Values(TFracao{"whole", 1, 1, "1"}, TFracao{"half", 1, 0.5, "1/2"}, TFracao{"third", 1, 0.3333, "1/3"},
                      TFracao{"third_with_the_remainder", 1, 0.3334, "1/3"},  // missed at a fixed 0.0001
                      TFracao{"two_thirds", 1, 0.6667, "2/3"}, TFracao{"quarter", 1, 0.25, "1/4"},
                      TFracao{"tenth", 1, 0.1, "1/10"}, TFracao{"third_of_two_pizzas", 2, 0.6668, "1/3"},
                      TFracao{"half_of_two_pizzas", 2, 1, "1/2"}, TFracao{"two_whole", 1, 2, "2"},
                      TFracao{"no_fraction_up_to_ten", 1, 0.123, "1"}, TFracao{"pizza_of_zero", 0, 0.5, "1"}),
    [](const ::testing::TestParamInfo<TFracao>& info) { return std::string(info.param.name); });

}  // namespace
