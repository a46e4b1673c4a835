// Payments written under a register entry and read back: cash and its change, cheques, transfers, the
// supplier's credit, the history of each kind and the part an order kind adds.

#include "finance/RegistroServicosFinanceiros.h"
#include "finance/ledger/TransacaoFinanceira.h"
#include "finance/payables/CreditoFornecedorMovimento.h"
#include "finance/payables/Fornecedor.h"
#include "finance/payables/Pagamento.h"

#include "foundation/data/ActiveRecord.h"
#include "foundation/data/Query.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Exception.h"
#include "tests/support/CaseName.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa {
namespace {

using zyl::Currency;

Currency Reais(double valor) {
  return Currency::FromDouble(valor);
}

constexpr int kRegistro = 900;

class PagamentoTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    Limpar({"TRecChequeMovimento", "TRecCheque", "TRegRegistroForma", "TCtaLancamento", "TCtaConta", "TCtaOperacao",
            "TPagCreditoMovimento", "TPagFornecedor", "TRegRegistro"});
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao) VALUES (1, 1, 0, 'CAIXA')");
    Exec("INSERT INTO TCtaConta (Empresa, IdConta, Tipo, Descricao, Banco) VALUES (1, 7, 1, 'SICOOB', '756')");
    Exec("INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES (1, 44, "
         "'D', 0, 'PAGAMENTO')");
    Exec("INSERT INTO TCtaOperacao (Empresa, IdOperacao, DebitoCredito, TipoOperacao, Descricao) VALUES (1, 45, "
         "'C', 0, 'TROCO')");
    Exec("INSERT INTO TPagFornecedor (IdFornecedor, Nome) VALUES (3, 'ATACADO BOM PRECO')");
    Exec("INSERT INTO TRegRegistro (Empresa, IdRegistro, IdPeriodo, Valor) VALUES (1, 900, 4, 0)");
    Parametro(zyl::TParametroEnum::GerCaixaPadrao, 1);
    Parametro(zyl::TParametroEnum::PagOperacaoPadrao, 44);
    Parametro(zyl::TParametroEnum::PagOperacaoPadraoTroco, 45);
  }
  void TearDown() override {
    ServicosFinanceiros() = anteriores_;
    SessaoComParametrosTest::TearDown();
  }

  static std::unique_ptr<TPagamento> Pagamento(uint8_t tipo = 9) {
    auto pagamento = std::make_unique<TPagamento>(tipo);
    pagamento->IdFornecedor = 3;
    pagamento->NomeFornecedor = "ATACADO BOM PRECO";
    pagamento->IdRegistro = kRegistro;
    pagamento->IdPeriodo = 4;
    pagamento->HistoricoFixo = "Compra nr: 000012 [ATACADO BOM PRECO]";
    return pagamento;
  }
  // "TipoForma|TipoValor|Descricao|Valor" per line of the entry, in the order written.
  static std::vector<std::string> Linhas() {
    return Coluna(
        "SELECT TipoForma || '|' || TipoValor || '|' || Descricao || '|' || CAST(Valor AS NUMERIC(15,2)) FROM "
        "TRegRegistroForma WHERE IdRegistro = 900 ORDER BY IdRegistroForma");
  }
  // "<account>/<operation>/<side>/<cash>/<cheque>/<origin>/<supplier>/<text>" per posting of the entry.
  static std::vector<std::string> Lancamentos() {
    return Coluna(
        "SELECT IdConta || '/' || IdOperacao || '/' || Tipo || '/' || CAST(Dinheiro AS NUMERIC(15,2)) || '/' || "
        "CAST(Cheque AS NUMERIC(15,2)) || '/' || Origem || '/' || IdFornecedor || '/' || Complemento FROM "
        "TCtaLancamento WHERE IdRegistro = 900 ORDER BY IdLancamento");
  }
  // "<kind>|<amount>|<payment>|<document>|<text>" per supplier-credit movement of the entry.
  static std::vector<std::string> Creditos() {
    return Coluna(
        "SELECT TipoMovimento || '|' || CAST(Valor AS NUMERIC(15,2)) || '|' || IdBaixa || '|' || IdDocumento || '|' "
        "|| Descricao FROM TPagCreditoMovimento WHERE IdRegistro = 900 ORDER BY IdMovimento");
  }
  static std::unique_ptr<TCheque> ChequeDigitado(double valor) {
    std::unique_ptr<TCheque> cheque = zyl::NewRecord<TCheque>();
    cheque->Valor = Reais(valor);
    cheque->SetVencimento(zyl::Today());
    cheque->Origem = kOrigemChequeDigitado;
    cheque->Numero = "000321";
    cheque->Save();
    return TCheque::LocalizarPorId(cheque->IdCheque);
  }
  static std::unique_ptr<TTransacaoFinanceira> Transferencia(int conta, double valor) {
    std::unique_ptr<TTransacaoFinanceira> lancamento = zyl::NewRecord<TTransacaoFinanceira>();
    lancamento->SetIdConta(conta);
    lancamento->SetIdOperacao(44);
    lancamento->SetValor(Reais(valor));
    lancamento->SetComplemento("TED");
    return lancamento;
  }

