// PIX postings of a receipt against a provider on 127.0.0.1: the PIX total, tying a pending charge to an
// order, and cancelling the charges, directly and through a sales order's rebuild.

#include "catalog/parties/DadosEmpresaAtual.h"
#include "finance/RegistroServicosFinanceiros.h"
#include "finance/ledger/TransacoesFinanceiras.h"
#include "finance/pix/GerenciadorPix.h"
#include "finance/receivables/RecebimentoPedido.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/support/ConfiguracoesTeste.h"
#include "tests/support/PspFalso.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa {
namespace {

using mardo::test::TPspFalso;
using zyl::Currency;

// One provider for the whole program: its CA is made once.
TPspFalso& Psp() {
  // Tests PIX postings in TTransacoesFinanceiras against a fake payment provider: how the PIX and
  // other totals split, tying a pending charge to an order id, and cancelling charges directly and
  // through a sales order that rebuilds its receipt. TAmbientePix sets the PIX environment
  // parameter, the current company's data, and the provider URLs and CA file through a
  // configuration guard; its destructor drops the guard before clearing the company. Both fixtures
  // clear the PIX tables before creating it. Charges are saved TTransacaoPix rows in active
  // status, and cancellations are counted as PATCH requests that the shared provider received.
  static TPspFalso psp;
  return psp;
}

// The company, the provider addresses and the environment the PIX manager needs; undone on destruction.
class TAmbientePix {
public:
  // The company data set here is the one the PIX manager reads, and the URLs point to the shared
  // fake provider. The guard is created last, after configuracoes_ is filled.
  TAmbientePix() {
    zyl::Parametro(zyl::TParametroEnum::PixAmbiente)->SetValor(1);
    TDadosEmpresaAtual empresa;
    empresa.NomeFantasia = "CANTINA";
    empresa.Endereco.CEP = "78005370";
    empresa.NomeCidade = "CUIABA";
    empresa.UF = "MT";
    SetDadosEmpresaAtual(empresa);
    configuracoes_ = std::make_shared<mardo::test::TConfiguracoesTeste>();
    configuracoes_->Definir("Pix", "Sicoob.Producao.UrlToken", Psp().UrlToken());
    configuracoes_->Definir("Pix", "Sicoob.Producao.UrlApi", Psp().UrlApi());
    configuracoes_->Definir("Pix", "ArquivoCA", Psp().Autoridade().CA().CertFile);
    guarda_ = std::make_unique<mardo::test::TGuardaConfiguracoes>(configuracoes_);
  }
  // Tears down in reverse: the guard is released first, and then the current company is unset.
  ~TAmbientePix() {
    guarda_.reset();
    SetDadosEmpresaAtual(std::nullopt);
  }

