// Orders posted, discounted and cancelled through the routes on the demo restaurant, as the app does it,
// with the rows, answers and log lines each leaves.

#include "api/app/PedidoMardoComposer.h"

#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/app/TextoLog.h"
#include "api/web/HTTPApplication.h"
#include "catalog/RegistroServicosProduto.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "foundation/data/Query.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/CapturaLog.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mardo {
namespace {

using test::BasicHeader;
using test::TFakeRequest;

struct TResposta {
  int Status = 0;
  std::string ContentType;
  std::string Body;
  TJsonValue Json;
};

// Tables 1 to 5 and cards 1000 and 1001 of the demo restaurant, whatever the demo already holds.
std::string Mesas() {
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
  static void SetUpTestSuite() {
    vexa::RegistrarServicosProduto();
    vexa::RegistrarServicosFinanceiros();
    SetUpDatabase(test::DemoScript() + Mesas());
    EnsureSession(1, "");
    RegistrarRotas(router_, app_);
  }

protected:
  void SetUp() override {
    for (const char* tabela : {"TMrdFilaImpressao", "TMrdAdicionalItem", "TMrdProdutosConsumidos", "TMrdMovimentacao"})
      Exec(std::string("DELETE FROM ") + tabela);
    Exec("UPDATE TMrdMesaCartao SET IdPedidoMardo = NULL, Localizacao = NULL");
    log_.emplace("composer-test");
  }
  void TearDown() override { log_.reset(); }

  static void Exec(const std::string& sql) { Main().ExecuteDirect(sql); }
  static zyl::Variant Valor(const std::string& sql) {
    zyl::IQueryPtr query = zyl::OpenQuery(sql);
    return query->Eof() ? zyl::Variant() : query->Fields()[0].Value();
  }
  static int Contar(const std::string& tabela, const std::string& condicao = "1=1") {
    return Valor("SELECT COUNT(*) FROM " + tabela + " WHERE " + condicao).AsInteger();
  }
  // Rows of the query, one text per row with its columns separated by '|'.
  static std::vector<std::string> Linhas(const std::string& sql) {
    std::vector<std::string> linhas;
    zyl::IQueryPtr query = zyl::OpenQuery(sql);
    for (; !query->Eof(); query->Next()) {
      std::string linha;
      for (zyl::TField& campo : query->Fields()) linha += (linha.empty() ? "" : "|") + zyl::Trim(campo.AsString());
      linhas.push_back(linha);
    }
    return linhas;
  }
  // Every committed row an order leaves, to compare before and after a refused request.
  static std::vector<std::string> Retrato() {
    std::vector<std::string> retrato;
    for (const char* sql :
         {"SELECT IdMovimentacao, Numero, Tipo, Situacao, TotalBruto FROM TMrdMovimentacao ORDER BY 1",
          "SELECT Id, IdMovimentacao, IdProduto, Quantidade FROM TMrdProdutosConsumidos ORDER BY 1",
          "SELECT IdPedido, IdItem, TipoPedido FROM TMrdFilaImpressao ORDER BY 1, 2",
          "SELECT Numero, Tipo, IdPedidoMardo, Localizacao FROM TMrdMesaCartao ORDER BY 1, 2",
          "SELECT COUNT(*) FROM TVdaPedido"})
      for (std::string& linha : Linhas(sql)) retrato.push_back(std::move(linha));
    return retrato;
  }

  static TResposta Post(const std::string& rota, const TJsonValue& corpo, const std::string& usuario = "MARIA",
                        const std::string& senha = "1234") {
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

  static TJsonValue Item(int idProduto, double quantidade, double unitario, bool novo = true) {
    return {{"novo", novo}, {"id_produto", idProduto}, {"quantidade", quantidade}, {"valor_unitario", unitario}};
  }
  static TJsonValue Pedido(int numero, TJsonValue itens, const char* tipo = "M", int idPedidoMardo = 0) {
    return {{"id_pedido_mardo", idPedidoMardo},
            {"numero", numero},
            {"id_atendente", 1},
            {"qtde_ocupantes", 2},
            {"tipo", tipo},
            {"itens", std::move(itens)}};
  }
  // A table order of 3 items: a burger with two complements and a note, a soda, fries.
  static TJsonValue TresItens(int numero = 1) {
    TJsonValue burguer = Item(101, 1, 28.90);
    burguer["observacao"] = "sem picles";
    burguer["complementos"] = {{{"descricao", "BACON EXTRA"}, {"valor", 5}, {"quantidade", 1}},
                               {{"descricao", "OVO"}, {"valor", 3}, {"quantidade", 2}}};
    return Pedido(numero, {burguer, Item(105, 2, 6.50), Item(112, 1, 32)});
  }

  bool Logou(const std::string& prefixo) const {
    for (const std::string& linha : log_->Mensagens())
      if (linha.rfind("PedidoMardo: " + prefixo, 0) == 0) return true;
    return false;
  }
  std::string LinhaDoLog(const std::string& prefixo) const {
    for (const std::string& linha : log_->Mensagens())
      if (linha.rfind("PedidoMardo: " + prefixo, 0) == 0) return linha;
    return {};
  }

  static inline THTTPRouter router_;
  static inline THTTPApplication app_{router_};
  std::optional<test::TCapturaLog> log_;
};

TEST_F(PedidoMardoComposerTest, NovoPedidoDeMesaComTresItens) {
  const TResposta resposta = Post("/pedidos", TresItens());
  ASSERT_EQ(resposta.Status, 200) << resposta.Body;
  EXPECT_EQ(resposta.ContentType, "application/json");
  std::vector<std::string> chaves;
  for (auto it = resposta.Json.begin(); it != resposta.Json.end(); ++it) chaves.push_back(it.key());
  EXPECT_EQ(chaves, (std::vector<std::string>{"status", "id_pedido_mardo", "totalbruto", "totalliquido",
                                              "totalservicos", "totalcouvert"}));
  EXPECT_EQ(resposta.Json["status"], 100);
  const int id = resposta.Json["id_pedido_mardo"].get<int>();
  ASSERT_GT(id, 0);
  // 28.90 + 5 + 2 x 3, 2 x 6.50, 32.00; MARIA's 10% service.
  EXPECT_DOUBLE_EQ(resposta.Json["totalbruto"].get<double>(), 84.90);
  EXPECT_DOUBLE_EQ(resposta.Json["totalliquido"].get<double>(), 93.39);
  EXPECT_DOUBLE_EQ(resposta.Json["totalservicos"].get<double>(), 8.49);
  EXPECT_DOUBLE_EQ(resposta.Json["totalcouvert"].get<double>(), 0);

  EXPECT_EQ(Linhas("SELECT Numero, Tipo, Situacao, PessoasQtde, Atendente FROM TMrdMovimentacao"),
            (std::vector<std::string>{"1|M|C|2|1"}));
  EXPECT_EQ(Valor("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = 1 AND Tipo = 'M'").AsInteger(), id);
  EXPECT_EQ(Linhas("SELECT Fila, IdPedido, TipoPedido FROM TMrdFilaImpressao"),
            (std::vector<std::string>(3, "0|" + std::to_string(id) + "|M")));
  EXPECT_EQ(Contar("TMrdFilaImpressao f JOIN TMrdProdutosConsumidos i ON i.Id = f.IdItem"), 3);
  EXPECT_EQ(Linhas("SELECT IdProduto, Descricao, Quantidade, Unitario, Observacao, TaxadeServico, NumeroMesa "
                   "FROM TMrdProdutosConsumidos ORDER BY Id"),
            (std::vector<std::string>{"101|X-BURGUER|1|28.9|sem picles|10|1", "105|COCA-COLA LATA 350ML|2|6.5||10|1",
                                      "112|BATATA FRITA|1|32||10|1"}));
  EXPECT_EQ(Linhas("SELECT a.Descricao, a.Valor, a.Quantidade FROM TMrdAdicionalItem a ORDER BY a.Descricao"),
            (std::vector<std::string>{"BACON EXTRA|5|1", "OVO|3|2"}));
  EXPECT_TRUE(Logou("/pedidos commit ok id_pedido_mardo=" + std::to_string(id)));
}

}  // namespace
}  // namespace mardo
