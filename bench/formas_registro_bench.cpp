// Loading the payment-form lines of a register entry of 20 lines (10 cards, 10 PIX with their transactions),
// as the fiscal document and the receipts read them: the statements and the time per load. One statement per
// load: the lines come joined to their entry and their PIX transaction.

#include "bench/support/Comandos.h"
#include "finance/cash/FormasRegistro.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRegistro = 900;

void Preparar() {
  static const bool pronto = bench_pedidos::GravarDados({
        "INSERT INTO TRegRegistro (Empresa, IdRegistro, Valor) VALUES (1, 900, 400)",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "  WHILE (I <= 10) DO BEGIN "
        "    INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, TipoValor, "
        "      tipo_bandeira, cartao_tipo, forma_captura, NSU, numero_autorizacao, cnpj_adquirente, QtdeParcela) "
        "      VALUES (1, 9000 + :I, 900, 20, 3, 5, 0, MOD(:I, 2), 2, 'NSU' || :I, 'AUT' || :I, '16501555000157', 1); "
        "    INSERT INTO TPixTransacao (Id, IdPSP, IdContaFinanceira, TxId, Valor, ChavePix, Status, TipoCobranca) "
        "      VALUES ('pix-' || :I, 1, 1, 'TX' || :I, 20, 'chave', 'ATIVA', 'cob'); "
        "    INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, TipoForma, TipoValor, "
        "      IdTransacaoPix) VALUES (1, 9100 + :I, 900, 20, 15, 21, 'pix-' || :I); "
        "    I = I + 1; "
        "  END "
        "END"});
  benchmark::DoNotOptimize(pronto);
}

void BM_CarregarPorRegistro20Linhas(benchmark::State& state) {
  Preparar();
  zyl::StartTransaction();
  bench_pedidos::TContadorComandos comandos;
  for (auto _ : state) {
    vexa::TFormasRegistro formas;
    comandos.Contar([&] { formas.CarregarPorRegistro(kRegistro); });
    if (formas.Count() != 20 || formas.TotalPix != zyl::Currency::FromInt(200)) state.SkipWithError("linhas erradas");
  }
  zyl::Commit();
  comandos.Publicar(state, "comandos/carga");
}
BENCHMARK(BM_CarregarPorRegistro20Linhas)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
