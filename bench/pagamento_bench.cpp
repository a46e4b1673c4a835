// A cash payment as POST /pedidos/pagar does, in-process, on orders of 10 items posted beforehand as
// bench/wrk/pedidos posts them: one that closes the order, and a first part of 10.00 that leaves it open.
// Reports the time per payment, the statements each payment runs and how many of them the engine compiled
// afresh (after a few payments of warm-up the connection's cache should hold them all). The closing payment
// runs again after 30,000 card sales of the past (a document, an instalment and a settlement each) are stored:
// its time must not grow with the receivables.

#include "api/app/PagamentoService.h"
#include "api/app/PedidoMardoComposer.h"
#include "api/restaurant/PedidoMardo.h"
#include "api/web/Response.h"
#include "api/web/ResponseInfo.h"
#include "bench/BancoRestaurante.h"
#include "foundation/data/Query.h"
#include "foundation/util/Format.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using bench_restaurante::Db;

struct TPedidoAberto {
  int32_t Id = 0;
  zyl::Currency Saldo;
};

constexpr int kAquecimento = 3;

// Posts the orders, each on the next table of the bench's 2,000.
std::vector<TPedidoAberto> AbrirPedidos(int64_t quantidade) {
  static int mesa = 0;
  const mardo::TJsonValue atendente = {{"id_atendente", 1}, {"nome", "MARIA"}, {"percentual_comissao", 10}};
  std::vector<TPedidoAberto> pedidos;
  for (int64_t i = 0; i < quantidade; ++i) {
    const int numero = bench_restaurante::kPrimeiraMesa + mesa++ % bench_restaurante::kMesas;
    mardo::TResponseInfo resposta;
    mardo::TResponse response(resposta);
    mardo::TPedidoMardoComposer().RegistrarPedido(bench_restaurante::Corpo(numero), atendente, response);
    const int32_t id =
        zyl::QueryScalar(
            zyl::Format("SELECT IdPedidoMardo FROM TMrdMesaCartao WHERE Numero = %d AND Tipo = 'M'", numero))
            .AsInteger();
    pedidos.push_back({id, mardo::TPedidoMardo::BuscarPorId(id)->Saldo()});
  }
  return pedidos;
}

void Pagar(const TPedidoAberto& pedido, zyl::Currency valor) {
  mardo::TPagamentoService().Pagar({{"id_pedido_mardo", pedido.Id}, {"tipo_forma", 1}, {"valor", valor.ToDouble()}});
}

// Pays each order the whole balance, or 10.00 of it.
void Pagamentos(benchmark::State& state, bool quitar) {
  zyl::TSQLConnection& conexao = Db().Main();
  const std::vector<TPedidoAberto> pedidos = AbrirPedidos(kAquecimento + state.max_iterations);
  const auto valor = [quitar](const TPedidoAberto& p) { return quitar ? p.Saldo : zyl::Currency::FromDouble(10); };
  for (int i = 0; i < kAquecimento; ++i) Pagar(pedidos[i], valor(pedidos[i]));
  uint64_t comandos = 0, preparos = 0;
  size_t proximo = kAquecimento;
  for (auto _ : state) {
    const TPedidoAberto& pedido = pedidos[proximo++];
    const uint64_t comandosAntes = conexao.StatementCount(), preparosAntes = conexao.PrepareCount();
    Pagar(pedido, valor(pedido));
    comandos += conexao.StatementCount() - comandosAntes;
    preparos += conexao.PrepareCount() - preparosAntes;
  }
  const double pagamentos = static_cast<double>(state.iterations());
  state.counters["comandos/pagamento"] = benchmark::Counter(static_cast<double>(comandos) / pagamentos);
  state.counters["preparos/pagamento"] = benchmark::Counter(static_cast<double>(preparos) / pagamentos);
}

void BM_PagarQuitando(benchmark::State& state) {
  Pagamentos(state, true);
}
BENCHMARK(BM_PagarQuitando)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_PagarParte(benchmark::State& state) {
  Pagamentos(state, false);
}
BENCHMARK(BM_PagarParte)->Iterations(40)->Unit(benchmark::kMillisecond);

void GravarRecebiveisPassados() {
  Db();
  zyl::ExecuteSQL(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 1000001; BEGIN "
      "  WHILE (I <= 1030000) DO BEGIN "
      "    INSERT INTO TRecDocumento (Empresa, IdDocumento, IdPedido, IdRegistro, IdTipo, DebitoCredito) "
      "      VALUES (1, :I, :I, :I, 3, 'C'); "
      "    INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, ComissaoLiberadaNaVenda) VALUES (1, :I, :I, 'S'); "
      "    INSERT INTO TRecBaixa (Empresa, IdBaixa) VALUES (1, :I); "
      "    INSERT INTO TRecBaixaParcela (Empresa, IdBaixa, IdParcela, Valido) VALUES (1, :I, :I, 'S'); "
      "    I = I + 1; "
      "  END "
      "END");
}

void BM_PagarQuitandoComRecebiveis(benchmark::State& state) {
  static const bool gravados = (GravarRecebiveisPassados(), true);
  (void)gravados;
  Pagamentos(state, true);
}
BENCHMARK(BM_PagarQuitandoComRecebiveis)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
