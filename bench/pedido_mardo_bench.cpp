// Loading the items of a restaurant order of 50 items (30 with two complements each, 20 pizzas of two
// flavours with an edge): the time per load and the statements each load costs, which must not grow with
// the number of items.

#include "api/restaurant/ItensPedidoMardo.h"
#include "bench/BancoPedidos.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// On the order benchmarks' database (products 1 to 200): size 1 of product 50, and order 1.
const char* const kPedido = R"sql(
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE ID INTEGER = 1;
BEGIN
  INSERT INTO TMRDPizzaTamanho (IdTamanho, Descricao, QTDESabores, QTDEPedacos, IdProduto)
    VALUES (1, 'GRANDE', 2, 8, 50);
  WHILE (I <= 50) DO
  BEGIN
    IF (I <= 30) THEN
    BEGIN
      INSERT INTO TMrdProdutosConsumidos (Id, IdMovimentacao, Empresa, NumeroMesa, IdProduto, Descricao, Quantidade,
        Unitario, Atendente, TaxadeServico, EhPizza) VALUES (:ID, 1, 1, 12, 1, 'PRATO', 1, 35, 5, 10, 'N');
      INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (:ID, 'BACON', 3, 1);
      INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (:ID, 'OVO', 2, 1);
      ID = ID + 1;
    END
    ELSE
    BEGIN
      INSERT INTO TMrdProdutosConsumidos (Id, IdMovimentacao, Empresa, NumeroMesa, IdProduto, Descricao, Quantidade,
        Unitario, Atendente, TaxadeServico, EhPizza) VALUES (:ID, 1, 1, 12, 50, 'PIZZA GRANDE', 1, 49, 5, 10, 'S');
      INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (:ID, 'BORDA CATUPIRY', 8, 1);
      INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto,
        Descricao, Quantidade, Unitario, Atendente, TaxadeServico) VALUES (:ID + 1, :ID, 1, 1, 12, 51,
        'PIZZA GRANDE CALABRESA', 0.5, 40, 5, 10);
      INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (:ID + 1, 'BORDA CATUPIRY', 4, 1);
      INSERT INTO TMrdProdutosConsumidos (Id, IdItemOrigem, IdMovimentacao, Empresa, NumeroMesa, IdProduto,
        Descricao, Quantidade, Unitario, Atendente, TaxadeServico) VALUES (:ID + 2, :ID, 1, 1, 12, 52,
        'PIZZA GRANDE QUEIJOS', 0.5, 50, 5, 10);
      INSERT INTO TMrdAdicionalItem (IdItem, Descricao, Valor, Quantidade) VALUES (:ID + 2, 'BORDA CATUPIRY', 4, 1);
      ID = ID + 3;
    END
    I = I + 1;
  END
END
)sql";

bench_pedidos::Banco& Db() {
  static bench_pedidos::Banco& banco = [&]() -> bench_pedidos::Banco& {
    bench_pedidos::Banco& shared = bench_pedidos::Db();
    shared.main->ExecuteDirect(kPedido);
    return shared;
  }();
  return banco;
}

void BM_CarregarItensPedidoMardo(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  std::unique_ptr<mardo::TItensPedidoMardo> itens = zyl::NewCollection<mardo::TItensPedidoMardo>();
  uint64_t comandos = 0;
  for (auto _ : state) {
    const uint64_t antes = Db().main->StatementCount();
    itens->Carregar(1, 1);
    comandos += Db().main->StatementCount() - antes;
    benchmark::DoNotOptimize(itens->SomaTotal);
  }
  if (itens->Count() != 50) state.SkipWithError("the order should have 50 items");
  state.SetItemsProcessed(state.iterations() * itens->Count());
  state.counters["comandos/carga"] =
      benchmark::Counter(static_cast<double>(comandos) / static_cast<double>(state.iterations()));
  zyl::Commit();
}

BENCHMARK(BM_CarregarItensPedidoMardo)->Unit(benchmark::kMillisecond);

}  // namespace
