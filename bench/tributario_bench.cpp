// Tax tables: the ICMS rates of a group for two states and the MVA of a CEST by its NCM, looked up from 1
// and 8 threads while another thread refreshes the ICMS and CEST tables every 10 ms (each refresh reads the
// table again and swaps it in). Lookups should scale with the threads: 8 reach at least 4 times the rate of
// one.

#include "catalog/taxes/CEST.h"
#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/ModuloTributario.h"
#include "foundation/data/Connection.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/EventBus.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kGrupos = 200;
constexpr int kCESTs = 1000;
constexpr std::array<const char*, 27> kUFs{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                           "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                           "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// 200 groups with rates in four states of five, the interstate matrix, and 1,000 CESTs registered for the
// 4-digit prefix of their NCM (half of them also for a 6-digit one).
std::string Dados() {
  std::string ufs;
  for (const char* uf : kUFs) ufs += uf;
  std::string sql = R"sql(
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE G INTEGER = 1;
DECLARE U INTEGER;
DECLARE I INTEGER = 1;
DECLARE NCM VARCHAR(8);
BEGIN
  WHILE (G <= )sql" +
                    std::to_string(kGrupos) +
                    R"sql() DO BEGIN
    INSERT INTO TEstTributacao (IdTributacao, Descricao) VALUES (:G, 'Grupo ' || :G);
    U = 0;
    WHILE (U < 27) DO BEGIN
      IF (MOD(:G + :U, 5) <> 0) THEN
        INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqCompra, AliqVenda, IcmsST_Aliquota, CBenef)
        VALUES (:G, SUBSTRING(')sql" +
                    ufs +
                    R"sql(' FROM :U * 2 + 1 FOR 2), 12, 17 + MOD(:U, 3), 18, 'CB' || :G);
      U = U + 1;
    END
    G = G + 1;
  END
  WHILE (I <= )sql" +
                    std::to_string(kCESTs) +
                    R"sql() DO BEGIN
    NCM = LPAD(10000000 + :I * 37, 8, '0');
    INSERT INTO TEstCEST (CEST, NCM, AliqMVA, AliqMVA1) VALUES (LPAD(:I, 7, '0'), LEFT(:NCM, 4), 40, 55);
    IF (MOD(:I, 2) = 0) THEN
      INSERT INTO TEstCEST (CEST, NCM, AliqMVA, AliqMVA1) VALUES (LPAD(:I, 7, '0'), LEFT(:NCM, 6), 45, 60);
    I = I + 1;
  END
END^
SET TERM ; ^
)sql";
  for (const char* uf : kUFs) sql += std::string("INSERT INTO TGerIcms (Origem) VALUES ('") + uf + "');\n";
  sql += "UPDATE TGerIcms SET ";
  for (size_t i = 0; i < kUFs.size(); ++i)
    sql += std::string(i ? ", " : "") + "DESTINO_" + kUFs[i] + " = IIF(Origem = '" + kUFs[i] + "', 18, 12)";
  return sql + ";\n";
}

// The database, the pool and the module, as a program that initialises the module leaves them.
struct Ambiente {
  Ambiente() {
    const std::string path = mardo::test::FreshDatabase(Dados());
    main = zyl::NewFirebirdConnection(*zyl::NewDatabaseConfig("", 0, path, "SYSDBA", ""));
    pool = std::make_unique<zyl::TThreadConnectionPool>(main.get());
    zyl::SetThreadConnectionPool(pool.get());
    zyl::SetThreadConnection(main.get());
    modulo = zyl::CriarModulo<vexa::TModuloTributario>();
  }
  std::unique_ptr<zyl::TSQLConnection> main;
  std::unique_ptr<zyl::TThreadConnectionPool> pool;
  std::unique_ptr<vexa::TModuloTributario> modulo;
};

Ambiente& Amb() {
  static Ambiente ambiente;
  return ambiente;
}

// Refreshes the ICMS and the CEST table every 10 ms on a thread of its own, for as long as it lives.
class Atualizador {
public:
  Atualizador()
      : thread_([this] {
          auto grupo = zyl::NewRecord<vexa::TGrupoICMS>();
          while (!parar_) {
            zyl::GetEventBus().Publish(std::make_unique<vexa::TEventoGrupoIcmsAtualizado>(*grupo));
            zyl::GetEventBus().Publish(std::make_unique<vexa::TEventoCESTsAtualizados>());
            ++Atualizacoes;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~Atualizador() {
    parar_ = true;
    thread_.join();
  }

  std::atomic<int64_t> Atualizacoes{0};

private:
  std::atomic<bool> parar_{false};
  std::thread thread_;
};

std::unique_ptr<Atualizador> atualizador;

void Iniciar(benchmark::State& state) {
  Amb();
  if (state.thread_index() == 0) atualizador = std::make_unique<Atualizador>();
}

void Terminar(benchmark::State& state) {
  if (state.thread_index() != 0) return;
  state.counters["atualizacoes"] = static_cast<double>(atualizador->Atualizacoes);
  atualizador.reset();
}

void BM_BuscarAliquotasICMS(benchmark::State& state) {
  Iniciar(state);
  vexa::TIcmsInterestadual aliquotas;
  uint32_t n = static_cast<uint32_t>(state.thread_index()) * 7919;
  for (auto _ : state) {
    ++n;
    vexa::TModuloTributario::BuscarAliquotasICMS(static_cast<int32_t>(n % kGrupos) + 1, kUFs[n % 27],
                                                 kUFs[(n / 27) % 27], aliquotas);
    benchmark::DoNotOptimize(aliquotas.AliqVenda);
  }
  state.SetItemsProcessed(state.iterations());
  Terminar(state);
}

// The NCMs of the CESTs: the 8-digit code whose 4-digit prefix is registered, so the walk tries four
// prefixes first (and one of two finds its 6-digit prefix after two).
const std::vector<std::pair<std::string, std::string>>& Consultas() {
  static const auto consultas = [] {
    std::vector<std::pair<std::string, std::string>> lista;
    for (int i = 1; i <= kCESTs; ++i) {
      std::string cest = std::to_string(i);
      cest.insert(0, 7 - cest.size(), '0');
      lista.emplace_back(cest, std::to_string(10000000 + i * 37));
    }
    return lista;
  }();
  return consultas;
}

void BM_AliquotaMVAPorCEST(benchmark::State& state) {
  Iniciar(state);
  const auto& consultas = Consultas();
  size_t n = static_cast<size_t>(state.thread_index()) * 131;
  for (auto _ : state) {
    const auto& [cest, ncm] = consultas[++n % consultas.size()];
    benchmark::DoNotOptimize(vexa::TModuloTributario::AliquotaMVAPorCEST(cest, ncm, true));
  }
  state.SetItemsProcessed(state.iterations());
  Terminar(state);
}

BENCHMARK(BM_BuscarAliquotasICMS)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_AliquotaMVAPorCEST)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
