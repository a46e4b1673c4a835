// Loading products: 1,000 products, each a principal row and a box of 12, with their company row, two
// categories and a balance, loaded one by one through TProduto against the same statements run alone on
// prepared statements (the floor a load can reach). Counters give the statements per product.

#include "catalog/products/Produto.h"
#include "foundation/data/Connection.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/Query.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kProdutos = 1000;

// Principal rows get the odd ids 1, 3, 5...; each box the even id after it.
const char* const kDados = R"sql(
INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (1, 'GERAL', 0, 'REV');
INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (1, 1, 'GERAL');
INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (600, 'TRIBUTADO', 0);
INSERT INTO TEstAlmoxarifado (Empresa, IdAlmox, Descricao, Ativo) VALUES (1, 1, 'LOJA', 'S');
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE P INTEGER;
BEGIN
  WHILE (I < 1000) DO
  BEGIN
    P = I * 2 + 1;
    INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, CodBarras, IdSubGrupo, IdTributacao,
      CodNCM, Embalagem, QtdeEmbalagem, VarejoPreco, PrecoVenda, MargemLucro, Reposicao_Atual, Ativo, Visivel,
      UnidadeTributada, UndTributadaQtde, Aplicacao, IdsImpressoras, PesoBruto)
    VALUES (:P, :P, 'PRODUTO ' || :P, 'PRODUTO ' || :P, '789' || LPAD(:P, 10, '0'), 1, 600, '21069090', 'UN', 1,
      9.9, 9.9, 30, 5, 'S', 'S', 'UN', 1, 'uso geral', '1,2', 0.5);
    INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, Complemento, CodBarras, IdSubGrupo,
      IdTributacao, CodNCM, Embalagem, QtdeEmbalagem, VarejoPreco, PrecoVenda, Ativo, Visivel)
    VALUES (:P + 1, :P, 'PRODUTO ' || :P, 'PRODUTO ' || :P || ' CX 12', 'CX 12', '189' || LPAD(:P, 10, '0'), 1, 600,
      '21069090', 'CX', 12, 110, 110, 'S', 'S');
    INSERT INTO TEstProdutoEmpresa (Empresa, IdProduto, IdGrupoPisCofins) VALUES (1, :P, 1);
    INSERT INTO TEstProdutoCategoria (Empresa, IdProduto, IdCategoria) VALUES (1, :P, 3);
    INSERT INTO TEstProdutoCategoria (Empresa, IdProduto, IdCategoria) VALUES (1, :P, 8);
    INSERT INTO TEstProdutoEstoque (Empresa, IdProdutoPrincipal, IdProduto, IdAlmox, EstDisponivel)
      VALUES (1, :P, :P, 1, 40);
    I = I + 1;
  END
END^
SET TERM ; ^
)sql";

// The reads of a product's load, as TProduto runs them.
const std::vector<std::string> kLeituras{
    "SELECT * FROM TEstProduto WHERE IdProduto = ?",
    "SELECT * FROM TEstProdutoEmpresa Pdt WHERE Pdt.Empresa = ? AND IdProduto = ?",
    "SELECT IdProduto, IdProdutoPrincipal, Embalagem, QtdeEmbalagem, Ativo, CodBarras, Complemento, VarejoAjuste, "
    "VarejoPreco, PrecoVendaAnterior, PrecoVenda, AtacadoAjuste, AtacadoPreco, AtacadoQtde, MargemLucro \r\n"
    "FROM TEstProduto Pdt \r\n"
    "WHERE Pdt.IdProdutoPrincipal = (SELECT IdProdutoPrincipal FROM TEstProduto WHERE IdProduto = ?) \r\n"
    "  AND (Pdt.IdProduto = ? \r\n"
    "       OR (NOT EXISTS (SELECT 1 FROM TEstProdutoGrade v WHERE v.IdProdutoVariacao = ?) \r\n"
    "           AND NOT EXISTS (SELECT 1 FROM TEstProdutoGrade g WHERE g.IdProdutoVariacao = Pdt.IdProduto))) \r\n"
    "ORDER BY Pdt.IdProduto ",
    "SELECT COUNT(*) FROM TEstProdutoGrade WHERE IdProdutoVariacao = ?",
    "SELECT IdCategoria FROM TEstProdutoCategoria WHERE Empresa = ? AND IdProduto = ? ORDER BY IdCategoria",
    "SELECT EstDisponivel, EstReservado, EstCondicional, EstARetirar, EstEntregar, EstPedido, Endereco \r\n"
    "FROM TEstProdutoEstoque \r\n"
    "WHERE Empresa=? AND IdProdutoPrincipal=? AND IdProduto=? AND IdAlmox=?",
};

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

int32_t IdDaVez(int64_t n) {
  return static_cast<int32_t>(n % kProdutos) * 2 + 1;
}

void Contadores(benchmark::State& state, uint64_t comandos) {
  state.SetItemsProcessed(state.iterations());
  state.counters["comandos/produto"] =
      benchmark::Counter(static_cast<double>(comandos) / static_cast<double>(state.iterations()));
}

// A new product per load, as order items and inventories do.
void BM_CarregarProduto(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  const uint64_t antes = Db().main->StatementCount();
  int64_t n = 0;
  for (auto _ : state) {
    std::unique_ptr<vexa::TProduto> produto = zyl::NewRecord<vexa::TProduto>();
    produto->Load(IdDaVez(n++));
    benchmark::DoNotOptimize(produto->Embalagens().Count());
  }
  Contadores(state, Db().main->StatementCount() - antes);
  zyl::Commit();
}

// One product object loading one product after another.
void BM_CarregarProdutoReusado(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  std::unique_ptr<vexa::TProduto> produto = zyl::NewRecord<vexa::TProduto>();
  const uint64_t antes = Db().main->StatementCount();
  int64_t n = 0;
  for (auto _ : state) {
    produto->Load(IdDaVez(n++));
    benchmark::DoNotOptimize(produto->Embalagens().Count());
  }
  Contadores(state, Db().main->StatementCount() - antes);
  zyl::Commit();
}

// The same statements alone: prepared once, bound, every column of every row fetched.
void BM_SomenteOsComandos(benchmark::State& state) {
  fb::Attachment& att = Db().main->Attachment();
  auto tra = att.StartTransaction();
  std::vector<std::unique_ptr<fb::Statement>> comandos;
  for (const std::string& sql : kLeituras) comandos.push_back(att.Prepare(*tra, sql));
  auto ler = [&](fb::Statement& comando, std::initializer_list<int64_t> valores) {
    size_t i = 0;
    for (int64_t valor : valores) comando.Bind(i++, valor);
    auto rs = comando.Open(*tra);
    while (rs->Next())
      for (size_t c = 0; c < rs->ColumnCount(); ++c) benchmark::DoNotOptimize(rs->Get(c));
  };
  int64_t n = 0;
  for (auto _ : state) {
    const int64_t id = IdDaVez(n++);
    ler(*comandos[0], {id});
    ler(*comandos[1], {1, id});
    ler(*comandos[2], {id, id, id});
    ler(*comandos[3], {id});
    ler(*comandos[4], {1, id});
    ler(*comandos[5], {1, id, id, 1});
  }
  tra->Commit();
  Contadores(state, kLeituras.size() * static_cast<uint64_t>(state.iterations()));
}

BENCHMARK(BM_CarregarProduto)->Iterations(kProdutos)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CarregarProdutoReusado)->Iterations(kProdutos)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SomenteOsComandos)->Iterations(kProdutos)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
