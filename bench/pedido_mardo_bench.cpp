// Loading the items of a restaurant order of 50 items (30 with two complements each, 20 pizzas of two
// flavours with an edge): the time per load and the statements each load costs, which must not grow with
// the number of items.

#include "api/restaurant/ItensPedidoMardo.h"
#include "foundation/data/Connection.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

const char* const kDados = R"sql(
INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (1, 'GERAL', 0, 'REV');
INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao, IdsImpressoras) VALUES (1, 1, 'GERAL', '2,3');
INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo, Produto1) VALUES (1, 5, 'JOANA', 'S', 10);
INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, IdSubGrupo, VarejoPreco, Fracionado,
  IdsImpressoras) VALUES (1, 1, 'PRATO', 1, 35, 'S', '1');
INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, IdSubGrupo, VarejoPreco, Fracionado)
  VALUES (50, 50, 'PIZZA GRANDE', 1, 0.01, 'S');
INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, IdSubGrupo, VarejoPreco, Fracionado)
  VALUES (51, 51, 'PIZZA GRANDE CALABRESA', 1, 40, 'S');
INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, Descricao, IdSubGrupo, VarejoPreco, Fracionado)
  VALUES (52, 52, 'PIZZA GRANDE QUEIJOS', 1, 50, 'S');
INSERT INTO TMRDPizzaTamanho (IdTamanho, Descricao, QTDESabores, QTDEPedacos, IdProduto) VALUES (1, 'GRANDE', 2, 8, 50);
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
DECLARE ID INTEGER = 1;
BEGIN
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
END^
SET TERM ; ^
)sql";

struct Banco {
  Banco() {
    const std::string path = mardo::test::FreshDatabase(kDados);
    main = zyl::NewFirebirdConnection(*zyl::NewDatabaseConfig("", 0, path, "SYSDBA", ""));
    pool = std::make_unique<zyl::TThreadConnectionPool>(main.get());
    zyl::SetThreadConnectionPool(pool.get());
    zyl::SetThreadConnection(main.get());
    zyl::SetSessaoAtiva(std::make_shared<mardo::test::TSessaoTeste>());
    zyl::SetParametrosSessao(std::make_shared<zyl::TParametros>(1, 7, "BENCH"));
  }
  std::unique_ptr<zyl::TSQLConnection> main;
  std::unique_ptr<zyl::TThreadConnectionPool> pool;
};

Banco& Db() {
  static Banco banco;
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
