// First orders of many tables posted at once, as a busy evening starts: every post gets its own order and
// sale, and no post waits on another's uncommitted rows, also after the sales' generator fell behind the
// stored sales. Run on the embedded engine and on the local Firebird server, where a post waiting on
// another's row stalls until that one commits.

#include "api/app/Rotas.h"
#include "api/app/SessaoAtivaMardoAPI.h"
#include "api/web/HTTPApplication.h"
#include "catalog/RegistroServicosProduto.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "foundation/data/Query.h"
#include "foundation/util/Format.h"
#include "tests/api/app/AppFixture.h"
#include "tests/support/FirebirdServer.h"

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace mardo {
namespace {

using test::BasicHeader;
using test::TFakeRequest;

constexpr int kTerminais = 16;
constexpr int kRodadas = 20;
constexpr int kPrimeiraMesa = 501;
// A post that waits on another's row longer than this fails (409), so a wait shows as a wrong answer.
constexpr int kEsperaMaxima = 2;

// The app's order of ten items: complements on two, a pizza of two flavours with crust and edge.
std::string DezItens(int mesa) {
  return zyl::Format(
      R"({"numero":%d,"tipo":"M","id_atendente":1,"qtde_ocupantes":2,"itens":[)"
      R"({"novo":true,"id_produto":101,"quantidade":1,"valor_unitario":28.9,"complementos":[)"
      R"({"descricao":"BACON EXTRA","valor":5,"quantidade":1},{"descricao":"OVO","valor":3,"quantidade":1}]},)"
      R"({"novo":true,"id_produto":103,"quantidade":1,"valor_unitario":31,"complementos":[)"
      R"({"descricao":"CHEDDAR","valor":4,"quantidade":2}]},)"
      R"({"novo":true,"id_produto":115,"quantidade":1,"pizza":{"id_massa":3,"id_borda":2,)"
      R"("sabores":[{"id_sabor":1},{"id_sabor":2}]}},)"
      R"({"novo":true,"id_produto":102,"quantidade":1,"valor_unitario":10},)"
      R"({"novo":true,"id_produto":104,"quantidade":1,"valor_unitario":10},)"
      R"({"novo":true,"id_produto":105,"quantidade":1,"valor_unitario":10},)"
      R"({"novo":true,"id_produto":106,"quantidade":1,"valor_unitario":10},)"
      R"({"novo":true,"id_produto":110,"quantidade":1,"valor_unitario":10},)"
      R"({"novo":true,"id_produto":111,"quantidade":1,"valor_unitario":10},)"
      R"({"novo":true,"id_produto":112,"quantidade":1,"valor_unitario":10}]})",
      mesa);
}

// The terminals' tables, free.
std::string Mesas() {
  std::string sql;
  for (int mesa = kPrimeiraMesa; mesa < kPrimeiraMesa + kTerminais; ++mesa)
    sql += zyl::Format("INSERT INTO TMrdMesaCartao (Numero, Tipo, Disponivel, Status) VALUES (%d, 'M', 1, 0);\n", mesa);
  return sql;
}

struct TResposta {
  int Status = 0;
  std::string Body;
};

class PrimeirosPedidos : public test::AppDatabaseTest {
protected:
  static void Preparar() {
    vexa::RegistrarServicosProduto();
    vexa::RegistrarServicosFinanceiros();
    EnsureSession(1, "");
    RegistrarRotas(router_, app_);
  }

  static zyl::Variant Valor(const std::string& sql) {
    zyl::IQueryPtr query = zyl::OpenQuery(sql);
    return query->Eof() ? zyl::Variant() : query->Fields()[0].Value();
  }

  static TResposta Post(const std::string& corpo) {
    static const THandler naoEncontrado = [](TRequest&, TResponse& response) { response.SetStatus(404); };
    TFakeRequest fake("/pedidos", {"Authorization: " + BasicHeader("MARIA", "1234")}, corpo);
    router_.FindHandler(*fake.Request, naoEncontrado)(*fake.Request, *fake.Response);
    return {fake.Response->Status(), fake.Body()};
  }

  // Rounds of every terminal posting its table's first order at once, each terminal a thread that keeps its
  // attachment as the server's workers do; the tables are freed before each round. The first round meets the
  // company's sales generator missing: the first post of a fresh database creates it.
  void PostarRodadas(int rodadas = kRodadas, bool esperaLimitada = true) {
    // Each terminal's thread attaches with the main connection's settings.
    const int esperaAnterior = Main().Params().LockTimeout;
    if (esperaLimitada) Main().Params().LockTimeout = kEsperaMaxima;
    std::vector<std::vector<TResposta>> respostas(rodadas, std::vector<TResposta>(kTerminais));
    int rodada = 0;
    std::barrier largada(kTerminais, [&rodada, rodadas]() noexcept {
      try {
        zyl::ExecuteSQL("UPDATE TMrdMesaCartao SET IdPedidoMardo = NULL");
        // Half-way, the sales' generator goes back behind the stored sales, as an engine stopped before it
        // wrote the generator leaves it: every id it gives is taken.
        if (rodadas > 1 && rodada++ == rodadas / 2)
          zyl::ExecuteSQL("ALTER SEQUENCE TVDAPEDIDO_EMPRESA_1_GEN RESTART WITH 0");
      } catch (...) {
      }
    });
    std::vector<std::thread> terminais;
    for (int t = 0; t < kTerminais; ++t) {
      terminais.emplace_back([&, t] {
        for (int rodada = 0; rodada < rodadas; ++rodada) {
          largada.arrive_and_wait();
          respostas[rodada][t] = Post(DezItens(kPrimeiraMesa + t));
        }
      });
    }
    for (std::thread& terminal : terminais) terminal.join();
    std::set<int> pedidos;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
      SCOPED_TRACE(rodada);
      std::set<int> daRodada;
      for (const TResposta& resposta : respostas[rodada]) {
        ASSERT_EQ(resposta.Status, 200) << resposta.Body;
        const zyl::TJsonValue json = zyl::TJsonValue::parse(resposta.Body);
        EXPECT_EQ(json["status"], 100);
        daRodada.insert(json["id_pedido_mardo"].get<int>());
      }
      EXPECT_EQ(daRodada.size(), static_cast<size_t>(kTerminais));
      pedidos.insert(daRodada.begin(), daRodada.end());
    }
    Main().Params().LockTimeout = esperaAnterior;
    EXPECT_EQ(pedidos.size(), static_cast<size_t>(kTerminais * rodadas));
    // Each order has its own sale and its ten items.
    EXPECT_EQ(Valor("SELECT COUNT(DISTINCT IdPedido) FROM TMrdMovimentacao WHERE Numero >= 501").AsInteger(),
              kTerminais * rodadas);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TMrdMovimentacao m JOIN TVdaPedido v ON v.Empresa = m.Empresa AND "
                    "v.IdPedido = m.IdPedido WHERE m.Numero >= 501")
                  .AsInteger(),
              kTerminais * rodadas);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TMrdProdutosConsumidos p JOIN TMrdMovimentacao m ON m.IdMovimentacao = "
                    "p.IdMovimentacao WHERE m.Numero >= 501 AND COALESCE(p.IdItemOrigem, 0) = 0")
                  .AsInteger(),
              kTerminais * rodadas * 10);
  }

  static inline THTTPRouter router_;
  static inline THTTPApplication app_{router_};
};

class PrimeirosPedidosEmbarcado : public PrimeirosPedidos {
public:
  static void SetUpTestSuite() {
    SetUpDatabase(test::DemoScript() + Mesas());
    Preparar();
  }
};

TEST_F(PrimeirosPedidosEmbarcado, DezesseisMesasAoMesmoTempo) {
  PostarRodadas();
}

// As the server runs, waiting on a lock without a limit: threads creating the missing generator at once
// used to wait on each other for good.
class PrimeirosPedidosDeUmBancoNovo : public PrimeirosPedidosEmbarcado {};

TEST_F(PrimeirosPedidosDeUmBancoNovo, DezesseisMesasSemLimiteDeEspera) {
  PostarRodadas(1, false);
}

class PrimeirosPedidosNoServidor : public PrimeirosPedidos {
public:
  static void SetUpTestSuite() {
    if (!test::ServerUnavailable().empty()) return;
    SetUpServerDatabase(test::DemoScript() + Mesas());
    Preparar();
  }
  static void TearDownTestSuite() {
    if (test::ServerUnavailable().empty()) PrimeirosPedidos::TearDownTestSuite();
  }
};

TEST_F(PrimeirosPedidosNoServidor, DezesseisMesasAoMesmoTempo) {
  MARDO_REQUIRE_FIREBIRD_SERVER();
  PostarRodadas();
}

}  // namespace
}  // namespace mardo
