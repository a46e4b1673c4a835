// Registering paid sales at the active register: each sale of 99.00 paid 29.00 in cash, 60.00 by a credit
// card in 3 and 10.00 by a terminal's (static) PIX, registered under a new entry. Reported: the statements and
// the time per registration, beside the same rows written by raw prepared statements (the entry, three form
// lines, the acquirer's receivable with its three instalments, the PIX posting, the order's header and its
// items' movement and batch rows). The sales and their PIX transactions are saved outside the timed part, one
// transaction per sale on both sides.
//
// Measured (Release, the shared 8-core machine at a load of about 19, so read the ratio more than the times):
//   before: 30 statements, 3.4 ms per registration; raw 0.56 ms, but the raw side then wrote no order row,
//           movement or batch (its order did not exist) and committed once for all sales
//   then:   17 statements, 3.1 ms per registration; raw 2.1 ms on the same rows: 1.45x
//   now, with the postings' descending (Empresa, IdLancamento) index serving MAX + 1 (load about 10):
//           2.1-2.4 ms per registration (2.5-2.7 ms without it); raw 0.96-1.02 ms (1.7-2.0 ms without it)

#include "bench/support/Comandos.h"
#include "catalog/products/Produto.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/cash/RegistradoraAtiva.h"
#include "finance/pix/TransacaoPix.h"
#include "finance/receivables/RecebimentoPedido.h"
#include "orders/kinds/PedidoVenda.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bench_pedidos::Db;

constexpr int kVendas = 1000;

