// Orders posted, discounted and cancelled through the routes on the demo restaurant, as the app does it,
// with the rows, answers and log lines each leaves.

#include "api/app/PedidoMardoComposer.h"

#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/app/TextoLog.h"
#include "api/web/ErrorAnswer.h"
#include "api/web/HTTPApplication.h"
#include "catalog/RegistroServicosProduto.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Query.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Client.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mardo {
namespace {

using test::BasicHeader;
using test::TFakeRequest;

// One route's answer. Json is filled only by Post and only when the content type is
// application/json; a 409 or 500 text answer stays in Body alone.
struct TResposta {
  int Status = 0;
  std::string ContentType;
  std::string Body;
  TJsonValue Json;
};

// Tables 1 to 5 and cards 1000 and 1001 of the demo restaurant, whatever the demo already holds.
std::string Mesas() {
  // Each statement inserts the row or, when it already exists, resets it to available with status
  // 0, so the script runs on any demo. Seven statements, each ending in ";\n", joined to the demo
  // script.
  std::string sql;
  for (const auto& [numero, tipo] : std::vector<std::pair<int, const char*>>{
           {1, "M"}, {2, "M"}, {3, "M"}, {4, "M"}, {5, "M"}, {1000, "C"}, {1001, "C"}})
    sql += zyl::Format(
        "UPDATE OR INSERT INTO TMrdMesaCartao (Numero, Tipo, Disponivel, Status) VALUES (%d, '%s', 1, 0) "
        "MATCHING (Numero, Tipo);\n",
        numero, tipo);
  return sql;
}

class PedidoMardoComposerTest : public test::AppDatabaseTest {
public:
  // The product and finance services are registered before the database is built. The tables
  // script runs after the demo script so it can overwrite the demo's rows.
  static void SetUpTestSuite() {
    vexa::RegistrarServicosProduto();
    vexa::RegistrarServicosFinanceiros();
    SetUpDatabase(test::DemoScript() + Mesas());
    EnsureSession(1, "");
    RegistrarRotas(router_, app_);
  }

protected:
  // Every test starts with no orders, items, complements or print rows, and with every table and
  // card unbound and without a location. Some tests call SetUp themselves between rounds; emplace
  // then replaces the log capture, so each round's log starts empty.
  void SetUp() override {
    for (const char* tabela : {"TMrdFilaImpressao", "TMrdAdicionalItem", "TMrdProdutosConsumidos", "TMrdMovimentacao"})
      Exec(std::string("DELETE FROM ") + tabela);
    Exec("UPDATE TMrdMesaCartao SET IdPedidoMardo = NULL, Localizacao = NULL");
    log_.emplace("composer-test");
  }
  void TearDown() override { log_.reset(); }

  static void Exec(const std::string& sql) { Main().ExecuteDirect(sql); }
  // First column of the first row; a null Variant when the query returns no rows.
  static zyl::Variant Valor(const std::string& sql) {
    zyl::IQueryPtr query = zyl::OpenQuery(sql);
    return query->Eof() ? zyl::Variant() : query->Fields()[0].Value();
  }
  // The default condition counts every row. The table text may carry an alias and a join, as the
  // print queue count joined to the items does.
  static int Contar(const std::string& tabela, const std::string& condicao = "1=1") {
    return Valor("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }
  // Rows of the query, one text per row with its columns separated by '|'.
  static std::vector<std::string> Linhas(const std::string& sql) {
    std::vector<std::string> linhas;
    zyl::IQueryPtr query = zyl::OpenQuery(sql);
    for (; !query->Eof(); query->Next()) {
      std::string linha;
      // Each column is trimmed and an empty or null column leaves an empty field, e.g.
      // "105|COCA-COLA LATA 350ML|2|6.5||10|1" for an item with no note.
      for (zyl::TField& campo : query->Fields()) linha += (linha.empty() ? "" : "|") + zyl::Trim(campo.AsString());
      linhas.push_back(linha);
    }
    return linhas;
  }
  // Every committed row an order leaves, to compare before and after a refused request.
  static std::vector<std::string> Retrato() {
    std::vector<std::string> retrato;
    // The lines of all five queries go into one vector in this fixed order. The last one counts
    // the sales, so a sale written and then rolled back would still show.
    for (const char* sql :
         {"SELECT IdMovimentacao, Numero, Tipo, Situacao, TotalBruto FROM TMrdMovimentacao ORDER BY 1",
          "SELECT Id, IdMovimentacao, IdProduto, Quantidade FROM TMrdProdutosConsumidos ORDER BY 1",
          "SELECT IdPedido, IdItem, TipoPedido FROM TMrdFilaImpressao ORDER BY 1, 2",
          "SELECT Numero, Tipo, IdPedidoMardo, Localizacao FROM TMrdMesaCartao ORDER BY 1, 2",
          "SELECT COUNT(*) FROM TVdaPedido"})
      for (std::string& linha : Linhas(sql)) retrato.push_back(std::move(linha));
    return retrato;
  }

  // Sends the JSON body as text with a Basic header, MARIA's by default. An unknown route falls to
  // the local handler and answers 404 instead of failing.
  static TResposta Post(const std::string& rota, const TJsonValue& corpo, const std::string& usuario = "MARIA",
                        const std::string& senha = "1234") {
    // Static, so the fallback handler is built once and reused by every call.
    static const THandler naoEncontrado = [](TRequest&, TResponse& response) { response.SetStatus(404); };
    TFakeRequest fake(rota, {"Authorization: " + BasicHeader(usuario, senha)}, zyl::JsonToText(corpo));
    router_.FindHandler(*fake.Request, naoEncontrado)(*fake.Request, *fake.Response);
    TResposta resposta;
    resposta.Status = fake.Response->Status();
    resposta.ContentType = fake.Response->ContentType();
    resposta.Body = fake.Body();
    if (resposta.ContentType == "application/json") resposta.Json = TJsonValue::parse(resposta.Body);
    return resposta;
  }

  // GET of a route, as MARIA.
  static TResposta Get(const std::string& rota) {
    static const THandler naoEncontrado = [](TRequest&, TResponse& response) { response.SetStatus(404); };
    TFakeRequest fake(rota, {"Authorization: " + BasicHeader("MARIA", "1234")});
    router_.FindHandler(*fake.Request, naoEncontrado)(*fake.Request, *fake.Response);
    return {fake.Response->Status(), fake.Response->ContentType(), fake.Body(), TJsonValue()};
  }

  // novo true marks an item to be saved. An item sent with false is counted as already sent and
  // discarded by the post.
  static TJsonValue Item(int idProduto, double quantidade, double unitario, bool novo = true) {
    return {{"novo", novo}, {"id_produto", idProduto}, {"quantidade", quantidade}, {"valor_unitario", unitario}};
  }
  // The items come as a list, not as a braced JSON value: braces around one value make an array of it for gcc
  // and a copy of it for clang.
  static TJsonValue Pedido(int numero, const std::vector<TJsonValue>& itens, const char* tipo = "M",
                           int idPedidoMardo = 0) {
    // id_pedido_mardo 0 means the app knows no order for the table. Tipo "M" is a table and "C" a
    // card; tests also send "B", "F" and "P". Every order has attendant 1 and two occupants.
    return {{"id_pedido_mardo", idPedidoMardo},
            {"numero", numero},
            {"id_atendente", 1},
            {"qtde_ocupantes", 2},
            {"tipo", tipo},
            {"itens", TJsonValue(itens)}};
  }
  // A table order of 3 items: a burger with two complements and a note, a soda, fries.
  static TJsonValue TresItens(int numero = 1) {
    // Gross total 84.90: burger 28.90 + 5 × 1 + 3 × 2 = 39.90, two sodas 13.00, fries 32.00.
    TJsonValue burguer = Item(101, 1, 28.90);
    burguer["observacao"] = "sem picles";
    burguer["complementos"] = {{{"descricao", "BACON EXTRA"}, {"valor", 5}, {"quantidade", 1}},
                               {{"descricao", "OVO"}, {"valor", 3}, {"quantidade", 2}}};
    return Pedido(numero, {burguer, Item(105, 2, 6.50), Item(112, 1, 32)});
  }

  // rfind at position 0 is a starts-with test on "PedidoMardo: " followed by the prefix.
  bool Logou(const std::string& prefixo) const {
    for (const std::string& linha : log_->Mensagens())
      if (linha.rfind("PedidoMardo: " + prefixo, 0) == 0) return true;
    return false;
  }
  // The first matching line in capture order; empty when no line matches.
  std::string LinhaDoLog(const std::string& prefixo) const {
    for (const std::string& linha : log_->Mensagens())
      if (linha.rfind("PedidoMardo: " + prefixo, 0) == 0) return linha;
    return {};
  }

  static inline THTTPRouter router_;
  static inline THTTPApplication app_{router_};
  // Optional so SetUp can build a fresh capture and TearDown can end it.
  std::optional<test::TCapturaLog> log_;
};

TEST_F(PedidoMardoComposerTest, NovoPedidoDeMesaComTresItens) {
  const TResposta resposta = Post("/pedidos", TresItens());
  ASSERT_EQ(resposta.Status, 200) << resposta.Body;
  EXPECT_EQ(resposta.ContentType, "application/json");
  std::vector<std::string> chaves;
  for (auto it = resposta.Json.begin(); it != resposta.Json.end(); ++it) chaves.push_back(it.key());
  // The answer's key order is asserted exactly, not just its keys.
  EXPECT_EQ(chaves, (std::vector<std::string>{"status", "id_pedido_mardo", "totalbruto", "totalliquido",
                                              "totalservicos", "totalcouvert"}));
  EXPECT_EQ(resposta.Json["status"], 100);
  const int id = resposta.Json["id_pedido_mardo"].get<int>();
  ASSERT_GT(id, 0);
  // 28.90 + 5 + 2 x 3, 2 x 6.50, 32.00; MARIA's 10% service.
  EXPECT_DOUBLE_EQ(resposta.Json["totalbruto"].get<double>(), 84.90);
  // 84.90 + 8.49 = 93.39, the 8.49 being 10% of 84.90.
  EXPECT_DOUBLE_EQ(resposta.Json["totalliquido"].get<double>(), 93.39);
  EXPECT_DOUBLE_EQ(resposta.Json["totalservicos"].get<double>(), 8.49);
  EXPECT_DOUBLE_EQ(resposta.Json["totalcouvert"].get<double>(), 0);

  EXPECT_EQ(Linhas("SELECT Numero, Tipo, Situacao, PessoasQtde, Atendente FROM TMrdMovimentacao"),
            (std::vector<std::string>{"1|M|C|2|1"}));
  EXPECT_EQ(Valor("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 1 AND Tipo = 'M'").AsInteger(), id);
  // One print row per item, all on queue 0, with the order's id and its type.
  EXPECT_EQ(Linhas("SELECT Fila, IdPedido, TipoPedido FROM TMrdFilaImpressao"),
            (std::vector<std::string>(3, "0|" + std::to_string(id) + "|M")));
  EXPECT_EQ(Contar("TMrdFilaImpressao f JOIN TMrdProdutosConsumidos i ON i.Id = f.IdItem"), 3);
  EXPECT_EQ(Linhas("SELECT IdProduto, Descricao, Quantidade, Unitario, Observacao, TaxadeServico, NumeroMesa "
                   "FROM TMrdProdutosConsumidos ORDER BY Id"),
            (std::vector<std::string>{"101|X-BURGUER|1|28.9|sem picles|10|1", "105|COCA-COLA LATA 350ML|2|6.5||10|1",
                                      "112|BATATA FRITA|1|32||10|1"}));
  // Complements become rows of their own with description, value and quantity; OVO keeps its
  // quantity 2 rather than a multiplied value.
  EXPECT_EQ(Linhas("SELECT a.Descricao, a.Valor, a.Quantidade FROM TMrdAdicionalItem a ORDER BY a.Descricao"),
            (std::vector<std::string>{"BACON EXTRA|5|1", "OVO|3|2"}));
  EXPECT_TRUE(Logou("/pedidos commit ok id_pedido_mardo=" + std::to_string(id)));
}

TEST_F(PedidoMardoComposerTest, PostagemSeguinteAcrescentaEDescartaOsItensJaEnviados) {
  const int id = Post("/pedidos", TresItens(2)).Json["id_pedido_mardo"].get<int>();
  // Clears the first post's lines so the log lines checked below are the second post's.
  log_->Limpar();
  TJsonValue corpo = TresItens(2);
  // The three items first sent are resent marked not new, plus a new 3 × 9.50 = 28.50, so the
  // gross total is 84.90 + 28.50 = 113.40.
  for (TJsonValue& item : corpo["itens"]) item["novo"] = false;
  corpo["itens"].push_back(Item(110, 3, 9.50));
  corpo["id_pedido_mardo"] = id;
  const TResposta resposta = Post("/pedidos", corpo);
  ASSERT_EQ(resposta.Status, 200) << resposta.Body;
  EXPECT_EQ(resposta.Json["id_pedido_mardo"], id);
  EXPECT_DOUBLE_EQ(resposta.Json["totalbruto"].get<double>(), 84.90 + 28.50);
  // Four items: the first post's three and the one new item; the three resent items write nothing.
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", "IdMovimentacao = " + std::to_string(id)), 4);
  EXPECT_EQ(Contar("TMrdFilaImpressao", "IdPedido = " + std::to_string(id)), 4);
  EXPECT_EQ(Contar("TMrdMovimentacao"), 1);
  // The first discarded item, index 0. Numbers carry four decimals, and the description is empty
  // because the item sent none.
  EXPECT_EQ(LinhaDoLog("/pedidos item descartado"),
            "PedidoMardo: /pedidos item descartado id_pedido_mardo=" + std::to_string(id) +
                " indice=0 motivo=novo_false id_produto=101 novo=N quantidade=1.0000 valor_unitario=28.9000 "
                "descricao=\"\"");
  // 124.74 is 113.40 plus its 10% service of 11.34.
  EXPECT_TRUE(Logou("/pedidos itens processados id_pedido_mardo=" + std::to_string(id) +
                    " gravados=1 descartados=3 itens_recebidos=4 total_liquido=124.7400"));

  // Without the order's id the table's open order takes the items; only already sent items save the header.
  corpo.erase("id_pedido_mardo");
  corpo["itens"] = TJsonValue::array({Item(110, 1, 9.50, false)});
  // The post carries only an item marked not new, yet answers the table's open order; the item
  // count stays at four.
  EXPECT_EQ(Post("/pedidos", corpo).Json["id_pedido_mardo"], id);
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", "IdMovimentacao = " + std::to_string(id)), 4);
}

TEST_F(PedidoMardoComposerTest, PizzaComMassaEBorda) {
  // The body as the app writes it: a single item, which braces in the test would build differently by compiler.
  const TResposta resposta = Post("/pedidos", TJsonValue::parse(R"({
    "id_pedido_mardo": 0, "numero": 3, "id_atendente": 1, "qtde_ocupantes": 2, "tipo": "M",
    "itens": [{"novo": true, "id_produto": 115, "quantidade": 1, "valor_unitario": 0, "observacao": "bem assada",
               "pizza": {"id_massa": 3, "id_borda": 2, "sabores": [{"id_sabor": 1}, {"id_sabor": 2}]}}]})"));
  ASSERT_EQ(resposta.Status, 200) << resposta.Body;
  // Half of 49.90 and of 45.00, the Pan crust 5.00 and the Catupiry edge 8.00.
  EXPECT_DOUBLE_EQ(resposta.Json["totalbruto"].get<double>(), 60.45);
  // The pizza's own row is the only one flagged 'S'. Each flavour becomes a row of quantity 0.5
  // whose IdItemOrigem points at it.
  const int idPizza = Valor("SELECT Id FROM TMrdProdutosConsumidos WHERE EhPizza = 'S'").AsInteger();
  EXPECT_EQ(Linhas("SELECT IdProduto, Descricao, Quantidade, Observacao, EhPizza, COALESCE(IdItemOrigem, 0) FROM "
                   "TMrdProdutosConsumidos ORDER BY Id"),
            (std::vector<std::string>{"115|PIZZA GRANDE|1|bem assada|S|0",
                                      "201|PIZZA GRANDE CALABRESA|0.5||N|" + std::to_string(idPizza),
                                      "203|PIZZA GRANDE MUSSARELA|0.5||N|" + std::to_string(idPizza)}));
  // The crust and edge sit on the pizza at full value (5, 8) and on each half-flavour row at half
  // value (2.5, 4).
  EXPECT_EQ(Linhas("SELECT i.IdProduto, a.Descricao, a.Valor FROM TMrdAdicionalItem a JOIN TMrdProdutosConsumidos i "
                   "ON i.Id = a.IdItem ORDER BY i.Id, a.Descricao"),
            (std::vector<std::string>{"115|BORDA CATUPIRY|8", "115|MASSA PAN|5", "201|BORDA CATUPIRY|4",
                                      "201|MASSA PAN|2.5", "203|BORDA CATUPIRY|4", "203|MASSA PAN|2.5"}));
  // Only the pizza's row is queued for printing, not its flavour rows.
  EXPECT_EQ(Linhas("SELECT IdItem, TipoPedido FROM TMrdFilaImpressao"),
            (std::vector<std::string>{std::to_string(idPizza) + "|M"}));
}

// What a post costs the database: its products are read together, so an item more costs its own row and no
// read of its product; an order of ten items like the app's (a pizza of two flavours, complements) stays
// within 70 statements.
TEST_F(PedidoMardoComposerTest, OsProdutosDaPostagemSaoLidosJuntos) {
  const auto comandos = [](int numero, const std::vector<TJsonValue>& itens) {
    // Counts the statements the main connection runs during one post, success expected.
    const uint64_t antes = Main().StatementCount();
    const TResposta resposta = Post("/pedidos", Pedido(numero, itens));
    EXPECT_EQ(resposta.Status, 200) << resposta.Body;
    return Main().StatementCount() - antes;
  };
  std::vector<TJsonValue> doze;
  for (int idProduto = 101; idProduto <= 112; ++idProduto) doze.push_back(Item(idProduto, 1, 10));
  // This first count is discarded: the parameters and column reads it includes happen only once.
  comandos(5, doze);  // the session's parameters and the tables' columns are read once
  // Twelve items cost exactly 11 statements more than one item: one row each, no per-item product
  // read. Each call opens a new order on a table still free.
  EXPECT_EQ(comandos(2, doze) - comandos(1, {Item(101, 1, 10)}), 11u);

  TJsonValue burguer = Item(101, 1, 28.90);
  burguer["complementos"] = TJsonValue::parse(R"([{"descricao": "BACON EXTRA", "valor": 5}, {"descricao": "OVO",
    "valor": 3}])");
  TJsonValue bacon = Item(103, 1, 31);
  bacon["complementos"] = TJsonValue::parse(R"([{"descricao": "CHEDDAR", "valor": 4, "quantidade": 2}])");
  TJsonValue pizza = Item(115, 1, 0);
  pizza["pizza"] =
      TJsonValue::parse(R"({"id_massa": 3, "id_borda": 2, "sabores": [{"id_sabor": 1}, {"id_sabor": 2}]})");
  std::vector<TJsonValue> itens{burguer, bacon, pizza};
  for (int idProduto : {102, 104, 105, 106, 110, 111, 112}) itens.push_back(Item(idProduto, 1, 10));
  // Burger with two complements, the 103 with one, a two-flavour pizza and seven plain items: ten
  // items in all.
  EXPECT_LE(comandos(3, itens), 70u);
}

// Nothing of a product outlives the post that read it: a change another program commits is what the next
// post takes (its description, and the fractions it now allows).
TEST_F(PedidoMardoComposerTest, ProdutoAlteradoPorOutroProgramaChegaAPostagemSeguinte) {
  const auto descricoes = [] {
    return Linhas("SELECT Descricao, Quantidade FROM TMrdProdutosConsumidos WHERE IdProduto = 107 ORDER BY Id");
  };
  // Product 107 is whole at first: one unit is accepted and half a unit is refused with 409.
  EXPECT_EQ(Post("/pedidos", Pedido(4, {Item(107, 1, 4)})).Status, 200);
  EXPECT_EQ(Post("/pedidos", Pedido(4, {Item(107, 0.5, 4)})).Status, 409);
  // A second attachment commits the product change outside the route's connection, as another
  // program would.
  auto outro = fb::Attachment::Attach(test::ParamsFor(Path()));
  const auto alterar = [&](const std::string& descricao, const char* fracionado) {
    auto transacao = outro->StartTransaction();
    outro->Execute(*transacao, "UPDATE TEstProduto SET Descricao = '" + descricao + "', Fracionado = '" + fracionado +
                                   "' WHERE IdProduto = 107");
    transacao->Commit();
  };
  // Once the product allows fractions, half a unit is accepted; switched back, it is refused
  // again.
  alterar("AGUA COM GAS 500ML", "S");
  EXPECT_EQ(Post("/pedidos", Pedido(4, {Item(107, 0.5, 4)})).Status, 200);
  alterar("AGUA MINERAL 500ML", "N");
  EXPECT_EQ(Post("/pedidos", Pedido(4, {Item(107, 0.5, 4)})).Status, 409);
  // Each saved row keeps the description read when it was posted: the first the original one, the
  // second the one committed before it.
  EXPECT_EQ(descricoes(), (std::vector<std::string>{"AGUA MINERAL 500ML|1", "AGUA COM GAS 500ML|0.5"}));
}

TEST_F(PedidoMardoComposerTest, PedidoDeCartaoGuardaALocalizacaoComoDado) {
  TJsonValue primeiro = Item(105, 1, 6.50);
  primeiro["local_consumo"] = "2";
  TJsonValue ultimo = Item(110, 1, 9.50);
  // Only the last item's local_consumo becomes the card's location, prefixed "Mesa ". Its quotes
  // are stored as written, so the text is kept as data.
  ultimo["local_consumo"] = "5' OR '1'='1";
  const TResposta resposta = Post("/pedidos", Pedido(1000, {primeiro, ultimo}, "C"));
  ASSERT_EQ(resposta.Status, 200) << resposta.Body;
  const int id = resposta.Json["id_pedido_mardo"].get<int>();
  EXPECT_EQ(Linhas("SELECT Numero, Tipo, IdPedidoMardo, Localizacao FROM TMrdMesaCartao WHERE IdPedidoMardo IS NOT "
                   "NULL"),
            (std::vector<std::string>{"1000|C|" + std::to_string(id) + "|Mesa 5' OR '1'='1"}));
  EXPECT_EQ(Linhas("SELECT DISTINCT TipoPedido FROM TMrdFilaImpressao"), (std::vector<std::string>{"C"}));
  EXPECT_EQ(Linhas("SELECT Tipo FROM TMrdMovimentacao"), (std::vector<std::string>{"C"}));
}

// The item's description: the app's when it sends one, else the product's; flavours and a half portion.
TEST_F(PedidoMardoComposerTest, DescricaoSaboresEMeiaPorcaoDoItem) {
  TJsonValue propria = Item(101, 1, 28.90);
  propria["descricao"] = "X-BURGUER DA CASA";
  TJsonValue branca = Item(102, 1, 26.50);
  // A description of blanks falls back to the product's own, X-SALADA.
  branca["descricao"] = "   ";
  TJsonValue suco = Item(108, 1, 9);
  // The flavours' descriptions are joined with commas into one column.
  suco["sabores"] = {{{"descricao", "LARANJA"}}, {{"descricao", "LIMAO"}}};
  TJsonValue porcao = Item(112, 1, 32);
  porcao["meiaporcao"] = "S";
  // A sabores text of one blank leaves the column empty; meiaporcao "S" is kept as written.
  porcao["sabores"] = " ";
  ASSERT_EQ(Post("/pedidos", Pedido(1, {propria, branca, suco, porcao})).Status, 200);
  EXPECT_EQ(Linhas("SELECT Descricao, Sabores, MeiaPorcao FROM TMrdProdutosConsumidos ORDER BY Id"),
            (std::vector<std::string>{"X-BURGUER DA CASA||N", "X-SALADA||N", "SUCO NATURAL 500ML|LARANJA,LIMAO|N",
                                      "BATATA FRITA||S"}));
}

// Every conflict of the request with the database: 409 with its text, nothing written.
TEST_F(PedidoMardoComposerTest, ConflitosRespondem409SemGravarNada) {
  // Setup for the cases: table 3 holds an open order and table 4 is bound to an order renumbered
  // to 9. Ticket 7 is open, ticket 8 is marked 'E' and table 5's order is marked 'A'. Another
  // company's order 900 also has number 7.
  const int mesa3 = Post("/pedidos", TresItens(3)).Json["id_pedido_mardo"].get<int>();
  const int mesa4 = Post("/pedidos", TresItens(4)).Json["id_pedido_mardo"].get<int>();
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET Numero = 9 WHERE IdMovimentacao = %d", mesa4));
  const int ficha = Post("/pedidos", Pedido(7, {Item(105, 1, 6.50)}, "B")).Json["id_pedido_mardo"].get<int>();
  const int fichaFaturada = Post("/pedidos", Pedido(8, {Item(105, 1, 6.50)}, "B")).Json["id_pedido_mardo"].get<int>();
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET Situacao = 'E' WHERE IdMovimentacao = %d", fichaFaturada));
  const int pago = Post("/pedidos", TresItens(5)).Json["id_pedido_mardo"].get<int>();
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET Situacao = 'A' WHERE IdMovimentacao = %d", pago));
  Exec("INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Tipo, Situacao) VALUES (2, 900, 7, 'B', 'C')");

  struct TCaso {
    const char* Nome;
    TJsonValue Corpo;
    const char* Mensagem;
  };
  // Each case is a fresh post; the first three cases name an order that is not table 3's, that
  // table 1 does not hold, or that has moved. The last two post to table 5, whose order awaits
  // checking, and to table 77, which has no row.
  const std::vector<TCaso> casos = {
      {"pedido de outra mesa", Pedido(3, {Item(105, 1, 6.5)}, "M", mesa3 + 1000),
       "Pedido não está mais vinculado à mesa/cartão. Recarregue a comanda."},
      {"mesa sem pedido aberto", Pedido(1, {Item(105, 1, 6.5)}, "M", mesa3),
       "Pedido não está mais vinculado à mesa/cartão. Recarregue a comanda."},
      {"pedido movido de mesa", Pedido(4, {Item(105, 1, 6.5)}, "M", mesa4),
       "Pedido informado não pertence à mesa/cartão selecionado."},
      {"ficha desconhecida", Pedido(7, {Item(105, 1, 6.5)}, "B", 99999),
       "Pedido informado pelo mobile não foi encontrado."},
      {"ficha de outra empresa", Pedido(7, {Item(105, 1, 6.5)}, "B", 900),
       "Pedido informado pelo mobile não foi encontrado."},
      {"ficha com outro numero", Pedido(6, {Item(105, 1, 6.5)}, "B", ficha),
       "Pedido informado não pertence à mesa/cartão selecionado."},
      {"ficha com outro tipo", Pedido(7, {Item(105, 1, 6.5)}, "P", ficha),
       "Pedido informado não pertence à mesa/cartão selecionado."},
      {"ficha faturada", Pedido(8, {Item(105, 1, 6.5)}, "F", fichaFaturada),
       "Pedido informado não está aberto para lançamento."},
      {"item sem produto", Pedido(1, {Item(105, 1, 6.5), Item(0, 1, 6.5)}),
       "Pedido possui itens invalidos. Atualize os produtos e envie novamente."},
      {"produto desconhecido", Pedido(1, {Item(9999, 1, 6.5)}),
       "Pedido possui itens invalidos. Atualize os produtos e envie novamente."},
      {"fracao de produto inteiro", Pedido(1, {Item(105, 1.5, 6.5)}),
       "Pedido possui itens invalidos. Atualize os produtos e envie novamente."},
      {"so itens ja enviados", Pedido(1, {Item(105, 1, 6.5, false)}),
       "Pedido sem itens validos. Atualize os produtos e envie novamente."},
      {"sem itens", Pedido(1, {}), "Pedido sem itens validos. Atualize os produtos e envie novamente."},
      {"mesa aguardando conferencia", Pedido(5, {Item(105, 1, 6.5)}),
       "Mesa/cartão foi alterado por outro terminal. Recarregue a comanda."},
      {"mesa inexistente", Pedido(77, {Item(105, 1, 6.5)}),
       "Mesa/cartão foi alterado por outro terminal. Recarregue a comanda."},
  };
  // One snapshot taken before all the cases; after each refusal the database must still equal it.
  const std::vector<std::string> antes = Retrato();
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    log_->Limpar();
    const TResposta resposta = Post("/pedidos", caso.Corpo);
    EXPECT_EQ(resposta.Status, 409);
    // The text answers end in "\r\n" after the message.
    EXPECT_EQ(resposta.Body, std::string(caso.Mensagem) + "\r\n");
    EXPECT_TRUE(Logou("/pedidos conflito id_pedido_mardo=")) << resposta.Body;
    EXPECT_EQ(Retrato(), antes);
  }
}

// A pizza the menu cannot build and an item the order refuses end the request with 500 after a rollback.
TEST_F(PedidoMardoComposerTest, FalhasRespondem500SemGravarNada) {
  // Builds a pizza item from the given size product and pizza data, with quantity 1 and price 0.
  const auto pizza = [](int idProduto, TJsonValue dados) {
    TJsonValue item = Item(idProduto, 1, 0);
    item["pizza"] = std::move(dados);
    return item;
  };
  const TJsonValue doisSabores = {{{"id_sabor", 1}}, {{"id_sabor", 2}}};
  struct TCaso {
    const char* Nome;
    TJsonValue Item;
    std::string Mensagem;
  };
  const std::vector<TCaso> casos = {
      {"tres sabores na grande", pizza(115, {{"sabores", {{{"id_sabor", 1}}, {{"id_sabor", 2}}, {{"id_sabor", 3}}}}}),
       "Limite de sabores atingido"},
      {"sem sabor", pizza(115, {{"sabores", TJsonValue::array()}}), "A pizza deve possuir ao menos um sabor."},
      {"sabor desconhecido", pizza(115, {{"sabores", {{{"id_sabor", 99}}}}}), "Sabor de pizza 99 nao encontrado."},
      {"massa desconhecida", pizza(115, {{"id_massa", 99}, {"sabores", doisSabores}}),
       "Massa de pizza 99 nao encontrada na categoria."},
      {"borda desconhecida", pizza(115, {{"id_borda", 98}, {"sabores", doisSabores}}),
       "Borda de pizza 98 nao encontrada na categoria."},
      {"produto desconhecido", pizza(9999, {{"sabores", doisSabores}}), "Produto do tamanho da pizza nao encontrado."},
      {"produto que nao e tamanho", pizza(101, {{"sabores", doisSabores}}),
       "Código de produto para criação da pizza inválido. O código deve ser de um produto do tamanho de pizza."},
      {"quantidade zero", Item(105, 0, 6.5), "Não pode inserir item com quantidade zero!"},
      {"valor zero", Item(105, 1, 0), "Item deve possuir um valor maior que zero!"},
  };
  const std::vector<std::string> antes = Retrato();
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    log_->Limpar();
    // Each failing item follows a valid one, so an unchanged snapshot shows the valid item was
    // rolled back too.
    const TResposta resposta = Post("/pedidos", Pedido(2, {Item(110, 1, 9.5), caso.Item}));
    EXPECT_EQ(resposta.Status, 500);
    EXPECT_EQ(resposta.Body, caso.Mensagem + "\r\n");
    // The order is new in every case, so the log names id 0.
    EXPECT_TRUE(Logou("/pedidos erro id_pedido_mardo=0 mensagem="));
    EXPECT_EQ(Retrato(), antes);
  }
}

