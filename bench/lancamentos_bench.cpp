// Loading the ledger postings of a register entry of 50 postings over 3 accounts and 2 operations, as a
// cancellation and the receipts read them: the statements per posting and the time per entry. Accounts and
// operations are read once per list, so the statements per posting stay near one.

#include "bench/support/Comandos.h"
#include "finance/ledger/TransacoesFinanceiras.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRegistro = 901;
constexpr int kLancamentos = 50;

void Preparar() {
  static const bool pronto = bench_pedidos::GravarDados({
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "  WHILE (I <= 3) DO BEGIN "
        "    INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 800 + :I, 0, 'CAIXA ' || :I); "
        "    I = I + 1; "
        "  END "
        "  INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) "
        "    VALUES (1, 801, 'C', 0, 'ENTRADA'); "
        "  INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) "
        "    VALUES (1, 802, 'D', 0, 'SAIDA'); "
        "  I = 1; "
        "  WHILE (I <= 50) DO BEGIN "
        "    INSERT INTO TCtaLancamento (Empresa, IdLancamento, IdConta, IdOperacao, Tipo, Valor, Dinheiro, Data, "
        "      Vencimento, Conciliacao, Complemento, Origem, IdRegistro, IdTransferencia) "
        "      VALUES (1, 9000 + :I, 801 + MOD(:I, 3), 801 + MOD(:I, 2), IIF(MOD(:I, 2) = 0, 'C', 'D'), 10, 10, "
        "      CURRENT_DATE, CURRENT_DATE, CURRENT_DATE, 'LANCAMENTO ' || :I, 'REG', 901, 0); "
        "    I = I + 1; "
        "  END "
        "END"});
  benchmark::DoNotOptimize(pronto);
}

void BM_LocalizarPorRegistro50Lancamentos(benchmark::State& state) {
  Preparar();
  zyl::StartTransaction();
  bench_pedidos::TContadorComandos comandos;
  for (auto _ : state) {
    std::unique_ptr<vexa::TTransacoesFinanceiras> lista =
        comandos.Contar([] { return vexa::TTransacoesFinanceiras::LocalizarPorRegistro(kRegistro); });
    if (lista->GetCount() != kLancamentos || lista->TotalOutros != zyl::Currency::FromInt(500))
      state.SkipWithError("lançamentos errados");
  }
  zyl::Commit();
  comandos.Publicar(state, "comandos/lancamento", kLancamentos);
}
BENCHMARK(BM_LocalizarPorRegistro50Lancamentos)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace
