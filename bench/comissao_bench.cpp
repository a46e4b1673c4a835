// The commissions of a registered order of 50 lines of distinct products in 5 classes, each line shared by
// two salespeople, paid partly in cash and partly by credit card: the statements GerarComissoes costs and its
// time, beside the statements of loading the order alone. Salespeople, classes, grids and groups are read
// once per order; what grows with the lines is the order's own load and one row written per line and
// salesperson.

#include "bench/BancoPedidos.h"
#include "catalog/products/Produto.h"
#include "finance/cash/FormasRegistro.h"
#include "orders/commissions/GerenciadorComissao.h"
#include "orders/kinds/PedidoVenda.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kItens = 50;

using bench_pedidos::Db;
using bench_pedidos::TPedidoBench;

const char* const kComissoes[] = {
    "INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo, Produto1, Produto2, IdGrupoComissao) "
    "VALUES (1, 6, 'PEDRO', 'S', 10, 4, 1)",
    "UPDATE TVdaComissionado SET Produto1 = 5, Produto2 = 3, IdGrupoComissao = 1 WHERE IdComissionado = 5",
    "INSERT INTO TEstGrupoComissao (Empresa, IdGrupoComissao, Descricao, Faixas) VALUES (1, 1, 'G', '0,2,1,2,1;')",
    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
    "  WHILE (I <= 5) DO BEGIN "
    "    INSERT INTO TEstClasse (IdClasse, Descricao, ComissaoEspecial, ComissaoVista, ComissaoPrazo) "
    "      VALUES (:I, 'CLASSE ' || :I, 'S', 6, 2); "
    "    INSERT INTO TEstClasseGradeComissao (Empresa, IdClasse, IdComissionado, AVista, APrazo) "
    "      VALUES (1, :I, 5, 7, 3); "
    "    I = I + 1; "
    "  END "
    "  I = 1; "
    "  WHILE (I <= 10) DO BEGIN "
    "    INSERT INTO TEstProdutoGradeComissao (Empresa, IdProdutoPrincipal, IdComissionado, AVista, APrazo) "
    "      VALUES (1, :I, 6, 8, 4); "
    "    I = I + 1; "
    "  END "
    "END",
    "UPDATE TEstProduto SET IdClasse = MOD(IdProduto, 5) + 1",
    "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, TipoValor) VALUES (1, 1, "
    "70, 500, 1, 1)",
    "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, TipoValor, cartao_tipo) "
    "VALUES (1, 2, 70, 490, 3, 5, 1)",
};

// The registered order, made once: each line by salespeople 5 and 6 at half each.
int PedidoRegistrado() {
  static int id = [] {
    Db();
    vexa::ServicosFinanceiros().TotaisFormasRegistroPorTipo = vexa::TotaisFormasRegistroPorTipo;
    zyl::StartTransaction();
    for (const char* sql : kComissoes) zyl::ExecuteSQL(sql);
    std::unique_ptr<TPedidoBench> pedido = zyl::NewRecord<TPedidoBench>();
    for (int produto = 1; produto <= kItens; ++produto) {
      std::unique_ptr<vexa::TProduto> registro = zyl::NewRecord<vexa::TProduto>();
      registro->Load(produto);
      pedido->AdicionarItem(vexa::TItemPedido::Criar(std::move(registro), 2));
    }
    pedido->SetIdComissionado(5);
    pedido->Save();
    const std::string idPedido = std::to_string(pedido->IdPedido);
    zyl::ExecuteSQL("UPDATE TVdaProdutoComissionado SET BaseComissao = 50 WHERE IdPedido = " + idPedido);
    zyl::ExecuteSQL(
        "INSERT INTO TVdaProdutoComissionado (Empresa, Identificador, IdComissionado, IdPedido, BaseComissao) SELECT "
        "1, IdMovimento, 6, IdPedido, 50 FROM TEstProdutoMovimento WHERE IdPedido = " +
        idPedido);
    zyl::ExecuteSQL("UPDATE TVdaPedido SET Status = 3, IdRegistro = 70, RegistroData = CURRENT_DATE WHERE IdPedido = " +
                    idPedido);
    zyl::Commit();
    return pedido->IdPedido;
  }();
  return id;
}

void PorPedido(benchmark::State& state, uint64_t comandos) {
  state.counters["comandos/pedido"] =
      benchmark::Counter(static_cast<double>(comandos) / static_cast<double>(state.iterations()));
}

void Gerar(benchmark::State& state, bool termometro) {
  const int id = PedidoRegistrado();
  zyl::Parametro(zyl::TParametroEnum::VdaComissaoPorTermometro)->SetValor(zyl::Variant(termometro));
  const std::string zerar =
      "UPDATE TVdaProdutoComissionado SET AVistaBase = 0, AVistaPercentual = 0, AVistaComissao = 0, APrazoBase = 0, "
      "APrazoPercentual = 0, APrazoComissao = 0, TTComissao = 0 WHERE IdPedido = " +
      std::to_string(id);
  uint64_t comandos = 0;
  for (auto _ : state) {
    // The lines' rows as the order's save leaves them; then one transaction per registration, as the cash
    // register runs it. Neither the reset nor the commit is timed.
    state.PauseTiming();
    zyl::StartTransaction();
    zyl::ExecuteSQL(zerar);
    zyl::Commit();
    state.ResumeTiming();
    zyl::StartTransaction();
    const uint64_t antes = Db().main->StatementCount();
    zyl::NewRecord<vexa::TGerenciadorComissao>()->GerarComissoes(id);
    comandos += Db().main->StatementCount() - antes;
    state.PauseTiming();
    zyl::Commit();
    state.ResumeTiming();
  }
  PorPedido(state, comandos);
  zyl::StartTransaction();
  if (zyl::QueryScalar("SELECT COUNT(*) FROM TVdaProdutoComissionado WHERE IdPedido = " + std::to_string(id))
          .AsInteger() != 2 * kItens)
    state.SkipWithError("linhas perdidas");
  zyl::Commit();
  zyl::Parametro(zyl::TParametroEnum::VdaComissaoPorTermometro)->SetValor(zyl::Variant(false));
}

// Rates from grids, special rates and the salespeople.
void BM_GerarComissoes50Itens2Vendedores(benchmark::State& state) {
  Gerar(state, false);
}

// Rates from the salespeople's commission group.
void BM_GerarComissoesPorTermometro(benchmark::State& state) {
  Gerar(state, true);
}

// What the manager's load of the order costs by itself.
void BM_CarregarPedido50Itens(benchmark::State& state) {
  const int id = PedidoRegistrado();
  zyl::StartTransaction();
  uint64_t comandos = 0;
  for (auto _ : state) {
    std::unique_ptr<vexa::TPedidoVenda> pedido = zyl::NewRecord<vexa::TPedidoVenda>();
    const uint64_t antes = Db().main->StatementCount();
    pedido->Load(id);
    for (vexa::TItemPedido& item : pedido->Itens()) benchmark::DoNotOptimize(item.EhServico());
    comandos += Db().main->StatementCount() - antes;
  }
  PorPedido(state, comandos);
  zyl::Commit();
}

BENCHMARK(BM_GerarComissoes50Itens2Vendedores)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GerarComissoesPorTermometro)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarregarPedido50Itens)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
