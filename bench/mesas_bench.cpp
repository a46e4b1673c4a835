// The table answer in-process on the demo with bench/mesas_dados.sql: statements per request and time of one
// table whose order holds 30 items (10 pizzas of two flavours with an edge, 20 items with a complement) and
// two payments, against the demo's table 7 (3 items, one pizza) and the list of every table. The statements
// of one table do not grow with its items: flavours and complements of all items are read at once.

#include "api/app/MardoConfig.h"
#include "api/app/MardoDatabase.h"
#include "api/app/MesasCartoes.h"
#include "api/web/Response.h"
#include "api/web/ResponseInfo.h"
#include "foundation/data/Connection.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/data/TableList.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Arquivo(const std::filesystem::path& caminho) {
  std::ifstream entrada(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(entrada), {});
}

// db/demo in name order, then the load data.
std::string Dados() {
  std::vector<std::filesystem::path> arquivos;
  for (const auto& entrada : std::filesystem::directory_iterator(std::string(MARDO_SOURCE_DIR) + "/db/demo"))
    if (entrada.path().extension() == ".sql") arquivos.push_back(entrada.path());
  std::sort(arquivos.begin(), arquivos.end());
  std::string sql;
  for (const auto& arquivo : arquivos) sql += Arquivo(arquivo) + "\n";
  return sql + Arquivo(std::string(MARDO_SOURCE_DIR) + "/bench/mesas_dados.sql");
}

// The database opened as start-up opens it, once for the program, and closed as shutdown closes it: left to
// the exit handlers, the pool would go after what it still uses.
struct TBanco {
  TBanco() {
    const std::string path = mardo::test::FreshDatabase(Dados());
    const std::string ini = mardo::test::TempDir() + "/mesas-bench.ini";
    std::ofstream(ini, std::ios::binary) << "[database]\ndatabase=" << path << "\nhost=\nusername=SYSDBA\n";
    mardo::SetConfig(std::make_unique<mardo::TMardoConfig>(ini));
    zyl::TableList().Clear();
    mardo::InitializeDatabase(mardo::Config()->DatabaseConfig());
  }
  ~TBanco() { mardo::FinalizeDatabase(); }
};

zyl::TSQLConnection& Banco() {
  static TBanco banco;
  return *zyl::ThreadConnectionPool()->MainConnection();
}

// Answers the table once per iteration, as BENCH1 (who holds its lock from the first on), sending the body;
// counts statements and body bytes per request.
void Medir(benchmark::State& state, const std::string& numero) {
  zyl::TSQLConnection& conexao = Banco();
  const zyl::TJsonValue atendente = {{"id_atendente", 101}, {"nome", "BENCH1"}};
  size_t bytes = 0;
  uint64_t comandos = 0;
  for (auto _ : state) {
    mardo::TResponseInfo info;
    mardo::TResponse response(info);
    const uint64_t antes = conexao.StatementCount();
    mardo::ResponderMesas(response, numero, "", atendente);
    comandos += conexao.StatementCount() - antes;
    response.Send();
    if (info.ResponseNo != 200) throw std::runtime_error(info.ContentText);
    bytes = info.ContentText.size();
  }
  state.counters["comandos/pedido"] = static_cast<double>(comandos) / static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_MesaDe30Itens(benchmark::State& state) {
  Medir(state, "101");
}
void BM_MesaDe3Itens(benchmark::State& state) {
  Medir(state, "7");
}
void BM_TodasAsMesas(benchmark::State& state) {
  Medir(state, "");
}

BENCHMARK(BM_MesaDe30Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MesaDe3Itens)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TodasAsMesas)->Unit(benchmark::kMicrosecond);

}  // namespace
