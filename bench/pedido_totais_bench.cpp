// Recalculating the totals of an order and spreading an order-wide discount over its lines, on orders of 20
// and 200 lines: the time per order and the statements each recalculation costs (none is the aim while the
// order has no register entry).

#include "bench/BancoPedidos.h"
#include "catalog/products/Produto.h"
#include "orders/items/ItensPedido.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench_pedidos::Db;
using bench_pedidos::TPedidoBench;

// An order of that many lines of distinct products, each of quantity 2 at 9.90.
std::unique_ptr<TPedidoBench> PedidoCom(int itens) {
  std::unique_ptr<TPedidoBench> pedido = zyl::NewRecord<TPedidoBench>();
  for (int id = 1; id <= itens; ++id) {
    std::unique_ptr<vexa::TProduto> produto = zyl::NewRecord<vexa::TProduto>();
    produto->Load(id);
    pedido->AdicionarItem(vexa::TItemPedido::Criar(std::move(produto), 2));
  }
  return pedido;
}

void Comandos(benchmark::State& state, uint64_t comandos) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["comandos/recalculo"] =
      benchmark::Counter(static_cast<double>(comandos) / static_cast<double>(state.iterations()));
}

void BM_CalcularTotais(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  std::unique_ptr<TPedidoBench> pedido = PedidoCom(static_cast<int>(state.range(0)));
  uint64_t comandos = 0;
  for (auto _ : state) {
    const uint64_t antes = Db().main->StatementCount();
    pedido->CalcularTotais();
    comandos += Db().main->StatementCount() - antes;
    benchmark::DoNotOptimize(pedido->TotalBruto);
  }
  Comandos(state, comandos);
  zyl::Commit();
}

// Alternates two discounts so that each pass spreads one again.
void BM_DistribuirDesconto(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  std::unique_ptr<TPedidoBench> pedido = PedidoCom(static_cast<int>(state.range(0)));
  vexa::TItensPedido& itens = pedido->Itens();
  const double bruto = pedido->TotalProdutos;
  uint64_t comandos = 0;
  bool par = false;
  for (auto _ : state) {
    const uint64_t antes = Db().main->StatementCount();
    itens.DistribuirDesconto(bruto, (par = !par) ? bruto / 10 : bruto / 20);
    comandos += Db().main->StatementCount() - antes;
  }
  Comandos(state, comandos);
  zyl::Commit();
}

BENCHMARK(BM_CalcularTotais)
    ->Arg(20)
    ->Arg(200)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DistribuirDesconto)
    ->Arg(20)
    ->Arg(200)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