private:
  TServicosFinanceiros anteriores_;
};

TEST_F(PagamentoTest, CashBoxCashWithCashChangeGivesOneDebitOfTheNet) {
  std::unique_ptr<TPagamento> pagamento = Pagamento();
  pagamento->Valor = Reais(100);
  pagamento->DinheiroCaixa = Reais(120);
  pagamento->Troco.DinheiroCaixa = Reais(20);
  EXPECT_EQ(pagamento->ValorTotal(), Reais(100));
  EXPECT_EQ(pagamento->Saldo(), Currency());
  pagamento->Save();

  EXPECT_EQ(Lancamentos(), (std::vector<std::string>{
                               "1/44/D/100.00/0.00/COM/3/COMPRA NR: 000012 [ATACADO BOM PRECO]",
                           }));
  EXPECT_EQ(Linhas(), (std::vector<std::string>{
                          "12|18|Compra de Mercadoria em dinheiro (caixa padrao)|-120.00",
                          "12|18|Dinheiro recebido como troco (caixa padrão)|20.00",
                      }));
}

TEST_F(PagamentoTest, ACheckAboveTheDebtWithCashChangeWritesADebitOfChequesAndACreditOfTheChange) {
  std::unique_ptr<TPagamento> pagamento = Pagamento();
  pagamento->Valor = Reais(80);
  pagamento->ChequesUtilizados().Lista(2).Adicionar(ChequeDigitado(100));
  pagamento->Troco.DinheiroCaixa = Reais(20);
  EXPECT_EQ(pagamento->ValorTotal(), Reais(80));
  pagamento->Save();

  EXPECT_EQ(Lancamentos(), (std::vector<std::string>{
                               "1/44/D/0.00/100.00/COM/3/COMPRA NR: 000012 [ATACADO BOM PRECO]",
                               "1/45/C/20.00/0.00/COM/3/TROCO RECEBIDO, COMPRA NR: 000012 [ATACADO BOM PRECO]",
                           }));
  EXPECT_EQ(Coluna("SELECT Mov.IdMovimentoTipo || '|' || Mov.Historico FROM TRecChequeMovimento Mov WHERE "
                   "Mov.IdRegistro = 900"),
            (std::vector<std::string>{"22|Cheque utilizado, Compra nr: 000012 [ATACADO BOM PRECO]"}));
}

