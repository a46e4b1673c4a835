#pragma once

// What the database benchmarks share beside the database itself: their rows written once per program, and
// the statements a timed call runs, counted and reported per unit of work.

#include "bench/BancoPedidos.h"
#include "foundation/data/Query.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace bench_pedidos {

// Runs the statements on the shared database in one committed transaction. Call it from a static
// initialiser: the rows are the benchmark's, written once per program.
inline bool GravarDados(std::initializer_list<const char*> comandos) {
  Db();
  zyl::StartTransaction();
  for (const char* sql : comandos) zyl::ExecuteSQL(sql);
  zyl::Commit();
  return true;
}

// Counts the statements the calls hand to the main connection; Publicar reports them per unit of work.
class TContadorComandos {
public:
  template <class Chamada>
  decltype(auto) Contar(Chamada&& chamada) {
    const uint64_t antes = Db().main->StatementCount();
    struct Soma {
      TContadorComandos& contador;
      uint64_t antes;
      ~Soma() { contador.total_ += Db().main->StatementCount() - antes; }
    } soma{*this, antes};
    return std::forward<Chamada>(chamada)();
  }

  // counters[nome] = statements / (iterations x unidades per iteration).
  void Publicar(benchmark::State& state, const std::string& nome, int64_t unidadesPorIteracao = 1) const {
    state.counters[nome] =
        benchmark::Counter(static_cast<double>(total_) /
                           static_cast<double>(static_cast<int64_t>(state.iterations()) * unidadesPorIteracao));
  }

private:
  uint64_t total_ = 0;
};

}  // namespace bench_pedidos