TEST_F(PedidoMardoComposerTest, LinhasDoLogLimpas) {
  // Product 0 makes the item invalid. Its description holds double quotes, a CR LF and 80 letters.
  TJsonValue item = Item(0, 1, 2);
  item["descricao"] = "X-TUDO \"duplo\"\r\ncom " + std::string(80, 'a');
  Post("/pedidos", Pedido(1, {item}));
  // Double quotes become single quotes and CR LF two blanks. The text is cut at 80 characters plus
  // "...": "X-TUDO 'duplo'  com " is 20 characters, leaving room for 60 letters.
  EXPECT_EQ(LinhaDoLog("/pedidos item invalido"),
            "PedidoMardo: /pedidos item invalido antes do cabecalho id_pedido_mardo=0 indice=0 "
            "erro=\"id_produto nao informado\" id_produto=0 novo=S quantidade=1.0000 valor_unitario=2.0000 "
            "descricao=\"X-TUDO 'duplo'  com " +
                std::string(80 - 20, 'a') + "...\"");
  EXPECT_TRUE(
      Logou("/pedidos rejeitado antes do cabecalho id_pedido_mardo=0 motivo=itens_invalidos novos=1 "
            "invalidos=1 itens_recebidos=1"));
  EXPECT_TRUE(Logou("/pedidos conflito id_pedido_mardo=0 mensagem=\"Pedido possui itens invalidos."));
}

// A table bound to an order that is gone or invoiced takes a new one; an order paid awaiting checking,
// reserved or blocked keeps its table.
TEST_F(PedidoMardoComposerTest, VinculoAceitaMesaDePedidoExcluidoOuFaturado) {
  struct TCaso {
    const char* Nome;
    const char* Situacao;  // of the bound order; null: no such order
    int Status;
  };
  for (const TCaso& caso : std::vector<TCaso>{{"pedido excluido", nullptr, 200},
                                              {"faturado", "E", 200},
                                              {"aguardando conferencia", "A", 409},
                                              {"reservado", "R", 409},
                                              {"bloqueado", "B", 409},
                                              {"novo sem itens", "D", 409}}) {
    SCOPED_TRACE(caso.Nome);
    // Each case starts from cleared rows, with every table free.
    SetUp();
    // Table 2 is bound to order 4242; with no situation given, no row for that order exists.
    Exec("UPDATE TMrdMesaCartao SET IdPedidoMardo = 4242 WHERE Numero = 2 AND Tipo = 'M'");
    if (caso.Situacao)
      Exec(
          zyl::Format("INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Tipo, Situacao) VALUES (1, "
                      "4242, 2, 'M', '%s')",
                      caso.Situacao));
    const TResposta resposta = Post("/pedidos", TresItens(2));
    EXPECT_EQ(resposta.Status, caso.Status) << resposta.Body;
    const int vinculado = Valor("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 2 AND Tipo = 'M'").AsInteger();
    if (caso.Status == 200) {
      EXPECT_EQ(vinculado, resposta.Json["id_pedido_mardo"].get<int>());
      EXPECT_NE(vinculado, 4242);
    } else {
      EXPECT_EQ(resposta.Body, "Mesa/cartão foi alterado por outro terminal. Recarregue a comanda.\r\n");
      EXPECT_EQ(vinculado, 4242);
    }
  }
}

// A ticket named by the app is checked like a table's order and then takes the items.
TEST_F(PedidoMardoComposerTest, FichaInformadaRecebeOsItens) {
  // A post of type "F" is saved as a ticket of type "B".
  const int ficha = Post("/pedidos", Pedido(7, {Item(105, 1, 6.50)}, "F")).Json["id_pedido_mardo"].get<int>();
  EXPECT_EQ(Linhas("SELECT Tipo, Numero FROM TMrdMovimentacao"), (std::vector<std::string>{"B|7"}));
  const TResposta resposta = Post("/pedidos", Pedido(7, {Item(110, 1, 9.50)}, "B", ficha));
  ASSERT_EQ(resposta.Status, 200) << resposta.Body;
  EXPECT_EQ(resposta.Json["id_pedido_mardo"], ficha);
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", "IdMovimentacao = " + std::to_string(ficha)), 2);
  EXPECT_EQ(Linhas("SELECT DISTINCT TipoPedido FROM TMrdFilaImpressao"), (std::vector<std::string>{"B"}));
  // A ticket binds no table or card.
  EXPECT_EQ(Contar("TMrdMesaCartao", "IdPedidoMardo IS NOT NULL"), 0);
}

// Two terminals posting a new order to the same free table at once: one order, never a 500.
TEST_F(PedidoMardoComposerTest, DoisTerminaisNaMesmaMesaLivre) {
  // Five rounds, since a single race may happen not to overlap.
  for (int rodada = 0; rodada < 5; ++rodada) {
    SCOPED_TRACE(rodada);
    SetUp();
    std::atomic<int> prontos{0};
    TResposta respostas[2];
    std::vector<std::thread> terminais;
    for (TResposta& resposta : respostas) {
      // Each thread counts itself ready and spins until both are, so the two posts start as close
      // together as possible.
      terminais.emplace_back([&prontos, &resposta] {
        ++prontos;
        while (prontos < 2) std::this_thread::yield();
        resposta = Post("/pedidos", TresItens(5));
      });
    }
    for (std::thread& terminal : terminais) terminal.join();
    // Whichever way the race goes, there is one order and table 5 is bound to it.
    EXPECT_EQ(Contar("TMrdMovimentacao"), 1);
    const int id = Valor("SELECT IdMovimentacao FROM TMrdMovimentacao").AsInteger();
    EXPECT_EQ(Valor("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 5 AND Tipo = 'M'").AsInteger(), id);
    int gravados = 0;
    for (const TResposta& resposta : respostas) {
      if (resposta.Status == 200) {
        EXPECT_EQ(resposta.Json["id_pedido_mardo"], id);
        ++gravados;
      } else {
        EXPECT_EQ(resposta.Status, 409);
        EXPECT_EQ(resposta.Body, "Mesa/cartão foi alterado por outro terminal. Recarregue a comanda.\r\n");
      }
    }
    EXPECT_GE(gravados, 1);
    // Three items per post answered 200: both may succeed, the second joining the first's order.
    EXPECT_EQ(Contar("TMrdProdutosConsumidos"), 3 * gravados);
  }
}

