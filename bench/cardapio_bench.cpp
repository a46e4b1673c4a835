// The menu answers in-process on the demo menu grown to 500 products: statements per request of the
// products (all, and one group's), groups and photo answers, and the products answer against its own
// statement run alone on a prepared statement with every column of every row fetched (the floor).
// The same figures for 50 products show that the statements do not grow with the products.

#include "api/app/CatalogoMardo.h"
#include "api/app/MardoConfig.h"
#include "api/web/Response.h"
#include "api/web/ResponseInfo.h"
#include "foundation/data/Connection.h"
#include "foundation/data/Parametros.h"
#include "foundation/data/SessaoAtiva.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "tests/support/SessaoTeste.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The demo menu (16 products offered to the app) and `extras` products more, each with the demo's photo.
std::string Dados(int extras) {
  std::vector<std::filesystem::path> arquivos;
  for (const auto& entrada : std::filesystem::directory_iterator(std::string(MARDO_SOURCE_DIR) + "/db/demo"))
    if (entrada.path().extension() == ".sql") arquivos.push_back(entrada.path());
  std::sort(arquivos.begin(), arquivos.end());
  std::string sql;
  for (const auto& arquivo : arquivos) {
    std::ifstream entrada(arquivo, std::ios::binary);
    sql += std::string(std::istreambuf_iterator<char>(entrada), {}) + "\n";
  }
  return sql + R"sql(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE I INTEGER = 1000;
BEGIN
  WHILE (I < 1000 + )sql" +
         std::to_string(extras) + R"sql() DO
  BEGIN
    INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, IdSubGrupo, IdClasse, PrecoVenda,
      CodNCM, Embalagem, QtdeEmbalagem, IdsComplementos)
    VALUES (:I, :I, 'PRODUTO ' || :I, 'PRODUTO ' || :I, 1, MOD(:I, 5) + 1, 10 + MOD(:I, 40), '21069090', 'UN', 1,
      '1, 2,');
    INSERT INTO TFotos (Empresa, IdFoto, IdProduto, ImgPrincipal, Foto)
      SELECT Empresa, 0, :I, 'S', Foto FROM TFotos WHERE IdProduto = 101;
    I = I + 1;
  END
END^
SET TERM ; ^
)sql";
}

struct Banco {
  explicit Banco(int extras) {
    const std::string path = mardo::test::FreshDatabase(Dados(extras));
    main = zyl::NewFirebirdConnection(*zyl::NewDatabaseConfig("", 0, path, "SYSDBA", ""));
  }
  std::unique_ptr<zyl::TSQLConnection> main;
};

// One database per product count; the pool and session point at the one in use.
zyl::TSQLConnection& Usar(int produtos) {
  static std::map<int, std::unique_ptr<Banco>> bancos;
  static std::unique_ptr<zyl::TThreadConnectionPool> pool;
  static int emUso = 0;
  auto& banco = bancos[produtos];
  if (!banco) banco = std::make_unique<Banco>(produtos - 16);
  if (emUso != produtos) {
    zyl::SetThreadConnectionPool(nullptr);
    pool = std::make_unique<zyl::TThreadConnectionPool>(banco->main.get());
    zyl::SetThreadConnectionPool(pool.get());
    zyl::SetThreadConnection(banco->main.get());
    zyl::SetSessaoAtiva(std::make_shared<mardo::test::TSessaoTeste>());
    zyl::SetParametrosSessao(std::make_shared<zyl::TParametros>(1, 7, "BENCH"));
    mardo::SetConfig(std::make_unique<mardo::TMardoConfig>(mardo::test::TempDir() + "/sem-config.ini"));
    emUso = produtos;
  }
  return *banco->main;
}

// Runs the answer once per iteration, sending its body; counts statements and body bytes per request.
template <class Responder>
void Medir(benchmark::State& state, Responder responder) {
  zyl::TSQLConnection& conexao = Usar(static_cast<int>(state.range(0)));
  const uint64_t antes = conexao.StatementCount();
  size_t bytes = 0;
  for (auto _ : state) {
    mardo::TResponseInfo info;
    mardo::TResponse response(info);
    responder(response);
    response.Send();
    bytes = info.ContentStream ? 1 : info.ContentText.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["comandos/pedido"] = benchmark::Counter(static_cast<double>(conexao.StatementCount() - antes) /
                                                         static_cast<double>(state.iterations()));
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Produtos(benchmark::State& state) {
  Medir(state, [](mardo::TResponse& r) { mardo::ResponderProdutos(r, 0, 0); });
}
void BM_ProdutosDeUmGrupo(benchmark::State& state) {
  Medir(state, [](mardo::TResponse& r) { mardo::ResponderProdutos(r, 0, 1); });
}
void BM_Grupos(benchmark::State& state) {
  Medir(state, [](mardo::TResponse& r) { mardo::ResponderGrupos(r, 0); });
}
void BM_Imagem(benchmark::State& state) {
  Medir(state, [](mardo::TResponse& r) { mardo::ResponderImagem(r, 101); });
}

// The products statement alone: prepared once, bound, every column of every row fetched.
void BM_ProdutosSomenteOComando(benchmark::State& state) {
  zyl::TSQLConnection& conexao = Usar(static_cast<int>(state.range(0)));
  fb::Attachment& att = conexao.Attachment();
  auto tra = att.StartTransaction();
  const std::string texto = mardo::SqlProdutos(0, 0);
  const size_t marca = texto.find(":empresa");
  auto comando = att.Prepare(*tra, texto.substr(0, marca) + "?" + texto.substr(marca + 8));
  for (auto _ : state) {
    comando->Bind(0, int64_t{1});
    auto rs = comando->Open(*tra);
    while (rs->Next())
      for (size_t c = 0; c < rs->ColumnCount(); ++c) benchmark::DoNotOptimize(rs->Get(c));
  }
  tra->Commit();
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Produtos)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProdutosSomenteOComando)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProdutosDeUmGrupo)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Grupos)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Imagem)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