TEST_F(PagamentoTest, ChangeLeftAsCreditAndCreditUsedAreSupplierMovements) {
  std::unique_ptr<TPagamento> pagamento = Pagamento(7);
  pagamento->HistoricoFixo.clear();
  pagamento->IdPagDocumento = 12;
  pagamento->IdPagBaixa = 5;
  pagamento->Valor = Reais(70);
  pagamento->DinheiroCaixa = Reais(50);
  pagamento->CreditoUtilizado = Reais(30);
  pagamento->Troco.ValorCredito = Reais(10);
  EXPECT_EQ(pagamento->ValorTotal(), Reais(70));
  pagamento->Save();

  const std::string historico = "Lançamento de despesa conforme documento Nr: 000012 [ATACADO BOM PRECO]";
  EXPECT_EQ(Linhas(), (std::vector<std::string>{
                          "12|18|Lançamento de despesa em dinheiro (caixa padrao)|-50.00",
                          "5|10|Pagamento utilizando crédito do fornecedor|-30.00",
                          "5|10|Troco deixado como crédito|10.00",
                      }));
  EXPECT_EQ(Creditos(), (std::vector<std::string>{
                            "2|-30.00|0|12|" + historico,
                            "1|10.00|5|12|Troco deixado como crédito, " + historico + " [ATACADO BOM PRECO]",
                        }));
  EXPECT_EQ(Scalar("SELECT CreditoSaldo FROM TPagFornecedor WHERE IdFornecedor = 3").AsCurrency(), Reais(-20));
  EXPECT_EQ(zyl::NewRecord<TFornecedor>()->Carregar(3), true);
}

TEST_F(PagamentoTest, LoadingFromTheEntryRestoresEverythingButTheRegistersCash) {
  std::unique_ptr<TPagamento> pagamento = Pagamento();
  pagamento->DinheiroRegistradora = Reais(10);
  pagamento->DinheiroCaixa = Reais(50);
  pagamento->Troco.DinheiroCaixa = Reais(5);
  pagamento->ChequesUtilizados().Lista(2).Adicionar(ChequeDigitado(20));
  pagamento->Transacoes.AdicionarTransacao(Transferencia(7, 30));
  pagamento->CreditoUtilizado = Reais(15);
  pagamento->Troco.ValorCredito = Reais(4);
  pagamento->Save();
  EXPECT_EQ(Linhas().at(3), "12|18|Compra nr: 000012 [ATACADO BOM PRECO] com conta financeira|-30.00");

  std::unique_ptr<TPagamento> lido = std::make_unique<TPagamento>(9);
  lido->IdRegistro = kRegistro;
  lido->CarregarDoRegistro();
  EXPECT_EQ(lido->DinheiroRegistradora, Currency());
  // The cash box's change was netted into its one debit: it comes back netted.
  EXPECT_EQ(lido->DinheiroCaixa, Reais(45));
  EXPECT_EQ(lido->Troco.DinheiroCaixa, Currency());
  EXPECT_EQ(lido->TotalChequesUtilizados(), Reais(20));
  EXPECT_EQ(lido->Transacoes.Total(), Reais(30));
  EXPECT_EQ(lido->CreditoUtilizado, Reais(15));
  EXPECT_EQ(lido->Troco.ValorCredito, Reais(4));
  EXPECT_EQ(lido->ValorTotal(), Reais(45 + 20 + 30 + 15 - 4));
}

struct CasoHistorico {
  const char* Text;
  uint8_t tipo;
  const char* esperado;
};

class HistoricoPagamentoTest : public PagamentoTest, public ::testing::WithParamInterface<CasoHistorico> {};

TEST_P(HistoricoPagamentoTest, EachKindNamesItsOwnNumber) {
  auto pagamento = std::make_unique<TPagamento>(GetParam().tipo);
  pagamento->NomeFornecedor = "DR. PAULO";
  pagamento->IdDevolucao = 2;
  pagamento->IdPagBaixa = 4;
  pagamento->IdPagDocumento = 78;
  pagamento->IdDistrato = 14;
  pagamento->IdRepasse = 7;
  EXPECT_EQ(pagamento->Historico(), GetParam().esperado);
  pagamento->HistoricoFixo = "FIXO";
  EXPECT_EQ(pagamento->GetHistorico(), "FIXO");
}