// The terminal waiting for the table's row loses to the one that held it and committed: 409.
TEST_F(PedidoMardoComposerTest, CorridaPerdidaNaTravaDaMesa) {
  // The second attachment updates table 3's row and keeps its transaction open, so the post's own
  // update of that row must wait.
  auto outro = fb::Attachment::Attach(test::ParamsFor(Path()));
  auto segura = outro->StartTransaction();
  outro->Execute(*segura, "UPDATE TMrdMesaCartao SET Localizacao = 'outro terminal' WHERE Numero = 3 AND Tipo = 'M'");
  TResposta resposta;
  std::thread terminal([&resposta] { resposta = Post("/pedidos", TresItens(3)); });
  // Until the post waits on the row, seen by the engine's monitoring tables.
  bool esperando = false;
  // Polls up to 500 times, 10 ms apart, for an active statement whose text starts like the post's
  // update of the table's row.
  for (int tentativa = 0; tentativa < 500 && !esperando; ++tentativa) {
    auto olhar = outro->StartTransaction();
    esperando =
        std::get<int64_t>(
            outro
                ->QueryRow(*olhar,
                           "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT STARTING WITH "
                           "'UPDATE TMrdMesaCartao SET IdPedidoMardo = IdPedidoMardo'")
                ->at(0)) > 0;
    olhar->Commit();
    if (!esperando) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Committing lets the waiting post go on; it then finds the row changed and answers 409.
  segura->Commit();
  terminal.join();
  // Checked only after the join, so the post's thread never outlives a failed assertion.
  ASSERT_TRUE(esperando);
  EXPECT_EQ(resposta.Status, 409);
  EXPECT_EQ(resposta.Body, "Mesa/cartão foi alterado por outro terminal. Recarregue a comanda.\r\n");
  EXPECT_EQ(Contar("TMrdMovimentacao"), 0);
  EXPECT_TRUE(Logou("/pedidos conflito id_pedido_mardo=0"));
}

// One attendant posting to a table while another cancels its order, round after round. The cancel locks
// the table first, as the post does, so neither holds a row the other waits for: every answer is one of
// the routes' own (100, 404, 409), never a 500 deadlock; a cancelled order leaves no table bound to it;
// every item of a post answered 100 is in the database.
TEST_F(PedidoMardoComposerTest, CancelamentoEPostagensCorrendoNaMesmaMesa) {
  constexpr int kRodadas = 12;
  constexpr int kPostagens = 3;
  // Both threads start together: the attendant posting to table 4 and the cashier cancelling the
  // round's first order.
  std::map<int, int> itensEsperados;  // order -> items that posts answered 100 put in it
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    SCOPED_TRACE(rodada);
    const TResposta primeiro = Post("/pedidos", TresItens(4));
    ASSERT_EQ(primeiro.Status, 200) << primeiro.Body;
    const int id = primeiro.Json["id_pedido_mardo"].get<int>();
    // Each round's first post puts three items in its order.
    itensEsperados[id] += 3;
    std::atomic<int> prontos{0};
    std::vector<TResposta> postagens(kPostagens);
    TResposta cancelamento;
    std::thread garcom([&] {
      ++prontos;
      while (prontos < 2) std::this_thread::yield();
      // As the app: the order it last saw, or none after a conflict.
      int conhecido = id;
      for (TResposta& resposta : postagens) {
        resposta = Post("/pedidos", Pedido(4, TJsonValue::array({Item(105, 1, 6.5)}), "M", conhecido));
        // The next post names the order of a 200 answer, or none after a conflict.
        conhecido = resposta.Status == 200 ? resposta.Json["id_pedido_mardo"].get<int>() : 0;
      }
    });
    std::thread caixa([&] {
      ++prontos;
      while (prontos < 2) std::this_thread::yield();
      cancelamento = Post("/pedidos/cancelar", TJsonValue::parse("{\"id_pedido_mardo\": " + std::to_string(id) + "}"));
    });
    garcom.join();
    caixa.join();

    for (const TResposta& resposta : postagens) {
      if (resposta.Status == 200) {
        EXPECT_EQ(resposta.Json["status"], 100);
        itensEsperados[resposta.Json["id_pedido_mardo"].get<int>()] += 1;
      } else {
        EXPECT_EQ(resposta.Status, 409) << resposta.Body;
      }
    }
    // Any of these three statuses is acceptable; a 500 is not.
    EXPECT_TRUE(cancelamento.Status == 200 || cancelamento.Status == 404 || cancelamento.Status == 409)
        << cancelamento.Status << " " << cancelamento.Body;
    if (cancelamento.Status == 200) {
      EXPECT_EQ(cancelamento.Json["status"], 100);
      EXPECT_EQ(Contar("TMrdMovimentacao", "IdMovimentacao = " + std::to_string(id)), 0);
      EXPECT_EQ(Contar("TMrdMesaCartao", "IdPedidoMardo = " + std::to_string(id)), 0);
    }
    // No table bound to an order that is gone.
    EXPECT_EQ(Contar("TMrdMesaCartao m",
                     "m.IdPedidoMardo IS NOT NULL AND NOT EXISTS (SELECT 1 FROM TMrdMovimentacao p "
                     "WHERE p.IdMovimentacao = m.IdPedidoMardo)"),
              0);
    // The next round starts from a free table.
    const int aberto =
        Valor("SELECT COALESCE(IdPedidoMardo, 0) FROM TMrdMesaCartao WHERE Numero = 4 AND Tipo = 'M'").AsInteger();
    // A post that came after the cancel opened a new order on table 4. It is cancelled so that the
    // next round's first post again finds a free table.
    if (aberto != 0) {
      ASSERT_EQ(
          Post("/pedidos/cancelar", TJsonValue::parse("{\"id_pedido_mardo\": " + std::to_string(aberto) + "}")).Status,
          200);
    }
  }
  // The cancel deletes the order, not its item rows: every item answered 100 is still there.
  for (const auto& [pedido, itens] : itensEsperados)
    EXPECT_EQ(Contar("TMrdProdutosConsumidos", "IdMovimentacao = " + std::to_string(pedido)), itens) << pedido;
}

// A row held by a transaction that does not end: the post and the cancel wait for it no longer than the
// lock time-out, then answer 409 having written nothing.
TEST_F(PedidoMardoComposerTest, TravaPresaAlemDoLimiteResponde409) {
  // The order to cancel, and the snapshot that must survive both refused requests.
  const int id = Post("/pedidos", TresItens(3)).Json["id_pedido_mardo"].get<int>();
  const std::vector<std::string> antes = Retrato();
  auto outro = fb::Attachment::Attach(test::ParamsFor(Path()));
  auto segura = outro->StartTransaction();
  outro->Execute(*segura, "UPDATE TMrdMesaCartao SET Localizacao = 'outro terminal' WHERE Numero = 3 AND Tipo = 'M'");
  // Post and cancel run one after the other, each waiting out the lock time-out while table 3's
  // row is still held.
  const TResposta postagem = Post("/pedidos", TresItens(3));
  const TResposta cancelamento =
      Post("/pedidos/cancelar", TJsonValue::parse("{\"id_pedido_mardo\": " + std::to_string(id) + "}"));
  // Rolled back only after both answers are in.
  segura->Rollback();
  for (const TResposta* resposta : {&postagem, &cancelamento}) {
    EXPECT_EQ(resposta->Status, 409);
    EXPECT_EQ(resposta->Body, "Mesa/cartão foi alterado por outro terminal. Recarregue a comanda.\r\n");
  }
  EXPECT_EQ(Retrato(), antes);
}

