// Posting an order as POST /pedidos does, in-process: 10 new items (two with complements, one pizza of two
// flavours with crust and edge) on the demo restaurant, each request a new order on the next of 2,000
// tables. Reports the time per request and the statements each request and each item cost.

#include "api/app/PedidoMardoComposer.h"
#include "api/web/RequestInfo.h"
#include "api/web/ResponseInfo.h"
#include "bench/BancoRestaurante.h"

#include <benchmark/benchmark.h>

namespace {

using bench_restaurante::Banco;
using bench_restaurante::Corpo;
using bench_restaurante::Db;
using bench_restaurante::kItens;
using bench_restaurante::kMesas;
using bench_restaurante::kPrimeiraMesa;

void BM_RegistrarPedido(benchmark::State& state) {
  Banco& banco = Db();
  const mardo::TJsonValue atendente = {{"id_atendente", 1}, {"nome", "MARIA"}, {"percentual_comissao", 10}};
  int mesa = 0;
  uint64_t comandos = 0;
  for (auto _ : state) {
    const mardo::TJsonValue corpo = Corpo(kPrimeiraMesa + mesa++ % kMesas);
    mardo::TRequestInfo info;
    mardo::TResponseInfo resposta;
    mardo::TResponse response(resposta);
    const uint64_t antes = banco.Main().StatementCount();
    mardo::TPedidoMardoComposer().RegistrarPedido(corpo, atendente, response);
    comandos += banco.Main().StatementCount() - antes;
    if (response.Status() != 200) {
      state.SkipWithError("the order was refused");
      break;
    }
  }
  const double pedidos = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kItens);
  state.counters["comandos/pedido"] = benchmark::Counter(static_cast<double>(comandos) / pedidos);
  state.counters["comandos/item"] = benchmark::Counter(static_cast<double>(comandos) / pedidos / kItens);
}

BENCHMARK(BM_RegistrarPedido)->Unit(benchmark::kMillisecond);

}  // namespace