INSTANTIATE_TEST_SUITE_P(
    Casos, HistoricoPagamentoTest,
    ::testing::Values(
        CasoHistorico{"sales_return", 2, "Devolução de venda nr: 000002 [DR. PAULO]"},
        CasoHistorico{"payment_of_payables", 4, "Pagamento Nr: 000004 [DR. PAULO]"},
        CasoHistorico{"expense", 7, "Lançamento de despesa conforme documento Nr: 000078 [DR. PAULO]"},
        CasoHistorico{"requisition", 8, "Requisição de compra de mercadorias conforme documento Nr: 000078 [DR. PAULO]"},
        CasoHistorico{"cancelled_sale", 14, "Pagto distrato de venda nr: 000014 [DR. PAULO]"},
        CasoHistorico{"medical_pass_through", 15, "Repasse médico nr: 000007 [DR. PAULO]"},
        CasoHistorico{"other_kind_is_empty", 3, ""}),
    mardo::test::CaseNameOfText());

// An order kind's part: an amount in the total, a credit step of its own, and steps after the payment's.
class ExtensaoGravadora : public IExtensaoPagamento {
public:
  zyl::Currency ValorAdicional() const override { return Reais(25); }
  bool RegistrarCreditoFornecedor(IPagamento& pagamento) override {
    pagamento.GravarFormaRegistro(5, 11, "Crédito da extensão", -Reais(25));
    return true;
  }
  void AposGravar(IPagamento&) override { LinhasAntes = static_cast<int>(PagamentoTest_Linhas().size()); }
  int LinhasAntes = -1;

private:
  static std::vector<std::string> PagamentoTest_Linhas() {
    std::vector<std::string> linhas;
    zyl::IQueryPtr query = zyl::NewQuery();
    query->Open("SELECT Descricao FROM TRegRegistroForma WHERE IdRegistro = 900");
    for (; !query->Eof(); query->Next()) linhas.push_back(query->Fields().at(0).AsString());
    return linhas;
  }
};

TEST_F(PagamentoTest, AnExtensionCountsInTheTotalReplacesTheCreditStepAndRunsLast) {
  std::unique_ptr<TPagamento> pagamento = Pagamento();
  ExtensaoGravadora extensao;
  pagamento->SetExtensao(&extensao);
  pagamento->DinheiroCaixa = Reais(75);
  pagamento->CreditoUtilizado = Reais(30);  // answered by the extension: no supplier movement
  pagamento->Troco.DinheiroRegistradora = Reais(5);
  EXPECT_EQ(pagamento->ValorTotal(), Reais(75 + 30 + 25 - 5));
  pagamento->Save();
  EXPECT_EQ(Linhas(), (std::vector<std::string>{
                          "12|18|Compra de Mercadoria em dinheiro (caixa padrao)|-75.00",
                          "5|11|Crédito da extensão|-25.00",
                          "1|1|Dinheiro recebido como troco (registradora)|5.00",
                      }));
  EXPECT_EQ(extensao.LinhasAntes, 3);  // after the change's line
  EXPECT_TRUE(Creditos().empty());
  pagamento->SetExtensao(nullptr);
}

TEST_F(PagamentoTest, TheChangeBelongsToAPaymentOnly) {
  TFinanceiroSimples simples;
  try {
    TTrocoPagamento troco(simples);
    FAIL() << "created";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(), "Esperado financeiro do tipo pagamento");
  }
}

TEST_F(PagamentoTest, TheRegistryGivesFinancesPaymentWithTheReturnsCustomerAsItsPerson) {
  std::unique_ptr<IPagamento> devolucao = ServicosFinanceiros().CriarPagamento(2);
  devolucao->SetIdPessoa(42);
  devolucao->SetIdPedido(9);
  devolucao->SetNomePessoa("MARIA");
  auto& pagamento = dynamic_cast<TPagamento&>(*devolucao);
  EXPECT_EQ(pagamento.IdCliente, 42);
  EXPECT_EQ(pagamento.IdFornecedor, 0);
  EXPECT_EQ(devolucao->GetHistorico(), "Devolução de venda nr: 000009 [MARIA]");
  EXPECT_EQ(dynamic_cast<TPagamento&>(*ServicosFinanceiros().CriarPagamento(9)).TipoOrigem, 9);
}

}  // namespace
}  // namespace vexa
