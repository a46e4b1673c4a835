// Fiscal classification of an operation nature: loading the grid from 300 configured rows, and looking an
// item's key up in the full grid, beside the prepared primary-key select a lookup is measured against.

#include "catalog/taxes/ClassificacaoFiscal.h"
#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseConfig.h"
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

constexpr int kLinhas = 300;

// 300 distinct configured entries of nature 1 in company 1: companies of both regimes, every ICMS kind and
// purpose, in the same state, for NF-e then NFC-e.
std::string Linhas() {
  std::string sql = "INSERT INTO TEstNatureza (IdNatureza, Descricao) VALUES (1, 'VENDA');\n";
  int quantas = 0;
  for (const char* modelo : {"55", "65"})
    for (int finalidade = 1; finalidade <= 11; ++finalidade)
      for (int tipo = 0; tipo < 15; ++tipo)
        for (const char* regime : {"0", "1"}) {
          if (quantas++ == kLinhas) return sql;
          sql += std::string(
                     "INSERT INTO TEstNaturezaTributacao (Empresa, IdNatureza, RegimeTributario, ModeloDF, "
                     "TipoPessoa, LocalDestinatario, IdGrupoTipo, Revendedor, TipoICMS, SituacaoTributaria, "
                     "CFOP) VALUES (1, 1, '") +
                 regime + "', '" + modelo + "', 'J', 'D', " + std::to_string(finalidade) + ", 'N', " +
                 std::to_string(tipo) + ", '" + (*regime == '0' ? "00" : "102") + "', '5102');\n";
        }
  return sql;
}

// The main connection, the pool and a session of company 1, as the server has them.
struct Database {
  Database() {
    const std::string path = mardo::test::FreshDatabase(Linhas());
    main = zyl::NewFirebirdConnection(*zyl::NewDatabaseConfig("", 0, path, "SYSDBA", ""));
    pool = std::make_unique<zyl::TThreadConnectionPool>(main.get());
    zyl::SetThreadConnectionPool(pool.get());
    zyl::SetThreadConnection(main.get());
    zyl::SetSessaoAtiva(std::make_shared<mardo::test::TSessaoTeste>());
  }
  std::unique_ptr<zyl::TSQLConnection> main;
  std::unique_ptr<zyl::TThreadConnectionPool> pool;
};

Database& Db() {
  static Database db;
  return db;
}

void BM_Carregar300Linhas(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  for (auto _ : state) {
    vexa::TClassificacaoFiscal classificacao;
    classificacao.Carregar(1);
    benchmark::DoNotOptimize(classificacao.Classificacoes.Count());
  }
  zyl::Commit();
  state.SetItemsProcessed(state.iterations());
}

// Keys spread over the whole grid: every model, kind of recipient, regime, destination, ICMS kind and
// purpose, so hits and misses (purposes 0, 9 and 10, companies abroad) both count.
std::vector<vexa::TChaveTributacao> Chaves() {
  std::vector<vexa::TChaveTributacao> chaves;
  for (auto modelo : {nfe::TModeloDF::moNFe, nfe::TModeloDF::moNFCe})
    for (auto pessoa : {vexa::TTipoPessoa::tpJuridica, vexa::TTipoPessoa::tpFisica, vexa::TTipoPessoa::tpEstrangeiro})
      for (auto regime : {nfe::TRegTrib::RTRegimeNormal, nfe::TRegTrib::RTSimplesNacional})
        for (auto destino : {nfe::TDestinoOperacao::doInterna, nfe::TDestinoOperacao::doInterestadual,
                             nfe::TDestinoOperacao::doExterior})
          for (uint8_t tipo = 0; tipo < 15; tipo += 7)
            for (int finalidade = 0; finalidade < 12; ++finalidade)
              chaves.push_back({modelo, pessoa, regime, destino, tipo, static_cast<vexa::TFinalidadeGrupo>(finalidade),
                                finalidade % 2 == 0});
  return chaves;
}

void BM_LocalizarNaGradeCompleta(benchmark::State& state) {
  Db();
  vexa::TClassificacaoFiscal classificacao;
  classificacao.Carregar(1);
  const std::vector<vexa::TChaveTributacao> chaves = Chaves();
  size_t i = 0;
  int64_t encontradas = 0;
  for (auto _ : state) {
    const vexa::TNaturezaTributacao* entrada = classificacao.Localizar(chaves[i++ % chaves.size()]);
    benchmark::DoNotOptimize(entrada);
    encontradas += entrada != nullptr;
  }
  state.counters["encontradas"] =
      benchmark::Counter(static_cast<double>(encontradas), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

// What a lookup must not cost more than: one prepared primary-key select of a nature.
void BM_SelectPorChavePrimariaPreparado(benchmark::State& state) {
  Db();
  zyl::StartTransaction();
  zyl::IQueryPtr query = zyl::NewQuery();
  query->SetSQL("SELECT * FROM TEstNatureza WHERE IdNatureza = :IdNatureza");
  for (auto _ : state) {
    query->ParamByName("IdNatureza").SetAsInteger(1);
    query->Open();
    benchmark::DoNotOptimize(query->FieldByName("Descricao").AsString());
  }
  zyl::Commit();
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Carregar300Linhas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalizarNaGradeCompleta);
BENCHMARK(BM_SelectPorChavePrimariaPreparado)->Iterations(10000);

}  // namespace