  // A saved configuration of that type for account 7.
  static int32_t NovoPSP(uint8_t tipo) {
    // A static local, so a single client certificate is issued by the provider's authority and
    // reused by every configuration saved in the run.
    static const mardo::test::TCertificadoTeste cliente = Psp().Autoridade().Cliente("Cantina");
    // Each call saves a new configuration of the given type on account 7 with operation 3, holding
    // the client's certificate and private key, and returns its IdPSP.
    auto psp = zyl::NewRecord<TPSP>(tipo);
    psp->IdContaFinanceira = 7;
    psp->IdOperacaoFinanceira = 3;
    psp->ChavePix = "caixa@cantina.com.br";
    psp->ClientId = "id-cantina";
    psp->ClientSecret = "segredo-cantina";
    psp->Certificado.SetCertificado(cliente.CertPem);
    psp->Certificado.ChavePrivada = cliente.KeyPem;
    psp->Save();
    return psp->IdPSP;
  }
  // A saved immediate charge, active, of that provider.
  static std::string Cobranca(int32_t idPSP, const std::string& txId, double valor) {
    // Saves an immediate charge in active status on account 7 for that configuration. The returned
    // Id is what Lancamento ties a posting to.
    auto transacao = zyl::NewRecord<TTransacaoPix>(idPSP, 7);
    transacao->TxId = txId;
    transacao->ChavePix = "caixa@cantina.com.br";
    transacao->Valor = Currency::FromDouble(valor);
    transacao->Cobranca().TipoCobranca = TTipoCobrancaPix::tcoCob;
    transacao->Cobranca().Status = TStatusCobrancaPix::stcATIVA;
    transacao->Cobranca().Location = "pix.cantina/qr/" + txId;
    transacao->Save();
    return transacao->Id;
  }
  // Builds an unsaved PIX posting on operation 3. Once the list has added it, the complement reads
  // back upper-cased.
  static TLancamentoPix Lancamento(const std::string& idTransacao) {
    TLancamentoPix lancamento;
    lancamento.IdOperacao = 3;
    lancamento.Complemento = "pix do pedido";
    lancamento.IdTransacaoPix = idTransacao;
    return lancamento;
  }

private:
  std::shared_ptr<mardo::test::TConfiguracoesTeste> configuracoes_;
  std::unique_ptr<mardo::test::TGuardaConfiguracoes> guarda_;
};

class TransacoesPixTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TPixTransacao", "TPixRecebido", "TPixPSP", "TCtaLancamento"});
    ambiente_ = std::make_unique<TAmbientePix>();
  }
  void TearDown() override {
    ambiente_.reset();
    SessaoComParametrosTest::TearDown();
  }
  static std::unique_ptr<TTransacaoFinanceira> Outro(double valor) {
    auto lancamento = zyl::NewRecord<TTransacaoFinanceira>();
    lancamento->SetValor(Currency::FromDouble(valor));
    return lancamento;
  }
  // Psp() lives for the whole program, so its request log accumulates across tests. Callers
  // therefore compare against a count taken before the action.
  static int PedidosCancelamento() {
    int n = 0;
    for (const auto& pedido : Psp().Pedidos())
      if (pedido.Method == "PATCH") ++n;
    return n;
  }

  std::unique_ptr<TAmbientePix> ambiente_;
};

// With only a non-PIX posting, binding answers false. Two charges of 50.5 and 10 then give
// TotalPix 60.5, while the 9 stays in TotalOutros.
TEST_F(TransacoesPixTest, APixPostingCountsInThePixTotalAndTiesItsChargeToTheOrderOnce) {
  const int32_t psp = TAmbientePix::NovoPSP(kPSPSicoob);
  TTransacoesFinanceiras lista;
  lista.AdicionarTransacao(Outro(9));
  EXPECT_FALSE(lista.VincularCobrancaPixPendente(55));  // no PIX total

  lista.AdicionarLancamentoPix(TAmbientePix::Lancamento(TAmbientePix::Cobranca(psp, "tx-a", 50.5)));
  lista.AdicionarLancamentoPix(TAmbientePix::Lancamento(TAmbientePix::Cobranca(psp, "tx-b", 10)));
  EXPECT_EQ(lista.TotalPix, Currency::FromDouble(60.5));
  EXPECT_EQ(lista.TotalOutros, Currency::FromInt(9));
  EXPECT_EQ(lista.GetTransacao(1).Complemento(), "PIX DO PEDIDO");
  // Only the first posting is asked.
  EXPECT_FALSE(lista.PossuiCobrancaPix());

  // Binding ties order 55 only to the first PIX posting, at index 1. A later call for 66 still
  // answers true but leaves 55 in place, and the second charge keeps order 0.
  EXPECT_TRUE(lista.VincularCobrancaPixPendente(55));
  EXPECT_TRUE(lista.VincularCobrancaPixPendente(66));  // already tied: kept
  EXPECT_EQ(TTransacaoPix::LocalizarPorId(lista.GetTransacao(1).IdTransacaoPix())->IdPedido(), 55);
  EXPECT_EQ(TTransacaoPix::LocalizarPorId(lista.GetTransacao(2).IdTransacaoPix())->IdPedido(), 0);
}