vexa::TRegistradoraAtiva& Registradora() {
  static std::unique_ptr<vexa::TRegistradoraAtiva> registradora = [] {
    Db();  // its finance fakes first: the real finance goes over them
    vexa::RegistrarServicosFinanceiros();
    bench_pedidos::GravarDados({
        // The city a new customer (the acquirer) takes.
        "UPDATE OR INSERT INTO TGerCidade (IdCidade, Nome, UF) VALUES (3998, 'CUIABA', 'MT') MATCHING (IdCidade)",
        "INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao, Banco) VALUES (1, 7, 1, 'PIX', '756')",
        "INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, Descricao) VALUES (1, 51, 'C', 'VENDA')",
        "INSERT INTO TRegRegistradora (Empresa, IdRegistradora, Descricao) VALUES (1, 1, 'CAIXA')",
        "INSERT INTO TRegPeriodo (Empresa, IdPeriodo, IdRegistradora, AberturaData, AberturaHora, Status) VALUES "
        "(1, 1, 1, CURRENT_DATE, '08:00:00', 1)"});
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
  bench_pedidos::TContadorComandos comandos;
  for (auto _ : state) {
    state.PauseTiming();
    zyl::StartTransaction();
    std::unique_ptr<vexa::TPedidoVenda> venda = VendaPaga();
    state.ResumeTiming();
    comandos.Contar([&] { registradora.RegistrarPedido(*venda); });
    state.PauseTiming();
    zyl::Commit();
    state.ResumeTiming();
    if (venda->Status != 3) state.SkipWithError("venda não registrada");
  }
  comandos.Publicar(state, "comandos/registro");
}
BENCHMARK(BM_RegistrarVendaPaga)->Iterations(kVendas)->Unit(benchmark::kMicrosecond);

// The rows of one registration, each statement prepared once, on a sale saved as the registration finds it.
void BM_MesmasLinhasPreparadas(benchmark::State& state) {
  Registradora();
  fb::Attachment& att = Db().main->Attachment();
  const std::vector<const char*> textos = {
      "INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPeriodo, TipoRegistro, Valor, IdPedido) VALUES (1, "
      "NEXT VALUE FOR TRegRegistro_Gen, 1, 1, ?, ?) RETURNING IdRegistro",
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, Descricao, TipoForma, TipoValor, "
      "IdPedido) VALUES (1, NEXT VALUE FOR TRegRegistroForma_Gen, ?, ?, 'Dinheiro (Registradora)', 1, 1, ?)",
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, Descricao, TipoForma, TipoValor, "
      "IdPedido, QtdeParcela, cartao_tipo, tipo_bandeira, cnpj_adquirente) VALUES (1, NEXT VALUE FOR "
      "TRegRegistroForma_Gen, ?, ?, 'Cartão', 3, 5, ?, 3, 1, 1, '01425787000104')",
      "INSERT INTO TRecDocumento (Empresa, IdDocumento, IdCliente, IdTipo, Valor, QtdeParcela, Origem, IdPedido) "
      "VALUES (1, NEXT VALUE FOR TRecDocumento_Gen, 1, 3, ?, 3, 'VDA', ?) RETURNING IdDocumento",
      "INSERT INTO TRecParcela (Empresa, IdParcela, IdDocumento, Parcela, Valor, Vencimento) VALUES (1, NEXT VALUE "
      "FOR TRecParcela_Gen, ?, ?, ?, ?)",
      "INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor, Descricao, TipoForma, TipoValor, "
      "IdPedido, IdTransacaoPix) VALUES (1, NEXT VALUE FOR TRegRegistroForma_Gen, ?, ?, 'PIX', 15, 21, ?, 'pix')",
      "INSERT INTO TCtaLancamento (Empresa, IdLancamento, IdConta, IdOperacao, Tipo, Valor, Dinheiro, Origem, "
      "IdRegistro, IdTransacaoPix) VALUES (1, (SELECT COALESCE(MAX(IdLancamento), 0) + 1 FROM TCtaLancamento "
      "WHERE Empresa = 1), 7, 51, 'C', ?, ?, 'VDA', ?, 'pix')",
      "UPDATE TVdaPedido SET Status = 3, IdRegistro = ?, RegistroData = CURRENT_DATE, RegistroHora = "
      "CURRENT_TIME WHERE Empresa = 1 AND IdPedido = ?",
      "UPDATE TEstProdutoMovimento SET IdRegistro = ?, Valido = 'S', EstReservado = 0, TipoEntrega = 'I', "
      "RegistroData = CURRENT_DATE, RegistroHora = CURRENT_TIME WHERE Empresa = 1 AND IdPedido = ?",
      "UPDATE TEstProdutoMovimentoLote SET Status = 'V' WHERE Empresa = 1 AND IdPedido = ?",
  };
  std::vector<std::unique_ptr<fb::Statement>> comandos;
  Db().main->Run([&](fb::Transaction& tra) {
    for (const char* texto : textos) comandos.push_back(att.Prepare(tra, texto));
  });
  for (auto _ : state) {
    state.PauseTiming();
    zyl::StartTransaction();
    const int64_t pedido = VendaPaga()->IdPedido;
    state.ResumeTiming();
    Db().main->Run([&](fb::Transaction& tra) {
      comandos[0]->Bind(0, fb::Scaled{990000, -4});
      comandos[0]->Bind(1, pedido);
      comandos[0]->Execute(tra);
      const fb::Value registro = comandos[0]->Output().at(0);
      for (int forma : {1, 2}) {
        comandos[forma]->Bind(0, registro);
        comandos[forma]->Bind(1, fb::Scaled{forma == 1 ? 290000 : 600000, -4});
        comandos[forma]->Bind(2, pedido);
        comandos[forma]->Execute(tra);
      }
      comandos[3]->Bind(0, fb::Scaled{600000, -4});
      comandos[3]->Bind(1, pedido);
      comandos[3]->Execute(tra);
      const fb::Value documento = comandos[3]->Output().at(0);
      for (int parcela = 1; parcela <= 3; ++parcela) {
        comandos[4]->Bind(0, documento);
        comandos[4]->Bind(1, int64_t{parcela});
        comandos[4]->Bind(2, fb::Scaled{200000, -4});
        comandos[4]->Bind(3, fb::Date{2026, parcela + 1, 13});
        comandos[4]->Execute(tra);
      }
      comandos[5]->Bind(0, registro);
      comandos[5]->Bind(1, fb::Scaled{100000, -4});
      comandos[5]->Bind(2, pedido);
      comandos[5]->Execute(tra);
      comandos[6]->Bind(0, fb::Scaled{100000, -4});
      comandos[6]->Bind(1, fb::Scaled{100000, -4});
      comandos[6]->Bind(2, registro);
      comandos[6]->Execute(tra);
      for (int linha : {7, 8}) {
        comandos[linha]->Bind(0, registro);
        comandos[linha]->Bind(1, pedido);
        comandos[linha]->Execute(tra);
      }
      comandos[9]->Bind(0, pedido);
      comandos[9]->Execute(tra);
    });
    state.PauseTiming();
    zyl::Commit();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MesmasLinhasPreparadas)->Iterations(kVendas)->Unit(benchmark::kMicrosecond);

}  // namespace
