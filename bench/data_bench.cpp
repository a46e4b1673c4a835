// Data layer: primary-key selects through IQuery against a raw prepared statement, and rendering of a
// 20-column INSERT by the statement builder.

#include "foundation/data/Connection.h"
#include "foundation/data/Query.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 10000;

const char* const kSchema = R"sql(
CREATE TABLE TBenchItem (
  Id INTEGER NOT NULL, Nome VARCHAR(60), Valor NUMERIC(15,2), CONSTRAINT TBENCHITEM_PK PRIMARY KEY (Id)
);
CREATE TABLE TBenchLargo (
  Id INTEGER NOT NULL, Empresa INTEGER NOT NULL, IdCliente INTEGER, IdVendedor INTEGER, Numero BIGINT,
  Nome VARCHAR(60) NOT NULL, Apelido VARCHAR(30), Cidade VARCHAR(40), UF CHAR(2), Ativo CHAR(1) NOT NULL,
  Valor NUMERIC(15,2) NOT NULL, Desconto NUMERIC(9,2), Quantidade NUMERIC(15,4), Taxa DOUBLE PRECISION,
  Emissao DATE NOT NULL, Entrega DATE, Criado TIMESTAMP NOT NULL, Hora TIME, Obs BLOB SUB_TYPE TEXT,
  Codigo SMALLINT NOT NULL
);
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 10000) DO
  BEGIN
    INSERT INTO TBenchItem (Id, Nome, Valor) VALUES (:I, 'Item ' || :I, :I * 1.25);
    I = I + 1;
  END
END^
SET TERM ; ^
)sql";

// The main connection and the process-wide pool, as the database manager leaves them.
struct Database {
  Database() {
    const std::string path = mardo::test::FreshDatabase(kSchema);
    main = zyl::NewFirebirdConnection(*zyl::NewDatabaseConfig("", 0, path, "SYSDBA", ""));
    pool = std::make_unique<zyl::TThreadConnectionPool>(main.get());
    zyl::SetThreadConnectionPool(pool.get());
    zyl::SetThreadConnection(main.get());
  }
  std::unique_ptr<zyl::TSQLConnection> main;
  std::unique_ptr<zyl::TThreadConnectionPool> pool;
};

Database& Db() {
  static Database db;
  return db;
}

const char* const kSelect = "SELECT Id, Nome, Valor FROM TBenchItem WHERE Id = ?";
const char* const kSelectNamed = "SELECT Id, Nome, Valor FROM TBenchItem WHERE Id = :Id";

void BM_PrimaryKeySelect_RawPrepared(benchmark::State& state) {
  fb::Attachment& att = Db().main->Attachment();
  auto tra = att.StartTransaction();
  auto stmt = att.Prepare(*tra, kSelect);
  int64_t id = 0;
  for (auto _ : state) {
    stmt->Bind(0, int64_t{id++ % kRows + 1});
    auto rs = stmt->Open(*tra);
    rs->Next();
    benchmark::DoNotOptimize(rs->Get(1));
    benchmark::DoNotOptimize(rs->Get(2));
  }
  tra->Commit();
  state.SetItemsProcessed(state.iterations());
}

// One query object re-opened with a new key, inside the thread's transaction.
void BM_PrimaryKeySelect_IQueryReopened(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  zyl::IQueryPtr q = zyl::NewQuery();
  q->SetSQL(kSelectNamed);
  int64_t id = 0;
  for (auto _ : state) {
    q->ParamByName("Id").SetAsInteger(id++ % kRows + 1);
    q->Open();
    benchmark::DoNotOptimize(q->FieldByName("Nome").AsString());
    benchmark::DoNotOptimize(q->FieldByName("Valor").AsCurrency());
  }
  zyl::Commit();
  state.SetItemsProcessed(state.iterations());
}

// A new query per select, as records do, inside the thread's transaction.
void BM_PrimaryKeySelect_IQueryNewEachTime(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  int64_t id = 0;
  for (auto _ : state) {
    zyl::IQueryPtr q = zyl::NewQuery();
    q->SetSQL(kSelectNamed);
    q->ParamByName("Id").SetAsInteger(id++ % kRows + 1);
    q->Open();
    benchmark::DoNotOptimize(q->FieldByName("Nome").AsString());
    benchmark::DoNotOptimize(q->FieldByName("Valor").AsCurrency());
  }
  zyl::Commit();
  state.SetItemsProcessed(state.iterations());
}

// Without a transaction every select starts and commits its own.
void BM_PrimaryKeySelect_IQueryAutocommit(benchmark::State& state) {
  Db();
  zyl::IQueryPtr q = zyl::NewQuery();
  q->SetSQL(kSelectNamed);
  int64_t id = 0;
  for (auto _ : state) {
    q->ParamByName("Id").SetAsInteger(id++ % kRows + 1);
    q->Open();
    benchmark::DoNotOptimize(q->FieldByName("Nome").AsString());
  }
  state.SetItemsProcessed(state.iterations());
}

// The key written into the text: every select is a new statement text to prepare.
void BM_PrimaryKeySelect_IQueryFormattedText(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  int64_t id = 0;
  for (auto _ : state) {
    zyl::IQueryPtr q = zyl::OpenQueryFmt("SELECT Id, Nome, Valor FROM TBenchItem WHERE Id = %d", id++ % kRows + 1);
    benchmark::DoNotOptimize(q->FieldByName("Nome").AsString());
  }
  zyl::Commit();
  state.SetItemsProcessed(state.iterations());
}

void BM_BuildInsert20Columns(benchmark::State& state) {
  Db();
  zyl::TQueryBuilder builder;
  const zyl::TDateTime when = zyl::EncodeDateTime(2024, 5, 6, 7, 8, 9);
  int id = 0;
  for (auto _ : state) {
    builder.Init(zyl::TQueryBuilderKind::Insert, "TBenchLargo");
    builder.SetValue("Id", ++id).SetValue("Empresa", 1).SetValue("IdCliente", 0).SetValue("IdVendedor", 12);
    builder.SetValue("Numero", 1234567890123LL).SetValue("Nome", "Cliente d'Oeste da Silva");
    builder.SetValue("Apelido", "").SetValue("Cidade", "São Paulo").SetValue("UF", "SP").SetValue("Ativo", true);
    builder.SetValue("Valor", zyl::Currency::FromScaled(1234567)).SetValue("Desconto", "2,5");
    builder.SetValue("Quantidade", 3.25).SetValue("Taxa", 0.015).SetValue("Emissao", when);
    builder.SetValue("Entrega", "").SetValue("Criado", when).SetValue("Hora", "10:30");
    builder.SetValue("Obs", "Entregar no portão dos fundos").SetValue("Codigo", 7);
    benchmark::DoNotOptimize(builder.GetSQL());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PrimaryKeySelect_RawPrepared)->Iterations(kRows);
BENCHMARK(BM_PrimaryKeySelect_IQueryReopened)->Iterations(kRows);
BENCHMARK(BM_PrimaryKeySelect_IQueryNewEachTime)->Iterations(kRows);
BENCHMARK(BM_PrimaryKeySelect_IQueryAutocommit)->Iterations(kRows);
BENCHMARK(BM_PrimaryKeySelect_IQueryFormattedText)->Iterations(kRows);
BENCHMARK(BM_BuildInsert20Columns);

}  // namespace
