#include "orders/kinds/FaturamentoCondicional.h"
#include "tests/orders/FinanceiroDosTestes.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::test {
namespace {

// Conditional 900 of company 1 with line 9000: 5 x product 10, of which the case says how much came back or
// was invoiced already.
class FaturamentoCondicionalTest : public PedidoVendaTest {
protected:
  static constexpr int kCondicional = 900;
  static constexpr int kLinhaCondicional = 9000;

  void SetUp() override {
    PedidoVendaTest::SetUp();
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque) "
        "VALUES (20, 'FATURAMENTO DE CONDICIONAL', 20, 'S', 'S')");
    Produto(10, "ARROZ", 10);
    Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (1, 900, 3, 1)");
    Exec(
        "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, IdProduto, IdTipoMovimento, Qtde, "
        "EstCondicional, EstDisponivel, Valido) VALUES (1, 9000, 900, 10, 3, 5, 5, -5, 'S')");
    // Company 2's line of the same id must not count.
    Exec(
        "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, IdProduto, Qtde) VALUES (2, 9000, 900, 10, "
        "50)");
  }
  std::unique_ptr<TFaturamentoCondicional> NovoFaturamento(double qtde) {
    std::unique_ptr<TFaturamentoCondicional> faturamento = zyl::NewRecord<TFaturamentoCondicional>();
    faturamento->SetIdNatureza(20);
    faturamento->IdPedidoOrigem = kCondicional;
    // The item is tied to the conditional's line through IdMovimentoOrigem and given its item list
    // before it is added.
    std::unique_ptr<TItemFaturar> item = TItemPedido::Criar<TItemFaturar>(CarregarProduto(10), qtde);
    item->IdMovimentoOrigem = kLinhaCondicional;
    item->SetItens(&faturamento->Itens());
    faturamento->AdicionarItem(std::move(item));
    return faturamento;
  }
};

// Over the fakes and over the real finance.
class FaturamentoCondicionalFinanceiroTest : public TComFinanceiro<FaturamentoCondicionalTest> {};
INSTANTIATE_FINANCEIRO_FALSO_E_REAL(FaturamentoCondicionalFinanceiroTest);

TEST_P(FaturamentoCondicionalFinanceiroTest, ANewInvoicingIsKindTwentyWithLinesToInvoice) {
  std::unique_ptr<TFaturamentoCondicional> faturamento = zyl::NewRecord<TFaturamentoCondicional>();
  EXPECT_EQ(faturamento->TipoVenda, tvFaturamentoCondicional);
  EXPECT_EQ(faturamento->Itens().ItemClass, &zyl::RecordClassOf<TItemFaturar>());
  EXPECT_EQ(faturamento->Condicional().IdPedido, 0);
}

TEST_P(FaturamentoCondicionalFinanceiroTest, SavingAgainDoesNotCountItsOwnEarlierLines) {
  std::unique_ptr<TFaturamentoCondicional> faturamento = NovoFaturamento(3);
  faturamento->Save();
  auto origem = [](const std::string& coluna) { return Coluna(coluna, kLinhaCondicional); };
  auto statusCondicional = [] {
    return Scalar("SELECT Status FROM TVdaPedido WHERE Empresa = 1 AND IdPedido = 900").AsInteger();
  };
  // Billing 3 of 5 sets the conditional to status 6.
  EXPECT_EQ(origem("QtdeFaturada"), 3);
  EXPECT_EQ(statusCondicional(), 6);

  // A second save must not count its own earlier movement: QtdeFaturada stays 3, and the new
  // movement again holds -3 conditional and 0 available.
  faturamento->Save();
  const int movimento = faturamento->Itens().GetItem(0).IdMovimento;
  EXPECT_EQ(Coluna("EstCondicional", movimento), -3);
  EXPECT_EQ(Coluna("EstDisponivel", movimento), 0);
  EXPECT_EQ(origem("QtdeFaturada"), 3);

  // Raised to the whole line and saved again: the conditional is closed.
  faturamento->Itens().GetItem(0).SetQtde(5);
  faturamento->Save();
  EXPECT_EQ(Coluna("EstCondicional", faturamento->Itens().GetItem(0).IdMovimento), -5);
  EXPECT_EQ(origem("QtdeFaturada"), 5);
  // With all 5 billed, the status turns 5.
  EXPECT_EQ(statusCondicional(), 5);
}

struct CasoFaturar {
  const char* Text;
  double devolvida;
  double faturada;
  double qtde;
  double condicional;  // EstCondicional written
  double disponivel;   // EstDisponivel written
};

class FaturarTest : public FaturamentoCondicionalTest, public ::testing::WithParamInterface<CasoFaturar> {};

TEST_P(FaturarTest, TheConditionalShareComesFromWhatTheLineStillHolds) {
  const CasoFaturar& caso = GetParam();
  // std::to_string on a double writes six decimals, such as 1.000000, which the SQL reads as that
  // number.
  Exec("UPDATE TEstProdutoMovimento SET QtdeDevolvida = " + std::to_string(caso.devolvida) +
       ", QtdeFaturada = " + std::to_string(caso.faturada) + " WHERE Empresa = 1 AND IdMovimento = 9000");
  std::unique_ptr<TFaturamentoCondicional> faturamento = NovoFaturamento(caso.qtde);
  faturamento->Save();
  const int movimento = faturamento->Itens().GetItem(0).IdMovimento;
  EXPECT_EQ(Coluna("IdTipoMovimento", movimento), 18);
  EXPECT_EQ(Coluna("EstCondicional", movimento), caso.condicional);
  EXPECT_EQ(Coluna("EstDisponivel", movimento), caso.disponivel);
}

// The line still holds 5 - devolvida - faturada, floored at 0. Conditional is minus the lesser of
// that and qtde, and available is minus the rest. With 1 returned and 2 invoiced, 2 remain, so
// billing 3 writes -2 and -1. With 4 and 3 the line holds nothing, so both units of the 2 billed
// come from available stock.
INSTANTIATE_TEST_SUITE_P(Casos, FaturarTest,
                         ::testing::Values(CasoFaturar{"within_the_balance", 0, 0, 3, -3, 0},
                                           CasoFaturar{"beyond_the_balance", 0, 0, 7, -5, -2},
                                           CasoFaturar{"after_a_return_and_an_invoice", 1, 2, 3, -2, -1},
                                           // More went back than left: nothing is taken from the conditional stock.
                                           CasoFaturar{"a_line_overdrawn", 4, 3, 2, 0, -2}),
                         mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa::test