TEST_F(PedidoMardoComposerTest, DescontoNumaTransacao) {
  const int id = Post("/pedidos", TresItens(1)).Json["id_pedido_mardo"].get<int>();
  const int faturado = Post("/pedidos", TresItens(2)).Json["id_pedido_mardo"].get<int>();
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET Situacao = 'E' WHERE IdMovimentacao = %d", faturado));
  const int aguardando = Post("/pedidos", TresItens(3)).Json["id_pedido_mardo"].get<int>();
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET Situacao = 'A' WHERE IdMovimentacao = %d", aguardando));
  Exec("INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Tipo, Situacao) VALUES (2, 900, 7, 'M', 'C')");
  // 84.90 of items and 8.49 of service.
  struct TCaso {
    const char* Nome;
    int Id;
    double Desconto;
    int Status;
    const char* Mensagem;
  };
  // The discount is checked against the 93.39 with service: 93.40 is refused and 93.39 accepted.
  // Id 0 answers 404 like an unknown order.
  const std::vector<TCaso> casos = {
      {"pedido desconhecido", 99999, 5, 404, "Pedido Mardo nao encontrado."},
      {"pedido de outra empresa", 900, 5, 404, "Pedido Mardo nao encontrado."},
      {"sem pedido", 0, 5, 404, "Pedido Mardo nao encontrado."},
      {"faturado", faturado, 5, 409, "Pedido faturado nao pode ser alterado."},
      {"aguardando conferencia", aguardando, 5, 409, "Pedido faturado nao pode ser alterado."},
      {"negativo", id, -0.01, 400, "Desconto invalido."},
      {"acima do total", id, 93.40, 400, "Desconto invalido."},
  };
  const std::vector<std::string> antes = Retrato();
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    const TResposta resposta =
        Post("/pedidos/atualizadesconto", {{"id_pedido_mardo", caso.Id}, {"total_desconto", caso.Desconto}});
    EXPECT_EQ(resposta.Status, caso.Status);
    EXPECT_EQ(resposta.Body, std::string(caso.Mensagem) + "\r\n");
    EXPECT_EQ(Retrato(), antes);
  }

  // The whole 93.39 first, then 5.00, which replaces it.
  for (const double desconto : {93.39, 5.0}) {
    SCOPED_TRACE(desconto);
    const TResposta resposta =
        Post("/pedidos/atualizadesconto", {{"id_pedido_mardo", id}, {"total_desconto", desconto}});
    EXPECT_EQ(resposta.Status, 200);
    EXPECT_EQ(resposta.Body, "");
    // The discount marks the order 'F' and keeps the amount as its text.
    EXPECT_EQ(Linhas(zyl::Format("SELECT Situacao, Desconto FROM TMrdMovimentacao WHERE IdMovimentacao = %d", id)),
              (std::vector<std::string>{"F|" + zyl::FloatToStr(desconto)}));
    // The sale rebuilt: its three lines and the service's, the discount, not registered. A discount of the
    // whole order takes the service with it: no line of nothing is left.
    const std::string venda = zyl::Format("(SELECT IdPedido FROM TMrdMovimentacao WHERE IdMovimentacao = %d)", id);
    EXPECT_EQ(Valor("SELECT Status FROM TVdaPedido WHERE Empresa = 1 AND IdPedido = " + venda).AsInteger(), 2);
    EXPECT_EQ(Linhas("SELECT IdProduto FROM TEstProdutoMovimento WHERE Empresa = 1 AND IdPedido = " + venda +
                     " ORDER BY IdProduto"),
              desconto > 84.90 ? (std::vector<std::string>{"101", "105", "112"})
                               : (std::vector<std::string>{"101", "105", "112", "901"}));
    // The sale's net total is 93.39 minus the discount, to half a cent.
    EXPECT_NEAR(Valor("SELECT TotalLiquido FROM TVdaPedido WHERE Empresa = 1 AND IdPedido = " + venda).AsFloat(),
                93.39 - desconto, 0.005);
  }
  // One sale row, carrying 5: the second discount replaced the first and did not add to it.
  EXPECT_EQ(Linhas("SELECT v.Desconto FROM TVdaPedido v JOIN TMrdMovimentacao m ON m.IdPedido = v.IdPedido AND "
                   "m.Empresa = v.Empresa WHERE m.IdMovimentacao = " +
                   std::to_string(id)),
            (std::vector<std::string>{"5"}));
}

TEST_F(PedidoMardoComposerTest, CancelamentoLiberaAMesa) {
  const int id = Post("/pedidos", TresItens(1)).Json["id_pedido_mardo"].get<int>();
  const int faturado = Post("/pedidos", TresItens(2)).Json["id_pedido_mardo"].get<int>();
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET Situacao = 'E' WHERE IdMovimentacao = %d", faturado));
  const int pago = Post("/pedidos", TresItens(3)).Json["id_pedido_mardo"].get<int>();
  // Order pago points at entry 77, which has one form line of 0.01, so it counts as paid.
  Exec(zyl::Format("UPDATE TMrdMovimentacao SET IdRegistro = 77 WHERE IdMovimentacao = %d", pago));
  Exec("INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor) VALUES (1, 1, 77, 0.01)");
  Exec("INSERT INTO TMrdMovimentacao (Empresa, IdMovimentacao, Numero, Tipo, Situacao) VALUES (2, 900, 7, 'M', 'C')");
  struct TCaso {
    const char* Nome;
    TJsonValue Corpo;
    int Status;
    const char* Mensagem;
  };
  // Both "id_pedido_mardo" and "idpedidomardo" name the order. A negative id is treated as a
  // missing one.
  const std::vector<TCaso> casos = {
      {"sem id", TJsonValue::object(), 400, "Pedido Mardo nao informado."},
      {"id negativo", {{"id_pedido_mardo", -3}}, 400, "Pedido Mardo nao informado."},
      {"desconhecido", {{"id_pedido_mardo", 99999}}, 404, "Pedido Mardo nao encontrado."},
      {"de outra empresa", {{"idpedidomardo", 900}}, 404, "Pedido Mardo nao encontrado."},
      {"com pagamento",
       {{"id_pedido_mardo", pago}},
       409,
       "Pedido possui pagamento registrado e nao pode ser cancelado."},
      {"faturado", {{"idpedidomardo", faturado}}, 409, "Pedido faturado nao pode ser cancelado."},
  };
  const std::vector<std::string> antes = Retrato();
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    const TResposta resposta = Post("/pedidos/cancelar", caso.Corpo);
    EXPECT_EQ(resposta.Status, caso.Status);
    EXPECT_EQ(resposta.Body, std::string(caso.Mensagem) + "\r\n");
    EXPECT_EQ(Retrato(), antes);
  }

  // The sale's id is read before the cancel deletes the order row that holds it.
  const std::string venda =
      Valor(zyl::Format("SELECT IdPedido FROM TMrdMovimentacao WHERE IdMovimentacao = %d", id)).AsString();
  const TResposta resposta = Post("/pedidos/cancelar", {{"idpedidomardo", id}});
  ASSERT_EQ(resposta.Status, 200) << resposta.Body;
  EXPECT_EQ(resposta.Body, "{\"status\":100,\"id_pedido_mardo\":" + std::to_string(id) + "}\r\n");
  EXPECT_EQ(Contar("TMrdMovimentacao", "IdMovimentacao = " + std::to_string(id)), 0);
  EXPECT_EQ(Contar("TVdaPedido", "Empresa = 1 AND IdPedido = " + venda), 0);
  // Table 1 is unbound, so the next post to it opens a new order.
  EXPECT_EQ(Contar("TMrdMesaCartao", "Numero = 1 AND Tipo = 'M' AND IdPedidoMardo IS NULL"), 1);
  // The item and kitchen rows stay for the desktop programs.
  EXPECT_EQ(Contar("TMrdProdutosConsumidos", "IdMovimentacao = " + std::to_string(id)), 3);
  EXPECT_EQ(Contar("TMrdFilaImpressao", "IdPedido = " + std::to_string(id)), 3);
  // The freed table takes the next order.
  const TResposta seguinte = Post("/pedidos", TresItens(1));
  EXPECT_EQ(seguinte.Status, 200) << seguinte.Body;
  EXPECT_NE(seguinte.Json["id_pedido_mardo"], id);
}