// The list holds charges on two configurations with a provider API, one on a configuration without
// one, and a plain posting of 5. Here index 0 is PIX, so PossuiCobrancaPix answers true.
TEST_F(TransacoesPixTest, CancellingRemovesWhatTheProviderCancelledAndKeepsTheRest) {
  const int32_t sicoob = TAmbientePix::NovoPSP(kPSPSicoob);
  const int32_t semIntegracao = TAmbientePix::NovoPSP(kPSPSemIntegracao);
  TTransacoesFinanceiras lista;
  lista.AdicionarLancamentoPix(TAmbientePix::Lancamento(TAmbientePix::Cobranca(sicoob, "tx-1", 20)));
  lista.AdicionarTransacao(Outro(5));
  // A configuration without provider API never cancels: its charge stays.
  lista.AdicionarLancamentoPix(TAmbientePix::Lancamento(TAmbientePix::Cobranca(semIntegracao, "tx-2", 30)));
  lista.AdicionarLancamentoPix(TAmbientePix::Lancamento(TAmbientePix::Cobranca(sicoob, "tx-3", 40)));
  EXPECT_TRUE(lista.PossuiCobrancaPix());
  const int antes = PedidosCancelamento();

  // Only the two integrated charges produce PATCH requests. Their postings are removed, which
  // leaves the plain posting first and the 30 charge second, and the totals are recomputed to 30
  // PIX and 5 other.
  lista.CancelarCobrancasPix();
  EXPECT_EQ(PedidosCancelamento() - antes, 2);
  ASSERT_EQ(lista.GetCount(), 2);
  EXPECT_FALSE(lista.EhPix(0));
  EXPECT_EQ(lista.GetTransacao(1).TransacaoPix()->TxId, "tx-2");
  EXPECT_EQ(lista.TotalPix, Currency::FromInt(30));
  EXPECT_EQ(lista.TotalOutros, Currency::FromInt(5));
}

// ---- through the sales order --------------------------------------------------------------------------

class VendaComPixTest : public test::PedidoVendaTest {
protected:
  // The financial services are registered before the PIX tables are cleared and the environment is
  // built. Each test starts from a fresh sales order.
  void SetUp() override {
    PedidoVendaTest::SetUp();
    RegistrarServicosFinanceiros();
    Limpar({"TPixTransacao", "TPixRecebido", "TPixPSP"});
    ambiente_ = std::make_unique<TAmbientePix>();
    venda_ = zyl::NewRecord<TPedidoVenda>();
  }
  void TearDown() override {
    venda_.reset();
    ambiente_.reset();
    PedidoVendaTest::TearDown();
  }
  std::unique_ptr<TAmbientePix> ambiente_;
};

// AplicarPrecoAtacado rebuilds the receipt. On the yes pass the dynamic charge is cancelled at the
// provider and its posting dropped, so the count and PIX total fall to zero. With no hook
// installed the charge is kept at 25 and no request reaches the provider.
TEST_F(VendaComPixTest, OnlyAYesCancelsTheDynamicChargeAtTheProvider) {
  const int32_t psp = TAmbientePix::NovoPSP(kPSPSicoob);
  // The fixture's hook answers yes; then none is installed.
  for (bool sim : {true, false}) {
    SCOPED_TRACE(sim ? "yes" : "no hook");
    // Clearing the hook for the second pass makes the question go unanswered, and that is treated
    // as a refusal to cancel.
    if (!sim) zyl::SetMessageHook(nullptr);
    venda_ = zyl::NewRecord<TPedidoVenda>();
    ITransacoesFinanceiras& transacoes = venda_->Recebimento().GetTransacoes();
    transacoes.AdicionarLancamentoPix(
        TAmbientePix::Lancamento(TAmbientePix::Cobranca(psp, sim ? "tx-sim" : "tx-nao", 25)));
    // Taken after the charge is saved, so only requests that the rebuild caused are compared.
    const size_t pedidos = Psp().Pedidos().size();

    venda_->AplicarPrecoAtacado();
    ITransacoesFinanceiras& depois = venda_->Recebimento().GetTransacoes();
    EXPECT_EQ(depois.GetCount(), sim ? 0 : 1);
    EXPECT_EQ(depois.GetTotalPix(), sim ? Currency() : Currency::FromInt(25));
    EXPECT_EQ(Psp().Pedidos().size() > pedidos, sim);
  }
}

}  // namespace
}  // namespace vexa
