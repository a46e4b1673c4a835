// Registering paid sales at the active register: each sale of 99.00 paid 29.00 in cash, 60.00 by a credit
// card in 3 and 10.00 by a terminal's (static) PIX, registered under a new entry. Reported: the statements and
// the time per registration, beside the same rows written by raw prepared statements (the entry, three form
// lines, the acquirer's receivable with its three instalments, the PIX posting and the order's header). The
// sales and their PIX transactions are saved outside the timed part.

#include "bench/BancoPedidos.h"
#include "catalog/Produto.h"
#include "finance/RecebimentoPedido.h"
#include "finance/RegistradoraAtiva.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/TransacaoPix.h"
#include "orders/PedidoVenda.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bench_pedidos::Db;

constexpr int kVendas = 1000;

vexa::TRegistradoraAtiva& Registradora() {
  static std::unique_ptr<vexa::TRegistradoraAtiva> registradora = [] {
    Db();
    vexa::RegistrarServicosFinanceiros();
    zyl::StartTransaction();
    // The city a new customer (the acquirer) takes.
    zyl::ExecuteSQL(
        "UPDATE OR INSERT INTO TGerCidade (IdCidade, Nome, UF) VALUES (3998, 'CUIABA', 'MT') MATCHING "
        "(IdCidade)");
    zyl::ExecuteSQL("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao, Banco) VALUES (1, 7, 1, 'PIX', '756')");
    zyl::ExecuteSQL(
        "INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, Descricao) VALUES (1, 51, 'C', "
        "'VENDA')");
    zyl::ExecuteSQL("INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao) VALUES (1, 1, 'CAIXA')");
    zyl::ExecuteSQL(
        "INSERT INTO TRegPeriodo (Empresa, IdPeriodo, IdRegistradora, AberturaData, AberturaHora, Status) VALUES "
        "(1, 1, 1, CURRENT_DATE, '08:00:00', 1)");
    zyl::Commit();
    auto ativa = zyl::NewRecord<vexa::TRegistradoraAtiva>();
    ativa->Load(1);
    auto periodo = zyl::NewRecord<vexa::TPeriodoFinanceiro>();
    periodo->Load(1);
    ativa->SetPeriodo(*periodo);
    return ativa;
  }();
  return *registradora;
}

std::unique_ptr<vexa::TPedidoVenda> VendaPaga() {
  std::unique_ptr<vexa::TPedidoVenda> venda = zyl::NewRecord<vexa::TPedidoVenda>();
  std::unique_ptr<vexa::TProduto> produto = zyl::NewRecord<vexa::TProduto>();
  produto->Load(1);
  venda->AdicionarItem(vexa::TItemPedido::Criar(std::move(produto), 10));
  venda->Save();
  vexa::IRecebimentoPedido& recebimento = venda->PrepararRecebimento();
  recebimento.SetValorDinheiro(zyl::Currency::FromInt(29));
  vexa::TTransacaoCartao cartao = vexa::TTransacaoCartao::CreateComAdquirente(
      vexa::kCartaoCredito, 1, vexa::RAdquirente{"REDE", "01425787000104", {}}, zyl::Currency::FromInt(60));
  cartao.SetQtdeParcela(3);
  recebimento.AdicionarTransacaoCartao(cartao);
  auto pix = zyl::NewRecord<vexa::TTransacaoPix>(1, 7);
  pix->TxId = "TX" + std::to_string(venda->IdPedido);
  pix->ChavePix = "caixa@cantina.com.br";
  pix->Valor = zyl::Currency::FromInt(10);
  pix->Save();
  auto lancamento = zyl::NewRecord<vexa::TTransacaoFinanceira>();
  lancamento->SetIdOperacao(51);
  lancamento->SetTransacaoPix(std::move(pix));
  dynamic_cast<vexa::TRecebimentoPedido&>(recebimento).Lancamentos.AdicionarTransacao(std::move(lancamento));
  return venda;
}

