// Saving and reloading an order of 100 lines of distinct products, each with the order's salesperson: the
// statements each line costs and the time. The reload is the one item query plus what each line's product
// reads; the save is the line's movement row and its salesperson's row.

#include "bench/BancoPedidos.h"
#include "catalog/products/Produto.h"
#include "catalog/sales/Comissionado.h"
#include "orders/items/ItensPedido.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kItens = 100;

using bench_pedidos::Db;
using bench_pedidos::TPedidoBench;

std::unique_ptr<TPedidoBench> PedidoCom100Itens() {
  std::unique_ptr<TPedidoBench> pedido = zyl::NewRecord<TPedidoBench>();
  for (int id = 1; id <= kItens; ++id) {
    std::unique_ptr<vexa::TProduto> produto = zyl::NewRecord<vexa::TProduto>();
    produto->Load(id);
    pedido->AdicionarItem(vexa::TItemPedido::Criar(std::move(produto), 2));
  }
  pedido->SetIdComissionado(5);
  return pedido;
}

void PorItem(benchmark::State& state, uint64_t comandos) {
  state.SetItemsProcessed(state.iterations() * kItens);
  state.counters["comandos/item"] =
      benchmark::Counter(static_cast<double>(comandos) / static_cast<double>(state.iterations() * kItens));
}

// The save of a loaded order: its lines' rows deleted, then each written again.
void BM_GravarPedido100Itens(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  std::unique_ptr<TPedidoBench> pedido = PedidoCom100Itens();
  pedido->Save();
  uint64_t comandos = 0;
  for (auto _ : state) {
    const uint64_t antes = Db().main->StatementCount();
    pedido->Save();
    comandos += Db().main->StatementCount() - antes;
  }
  PorItem(state, comandos);
  zyl::Commit();
}

void BM_RecarregarPedido100Itens(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  std::unique_ptr<TPedidoBench> gravado = PedidoCom100Itens();
  gravado->Save();
  uint64_t comandos = 0;
  for (auto _ : state) {
    std::unique_ptr<TPedidoBench> pedido = zyl::NewRecord<TPedidoBench>();
    const uint64_t antes = Db().main->StatementCount();
    pedido->Load(gravado->IdPedido);
    comandos += Db().main->StatementCount() - antes;
    if (pedido->Itens().Count() != kItens) state.SkipWithError("itens perdidos");
  }
  PorItem(state, comandos);
  zyl::Commit();
}

BENCHMARK(BM_GravarPedido100Itens)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecarregarPedido100Itens)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