// Values the order's columns cannot hold or the table answer cannot read back, a complement that would be a
// hidden discount, a table number beyond 32 bits: refused with their message, nothing written; an order
// at the limits is accepted and its table answer works.
TEST_F(PedidoMardoComposerTest, EntradasForaDosLimitesSaoRecusadasSemGravarNada) {
  const auto comComplemento = [](const char* complemento) {
    TJsonValue item = Item(101, 1, 28.90);
    item["complementos"] = TJsonValue::parse(complemento);
    return item;
  };
  const auto comNumero = [](TJsonValue numero) {
    TJsonValue corpo = Pedido(2, TJsonValue::array({Item(105, 1, 6.5)}));
    corpo["numero"] = std::move(numero);
    return corpo;
  };
  // A pizza of 20 million units, past the quantity limit of 1,000,000.
  TJsonValue pizzaDemais = Item(115, 2e7, 0);
  pizzaDemais["pizza"] = TJsonValue::parse(R"({"sabores": [{"id_sabor": 1}]})");
  const TJsonValue milhao = Item(112, 1, 1000000);
  struct TCaso {
    const char* Nome;
    TJsonValue Corpo;
    int Status;
    std::string Mensagem;
  };
  const std::string invalidos = "Pedido possui itens invalidos. Atualize os produtos e envie novamente.";
  // A negative complement refuses the whole post, even when the other complements are valid. "Item
  // de dois milhoes" is 100000 × 20 = 2,000,000. Ten items of 1,000,000 make 10,000,000, and their
  // 10% service pushes the order past the order limit.
  const std::vector<TCaso> casos = {
      {"complemento negativo", Pedido(2, TJsonValue::array({comComplemento(R"([{"descricao": "X", "valor": -100}])")})),
       409, invalidos},
      {"complemento negativo entre outros",
       Pedido(2, TJsonValue::array(
                     {Item(105, 1, 6.5),
                      comComplemento(R"([{"descricao": "A", "valor": 2}, {"descricao": "B", "valor": -0.01}])")})),
       409, invalidos},
      {"quantidade de um bilhao", Pedido(2, TJsonValue::array({Item(105, 1e9, 100)})), 409,
       "Quantidade do item fora do limite (maximo 1.000.000)."},
      {"pizza de vinte milhoes", Pedido(2, TJsonValue::array({pizzaDemais})), 409,
       "Quantidade do item fora do limite (maximo 1.000.000)."},
      {"preco de dez milhoes", Pedido(2, TJsonValue::array({Item(105, 1, 1e7)})), 409,
       "Valor unitario do item fora do limite (maximo 1.000.000,00)."},
      {"preco negativo alem do limite", Pedido(2, TJsonValue::array({Item(105, 1, -1e7)})), 409,
       "Valor unitario do item fora do limite (maximo 1.000.000,00)."},
      {"complemento de dois milhoes",
       Pedido(2, TJsonValue::array({comComplemento(R"([{"descricao": "X", "valor": 2e6}])")})), 409,
       "Complemento do item fora do limite (valor maximo 1.000.000,00, quantidade maxima 1.000.000)."},
      {"complemento cinco milhoes de vezes",
       Pedido(2, TJsonValue::array({comComplemento(R"([{"descricao": "X", "valor": 1, "quantidade": 5e6}])")})), 409,
       "Complemento do item fora do limite (valor maximo 1.000.000,00, quantidade maxima 1.000.000)."},
      {"item de dois milhoes", Pedido(2, TJsonValue::array({Item(105, 100000, 20)})), 409,
       "Total do item fora do limite (maximo 1.000.000,00)."},
      {"pedido acima de dez milhoes com o servico",
       Pedido(2, TJsonValue::array({milhao, milhao, milhao, milhao, milhao, milhao, milhao, milhao, milhao, milhao})),
       409, "Total do pedido fora do limite (maximo 10.000.000,00)."},
      // The zero case, as the order's save refuses it, and numbers that would have been read as zero.
      {"mesa zero", comNumero(0), 500, "Número da Mesa/Cartão não pode ser zero"},
      {"mesa 2147483648", comNumero(2147483648LL), 500, "Número da Mesa/Cartão fora do limite: 2147483648"},
      {"mesa -2147483649", comNumero(-2147483649LL), 500, "Número da Mesa/Cartão fora do limite: -2147483649"},
      {"mesa 1e12", comNumero(1e12), 500, "Número da Mesa/Cartão fora do limite: 1000000000000"},
      {"mesa em texto", comNumero("99999999999"), 500, "Número da Mesa/Cartão fora do limite: 99999999999"},
  };
  const std::vector<std::string> antes = Retrato();
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    const TResposta resposta = Post("/pedidos", caso.Corpo);
    EXPECT_EQ(resposta.Status, caso.Status);
    EXPECT_EQ(resposta.Body, caso.Mensagem + "\r\n");
    EXPECT_EQ(Retrato(), antes);
  }
  // A number that fits keeps its way.
  EXPECT_EQ(Post("/pedidos", comNumero(2147483647)).Body,
            "Mesa/cartão foi alterado por outro terminal. Recarregue a comanda.\r\n");

  // At the limits: an item of R$ 1,000,000.00 and its service, a million units, read back to the cent.
  const TResposta aceito = Post("/pedidos", Pedido(2, TJsonValue::array({milhao, Item(105, 1000000, 0.01)})));
  ASSERT_EQ(aceito.Status, 200) << aceito.Body;
  const TResposta mesa = Get("/mesas/2");
  ASSERT_EQ(mesa.Status, 200) << mesa.Body;
  const TJsonValue itens = TJsonValue::parse(mesa.Body)["itens"];
  ASSERT_EQ(itens.size(), 2u) << mesa.Body;
  // dump shows whole numbers with no decimals, so the totals read back to the cent.
  EXPECT_EQ(itens[0]["total"].dump() + " " + itens[0]["valor_servico"].dump(), "1000000 100000");
  EXPECT_EQ(itens[1]["quantidade"].dump() + " " + itens[1]["total"].dump(), "1000000 10000");
}

// Totals as the answers show them: computed on money and rounded as the order rounds them, never a sum of
// doubles with its binary tail (3 x 1.15 is 3.4499999999999997 in doubles).
TEST_F(PedidoMardoComposerTest, TotaisEmCentavosNasRespostas) {
  TJsonValue pizza = Item(115, 3, 0);
  pizza["pizza"] = TJsonValue::parse(R"({"sabores": [{"id_sabor": 1}, {"id_sabor": 2}]})");
  TJsonValue complementado = Item(105, 3, 1.15);
  complementado["complementos"] = TJsonValue::parse(R"([{"descricao": "GELO", "valor": 0.1, "quantidade": 3}])");
  struct TCaso {
    const char* Nome;
    TJsonValue Itens;
    const char* Totais;  // totalbruto, totalliquido and totalservicos of the post's answer, with MARIA's 10%
  };
  // Gross, net and service as the answer prints them: 3 × 1.15 = 3.45 with 0.35 of service, 7 ×
  // 0.10 = 0.70 and 0.07. The complement adds 3 × 0.10, giving 3.75 and 0.37; the three pizzas
  // give 142.35 and 14.23.
  const std::vector<TCaso> casos = {
      {"tres de 1,15", TJsonValue::array({Item(105, 3, 1.15)}), "3.45 3.8 0.35"},
      {"sete de 0,10", TJsonValue::array({Item(105, 7, 0.1)}), "0.7 0.77 0.07"},
      {"0,10 mais 0,20", TJsonValue::array({Item(105, 1, 0.1), Item(110, 1, 0.2)}), "0.3 0.33 0.03"},
      {"com complemento em dizimos", TJsonValue::array({complementado}), "3.75 4.12 0.37"},
      // Each flavour 1.5 of 3: 74.85 + 67.50.
      {"pizza de tres", TJsonValue::array({pizza}), "142.35 156.58 14.23"},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    // Each case starts with table 1 free, so its answer holds that case's items alone.
    SetUp();
    const TResposta resposta = Post("/pedidos", Pedido(1, caso.Itens));
    ASSERT_EQ(resposta.Status, 200) << resposta.Body;
    EXPECT_EQ(resposta.Json["totalbruto"].dump() + " " + resposta.Json["totalliquido"].dump() + " " +
                  resposta.Json["totalservicos"].dump(),
              caso.Totais);
    // The table answer: every amount with at most four decimals, as its columns keep them.
    const TResposta mesa = Get("/mesas/1");
    ASSERT_EQ(mesa.Status, 200) << mesa.Body;
    bool fracaoLonga = false;
    // For each '.' preceded by a digit, counts the digits that follow. More than four flags an
    // amount with a binary tail.
    for (size_t ponto = mesa.Body.find('.'); ponto != std::string::npos; ponto = mesa.Body.find('.', ponto + 1)) {
      size_t fim = ponto + 1;
      while (fim < mesa.Body.size() && std::isdigit(static_cast<unsigned char>(mesa.Body[fim]))) ++fim;
      if (ponto > 0 && std::isdigit(static_cast<unsigned char>(mesa.Body[ponto - 1])) && fim - ponto - 1 > 4)
        fracaoLonga = true;
    }
    EXPECT_FALSE(fracaoLonga) << mesa.Body;
  }
  // Table 1 now holds only the last case's order: the three pizzas.
  const TJsonValue itens = TJsonValue::parse(Get("/mesas/1").Body)["itens"];
  ASSERT_EQ(itens.size(), 1u);
  // 142.35 / 3 = 47.45 a pizza. Each flavour's value is half of its price, 49.90 and 45.00.
  EXPECT_EQ(itens[0]["valor_unitario"].dump() + " " + itens[0]["total"].dump(), "47.45 142.35");
  EXPECT_EQ(itens[0]["sabores"][0]["valor"].dump() + " " + itens[0]["sabores"][1]["valor"].dump(), "24.95 22.5");
}

// A text of a new item longer than the column that keeps it refuses the post, naming the field, with nothing
// written.
TEST_F(PedidoMardoComposerTest, UmTextoMaiorQueSuaColunaRecusaAPostagem) {
  // An item whose given field is a text of the given length, all 'x'.
  const auto comTexto = [](const char* campo, std::size_t tamanho) {
    TJsonValue item = Item(101, 1, 28.90);
    item[campo] = std::string(tamanho, 'x');
    return item;
  };
  TJsonValue complemento = Item(101, 1, 28.90);
  complemento["complementos"] = {{{"descricao", std::string(101, 'c')}, {"valor", 1}, {"quantidade", 1}}};
  TJsonValue noCartao = Item(110, 1, 9.50);
  noCartao["local_consumo"] = std::string(56, '7');
  struct TCaso {
    const char* Nome;
    TJsonValue Corpo;
    const char* Mensagem;
  };
  // Each case holds a single over-long text. It is refused with 400 naming the field.
  const std::vector<TCaso> casos = {
      {"observacao", Pedido(1, {comTexto("observacao", 501)}), "observacao maior que o tamanho permitido."},
      {"descricao", Pedido(1, {comTexto("descricao", 201)}), "descricao maior que o tamanho permitido."},
      {"sabores", Pedido(1, {comTexto("sabores", 501)}), "sabores maior que o tamanho permitido."},
      {"complemento", Pedido(1, {complemento}), "descricao do complemento maior que o tamanho permitido."},
      {"local de consumo", Pedido(1000, {noCartao}, "C"), "local_consumo maior que o tamanho permitido."},
  };
  const std::vector<std::string> antes = Retrato();
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    const TResposta resposta = Post("/pedidos", caso.Corpo);
    EXPECT_EQ(resposta.Status, 400);
    EXPECT_EQ(resposta.Body, std::string(caso.Mensagem) + "\r\n");
    EXPECT_EQ(Retrato(), antes);
  }
  // At the column's length the text is kept.
  const TResposta noLimite = Post("/pedidos", Pedido(1, {comTexto("observacao", 500)}));
  EXPECT_EQ(noLimite.Status, 200) << noLimite.Body;
}

// A post carrying more than one post may is refused with 400 before any row is locked, read or written: too
// many items, or an item with too many complements or flavours (an ordinary item's or a pizza's). At the bounds
// it is saved.
TEST_F(PedidoMardoComposerTest, PostagemAlemDosLimitesRecusadaAntesDeLerOuGravar) {
  // A JSON array of the given number of elements, built by the given function from each index.
  const auto lista = [](std::size_t quantos, const std::function<TJsonValue(std::size_t)>& elemento) {
    TJsonValue valores = TJsonValue::array();
    for (std::size_t i = 0; i < quantos; ++i) valores.push_back(elemento(i));
    return valores;
  };
  const auto complementos = [&](std::size_t quantos) {
    TJsonValue item = Item(101, 1, 28.90);
    item["complementos"] = lista(quantos, [](std::size_t i) {
      return TJsonValue{{"descricao", "EXTRA " + std::to_string(i)}, {"valor", 1}, {"quantidade", 1}};
    });
    return item;
  };
  const auto sabores = [&](std::size_t quantos) {
    TJsonValue item = Item(108, 1, 9);
    item["sabores"] = lista(quantos, [](std::size_t i) { return TJsonValue("FRUTA " + std::to_string(i)); });
    return item;
  };
  TJsonValue pizza = Item(115, 1, 0);
  // A pizza with one flavour more than the maximum, all the same flavour.
  pizza["pizza"] = {{"sabores", lista(kMaximoSaboresPorItem + 1, [](std::size_t) {
                       return TJsonValue{{"id_sabor", 1}};
                     })}};
  const auto itens = [](std::size_t quantos) { return std::vector<TJsonValue>(quantos, Item(105, 1, 6.5)); };
  struct TCaso {
    const char* Nome;
    TJsonValue Corpo;
    std::string Mensagem;
  };
  const std::string itensDemais = "Pedido com mais de " + std::to_string(kMaximoItensPorPostagem) + " itens.";
  const std::string saboresDemais = "Item com mais de " + std::to_string(kMaximoSaboresPorItem) + " sabores.";
  const std::vector<TCaso> casos = {
      {"um item alem", Pedido(1, itens(kMaximoItensPorPostagem + 1)), itensDemais},
      {"cem mil itens", Pedido(1, itens(100000)), itensDemais},
      {"complementos", Pedido(1, {complementos(kMaximoComplementosPorItem + 1)}),
       "Item com mais de " + std::to_string(kMaximoComplementosPorItem) + " complementos."},
      {"sabores", Pedido(1, {sabores(kMaximoSaboresPorItem + 1)}), saboresDemais},
      {"sabores da pizza", Pedido(1, {pizza}), saboresDemais},
  };
  const std::vector<std::string> antes = Retrato();
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    log_->Limpar();
    const TResposta resposta = Post("/pedidos", caso.Corpo);
    EXPECT_EQ(resposta.Status, 400);
    EXPECT_EQ(resposta.Body, caso.Mensagem + "\r\n");
    EXPECT_EQ(Retrato(), antes);
    EXPECT_EQ(LinhaDoLog("/pedidos rejeitado"),
              "PedidoMardo: /pedidos rejeitado id_pedido_mardo=0 mensagem=\"" + caso.Mensagem + "\"");
    EXPECT_FALSE(Logou("/pedidos recebido"));  // refused before the table was locked and the products read
  }

  // The maximum minus two plain items, one with the most complements and one with the most
  // flavours: exactly the maximum number of items.
  std::vector<TJsonValue> noLimite = itens(kMaximoItensPorPostagem - 2);
  noLimite.push_back(complementos(kMaximoComplementosPorItem));
  noLimite.push_back(sabores(kMaximoSaboresPorItem));
  const TResposta aceita = Post("/pedidos", Pedido(1, noLimite));
  ASSERT_EQ(aceita.Status, 200) << aceita.Body;
  EXPECT_EQ(aceita.Json["status"], 100);
  EXPECT_EQ(Contar("TMrdProdutosConsumidos"), static_cast<int>(kMaximoItensPorPostagem));
  // The accepted post writes every complement and queues every item.
  EXPECT_EQ(Contar("TMrdAdicionalItem"), static_cast<int>(kMaximoComplementosPorItem));
  EXPECT_EQ(Contar("TMrdFilaImpressao"), static_cast<int>(kMaximoItensPorPostagem));
}

// A failure of the database answers 500 with a short message; the engine's text stays in the log.
TEST_F(PedidoMardoComposerTest, UmaFalhaDoBancoRespondeSemOTextoDoMotor) {
  // The trigger divides by zero on each print row insert, so the post fails after writing its
  // order rows. It is dropped right after the post, so no later test meets it.
  Exec(
      "CREATE TRIGGER TESTE_FALHA_FILA FOR TMrdFilaImpressao BEFORE INSERT AS DECLARE x INTEGER; BEGIN "
      "x = 1 / (NEW.Fila - NEW.Fila); END");
  const TResposta resposta = Post("/pedidos", TresItens(2));
  Exec("DROP TRIGGER TESTE_FALHA_FILA");
  EXPECT_EQ(resposta.Status, 500);
  EXPECT_EQ(resposta.Body, std::string(kFalhaInterna) + "\r\n");
  EXPECT_TRUE(Logou("/pedidos erro id_pedido_mardo=0")) << LinhaDoLog("/pedidos");
  // The engine's text reaches some log line while the answer carries only kFalhaInterna.
  bool motorNoLog = false;
  for (const std::string& linha : log_->Mensagens())
    motorNoLog = motorNoLog || linha.find("divide") != std::string::npos;
  EXPECT_TRUE(motorNoLog);
  // The failure rolled back the order written before the print rows.
  EXPECT_EQ(Contar("TMrdMovimentacao"), 0);
}

// What an answer may tell of a failure.
TEST(ErrorAnswerTextTest, SoAsMensagensDoSistemaSemODoMotor) {
  struct TCaso {
    const char* Nome;
    std::function<void()> Falha;
    std::string Resposta;
  };
  // Only a plain system message passes through unchanged. A deadlock becomes a fixed text without
  // its statement. Engine errors, a message embedding engine text or a file path, and any other
  // exception become kFalhaInterna.
  const std::vector<TCaso> casos = {
      {"mensagem do sistema", [] { throw zyl::ZylException("Mesa/cartão foi alterado por outro terminal."); },
       "Mesa/cartão foi alterado por outro terminal."},
      {"conflito sem o comando",
       [] { throw zyl::EFirebirdDeadlock("UPDATE TMrdMesaCartao SET IdPedidoMardo = 1 WHERE Numero = 2"); },
       "Conflito na gravação dos dados! (Deadlock)"},
      {"erro do motor",
       [] {
         throw fb::Error(
             "Dynamic SQL Error\n-SQL error code = -303\n-arithmetic exception, numeric overflow, or "
             "string truncation\n-string right truncation",
             {}, -303);
       },
       kFalhaInterna},
      {"mensagem propria com o texto do motor",
       [] { throw zyl::EFalhaNaGravacao("Falha: violation of PRIMARY or UNIQUE KEY constraint \"TVDAPEDIDO_PK\""); },
       kFalhaInterna},
      {"caminho de arquivo", [] { throw zyl::ZylException("Falha ao gravar em /var/lib/firebird/data/ERP.FDB"); },
       kFalhaInterna},
      {"outra excecao", [] { throw std::runtime_error("basic_string::substr"); }, kFalhaInterna},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    try {
      caso.Falha();
      // Reached only when the case does not throw.
      ADD_FAILURE();
    } catch (const std::exception& e) {
      EXPECT_EQ(ErrorAnswerText(e), caso.Resposta);
    }
  }
}

// A write conflict's message is written with the statement that failed: the statement is for the log only.
TEST(MensagemDeErroTest, ConflitoDeGravacaoSemOComando) {
  const zyl::EFirebirdDeadlock conflito("UPDATE TMrdMesaCartao SET IdPedidoMardo = 1 WHERE Numero = 2");
  EXPECT_NE(std::string(conflito.what()).find("UPDATE TMrdMesaCartao"), std::string::npos);
  EXPECT_EQ(zyl::UserMessage(conflito), "Conflito na gravação dos dados! (Deadlock)");
  // Any other exception's message is its own what().
  EXPECT_EQ(zyl::UserMessage(std::runtime_error("outra")), "outra");
}

// Input text, limit in characters, and the cleaned text expected.
struct CasoTextoLog {
  const char* Texto;
  std::size_t Limite;
  const char* Limpo;
};

class LimparTextoLogTest : public ::testing::TestWithParam<CasoTextoLog> {};

TEST_P(LimparTextoLogTest, UmaLinhaSemAspasDuplasECortada) {
  EXPECT_EQ(LimparTextoLog(GetParam().Texto, GetParam().Limite), GetParam().Limpo);
}

// Text exactly at the limit stays whole; one character beyond is cut to the limit and followed by
// "...".
INSTANTIATE_TEST_SUITE_P(Casos, LimparTextoLogTest,
                         ::testing::Values(CasoTextoLog{"curto", 80, "curto"},
                                           CasoTextoLog{"a\r\nb\"c\"", 80, "a  b'c'"},
                                           CasoTextoLog{"abcdef", 6, "abcdef"}, CasoTextoLog{"abcdefg", 6, "abcdef..."},
                                           // Characters, not bytes: a cut never splits one.
                                           CasoTextoLog{"çãoçãoç", 6, "çãoção..."}),
                         [](const auto& info) { return test::CaseName(info.index, info.param.Texto); });

}  // namespace
}  // namespace mardo