void BM_RegistrarVendaPaga(benchmark::State& state) {
  vexa::TRegistradoraAtiva& registradora = Registradora();
  uint64_t comandos = 0;
  for (auto _ : state) {
    state.PauseTiming();
    zyl::StartTransaction();
    std::unique_ptr<vexa::TPedidoVenda> venda = VendaPaga();
    state.ResumeTiming();
    const uint64_t antes = Db().main->StatementCount();
    registradora.RegistrarPedido(*venda);
    comandos += Db().main->StatementCount() - antes;
    state.PauseTiming();
    zyl::Commit();
    state.ResumeTiming();
    if (venda->Status != 3) state.SkipWithError("venda não registrada");
  }
  state.counters["comandos/registro"] =
      benchmark::Counter(static_cast<double>(comandos) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RegistrarVendaPaga)->Iterations(kVendas)->Unit(benchmark::kMicrosecond);

// The rows of one registration, each statement prepared once.
void BM_MesmasLinhasPreparadas(benchmark::State& state) {
  Registradora();
  fb::Attachment& att = Db().main->Attachment();
  auto tra = att.StartTransaction();
  const std::vector<const char*> textos = {
      "INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPeriodo, TipoRegistro, Valor, IdPedido) VALUES (1, "
      "NEXT VALUE FOR TRegRegistro_Gen, 1, 1, ?, ?)",
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, Descricao, TipoForma, TipoValor, "
      "IdPedido) VALUES (1, NEXT VALUE FOR TRegRegistroForma_Gen, 0, ?, 'Dinheiro (Registradora)', 1, 1, ?)",
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, Descricao, TipoForma, TipoValor, "
      "IdPedido, QtdeParcela, cartao_tipo, tipo_bandeira, cnpj_adquirente) VALUES (1, NEXT VALUE FOR "
      "TRegRegistroForma_Gen, 0, ?, 'Cartão', 3, 5, ?, 3, 1, 1, '01425787000104')",
      "INSERT INTO TRecDocumento (Empresa, IdDocumento, IdCliente, IdTipo, Valor, QtdeParcela, Origem, IdPedido) "
      "VALUES (1, NEXT VALUE FOR TRecDocumento_Gen, 1, 3, ?, 3, 'VDA', ?)",
      "INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Parcela, Valor, Vencimento) VALUES (1, NEXT VALUE "
      "FOR TRecParcela_Gen, 0, 1, ?, ?)",
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, Descricao, TipoForma, TipoValor, "
      "IdPedido, IdTransacaoPix) VALUES (1, NEXT VALUE FOR TRegRegistroForma_Gen, 0, ?, 'PIX', 15, 21, ?, 'pix')",
      "INSERT INTO TCtaLancamento (Empresa, IdLancamento, IdConta, IdOperacao, Tipo, Valor, Dinheiro, Origem, "
      "IdRegistro, IdTransacaoPix) VALUES (1, (SELECT COALESCE(MAX(IdLancamento), 0) + 1 FROM TCtaLancamento), 7, "
      "51, 'C', ?, ?, 'VDA', 0, 'pix')",
      "UPDATE TVdaPedido SET Status = 3, IdRegistro = ? WHERE Empresa = 1 AND IdPedido = ?",
  };
  std::vector<std::unique_ptr<fb::Statement>> comandos;
  for (const char* texto : textos) comandos.push_back(att.Prepare(*tra, texto));
  int64_t pedido = 1000000;
  for (auto _ : state) {
    ++pedido;
    comandos[0]->Bind(0, fb::Scaled{990000, -4});
    comandos[0]->Bind(1, pedido);
    comandos[0]->Execute(*tra);
    for (int forma : {1, 2}) {
      comandos[forma]->Bind(0, fb::Scaled{forma == 1 ? 290000 : 600000, -4});
      comandos[forma]->Bind(1, pedido);
      comandos[forma]->Execute(*tra);
    }
    comandos[3]->Bind(0, fb::Scaled{600000, -4});
    comandos[3]->Bind(1, pedido);
    comandos[3]->Execute(*tra);
    for (int64_t parcela = 1; parcela <= 3; ++parcela) {
      comandos[4]->Bind(0, fb::Scaled{200000, -4});
      comandos[4]->Bind(1, fb::Date{2026, static_cast<int>(parcela) + 1, 13});
      comandos[4]->Execute(*tra);
    }
    comandos[5]->Bind(0, fb::Scaled{100000, -4});
    comandos[5]->Bind(1, pedido);
    comandos[5]->Execute(*tra);
    comandos[6]->Bind(0, fb::Scaled{100000, -4});
    comandos[6]->Bind(1, fb::Scaled{100000, -4});
    comandos[6]->Execute(*tra);
    comandos[7]->Bind(0, pedido);
    comandos[7]->Bind(1, pedido);
    comandos[7]->Execute(*tra);
  }
  tra->Rollback();
}
BENCHMARK(BM_MesmasLinhasPreparadas)->Iterations(kVendas)->Unit(benchmark::kMicrosecond);

}  // namespace
