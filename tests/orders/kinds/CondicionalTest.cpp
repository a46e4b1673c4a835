/*
 * Exercises conditional sales, where goods leave on a conditional order and then come back on a
 * return order or are invoiced from its lines, with stock movement rows tying them together. The
 * fixture sets up nature 3 for the conditional, nature 18 for its return, product 10 priced 50 and
 * customer 2. Linha adds a typed line pointing at an origin movement. Movimento and Cabecalho
 * write rows straight into the tables, so AtualizarStatusCondicional can be driven without orders.
 * The status is 1 while goods are out, 6 once part came back or was invoiced and 5 when all did,
 * or after Encerrar; tests marked TEST_P run over both the fake and the real finance.
 */
#include "orders/kinds/Condicional.h"

#include "tests/orders/FinanceiroDosTestes.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::test {
namespace {

// Nature 3 is a conditional sale (not to the walk-in consumer), nature 18 its return, set as parameter 112.
class CondicionalTest : public PedidoVendaTest {
protected:
  void SetUp() override {
    PedidoVendaTest::SetUp();
    // The conditional nature moves stock but neither finance nor statistics, and it refuses the
    // walk-in consumer unless a test turns PermiteVdaConsumidor on.
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
        "MovimentaEstatistica, PermiteVdaConsumidor) VALUES (3, 'CONDICIONAL', 3, 'N', 'S', 'N', 'N')");
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
        "MovimentaEstatistica) VALUES (18, 'RETORNO DE CONDICIONAL', 18, 'N', 'S', 'N')");
    // A new return order takes its nature from this parameter, as the return's IdNatureza of 18
    // shows.
    Parametro(zyl::TParametroEnum::VdaCondicionalNatPadraoRetorno, 18);
    Produto(10, "CAMISA", 50);
    Cliente(2, "MARIA");
  }

  // Builds an unsaved conditional on nature 3 for customer 2; the destination test swaps the
  // customer afterwards.
  std::unique_ptr<TCondicional> NovaCondicional() {
    std::unique_ptr<TCondicional> condicional = zyl::NewRecord<TCondicional>();
    condicional->SetIdNatureza(3);
    condicional->SetIdCliente(2);
    return condicional;
  }
  // A line of that class, quantity and origin movement, added to the order.
  template <class T>
  T& Linha(TPedido& pedido, double qtde, int32_t idMovimentoOrigem = 0) {
    // Always product 10, whatever the class of the line.
    std::unique_ptr<T> item = TItemPedido::Criar<T>(CarregarProduto(10), qtde);
    item->IdMovimentoOrigem = idMovimentoOrigem;
    item->SetItens(&pedido.Itens());
    pedido.AdicionarItem(std::move(item));
    // The added line is the last in the list. The reference cast throws std::bad_cast if the line
    // there is of another class.
    return dynamic_cast<T&>(pedido.Itens().GetItem(pedido.Itens().Count() - 1));
  }
  // A movement row of the conditional, or made from one of its rows.
  static void Movimento(int idMovimento, int idPedido, int tipo, double qtde, double estCondicional, int idOrigem = 0,
                        const char* valido = "S") {
    // tipo is the movement kind: the tests use 3 for a conditional's own row, 20 for a return and
    // 18 or 1 for an invoicing. estCondicional is the row's effect on the conditional stock, an
    // idOrigem of 0 is written as NULL, and std::to_string writes a double such as 10 as
    // 10.000000.
    Exec(
        "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, IdTipoMovimento, Qtde, EstCondicional, "
        "IdMovimentoOrigem, Valido) VALUES (1, " +
        std::to_string(idMovimento) + ", " + std::to_string(idPedido) + ", " + std::to_string(tipo) + ", " +
        std::to_string(qtde) + ", " + std::to_string(estCondicional) + ", " +
        (idOrigem ? std::to_string(idOrigem) : std::string("NULL")) + ", '" + valido + "')");
  }
  // Writes the header of an order of sale type 3 with the given status, for tests that build their
  // rows by hand.
  static void Cabecalho(int idPedido, int status) {
    Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (1, " + std::to_string(idPedido) +
         ", 3, " + std::to_string(status) + ")");
  }
  // Reads the stored status rather than the object's, so it shows what the updates wrote.
  static int StatusDe(int idPedido) {
    return Scalar("SELECT Status FROM TVdaPedido WHERE Empresa = 1 AND IdPedido = " + std::to_string(idPedido))
        .AsInteger();
  }
};

// Over the fakes and over the real finance.
class CondicionalFinanceiroTest : public TComFinanceiro<CondicionalTest> {};
// Runs each TEST_P of the fixture once over the fake finance and once over the real one.
INSTANTIATE_FINANCEIRO_FALSO_E_REAL(CondicionalFinanceiroTest);

TEST_P(CondicionalFinanceiroTest, ALineStillOutAndItsReturnMoveTheConditionalStock) {
  std::unique_ptr<TCondicional> condicional = NovaCondicional();
  // A new conditional starts open, with status 1.
  EXPECT_EQ(condicional->Status, 1);
  EXPECT_EQ(condicional->TipoVenda, tvCondicional);
  TItemCondicional& item = Linha<TItemCondicional>(*condicional, 5);
  // Of the 5 that left, 2 are already back on the line itself, so the movement holds only 5 − 2 =
  // 3: −3 available and +3 in the conditional stock.
  item.QtdeDevolvida = 2;
  condicional->Finalizar();
  // Finalizar leaves the conditional open.
  EXPECT_EQ(condicional->Status, 1);
  condicional->Save();
  EXPECT_DOUBLE_EQ(Coluna("EstDisponivel", item.IdMovimento), -3);
  EXPECT_DOUBLE_EQ(Coluna("EstCondicional", item.IdMovimento), 3);

  std::unique_ptr<TDevolucaoCondicional> devolucao = zyl::NewRecord<TDevolucaoCondicional>();
  EXPECT_EQ(devolucao->IdNatureza, 18);
  devolucao->SetIdCliente(2);
  // Links the return to the conditional, and its line points at the conditional's movement through
  // IdMovimentoOrigem.
  devolucao->GetCondicional().IdPedido = condicional->IdPedido;
  TItemDevCondicional& retorno = Linha<TItemDevCondicional>(*devolucao, 2, item.IdMovimento);
  devolucao->Save();
  // The return of 2 adds 2 to available stock and takes 2 from the conditional stock.
  EXPECT_DOUBLE_EQ(Coluna("EstDisponivel", retorno.IdMovimento), 2);
  EXPECT_DOUBLE_EQ(Coluna("EstCondicional", retorno.IdMovimento), -2);
  // The return's save brought the conditional up to date: 2 of 5 back.
  EXPECT_DOUBLE_EQ(Coluna("QtdeDevolvida", item.IdMovimento), 2);
  // 2 of 5 back is partial, which gives status 6.
  EXPECT_EQ(StatusDe(condicional->IdPedido), 6);

  // Read back, the lines are the conditional's own kind.
  std::unique_ptr<TCondicional> lida = zyl::NewRecord<TCondicional>();
  lida->Load(condicional->IdPedido);
  ASSERT_EQ(lida->Itens().Count(), 1);
  EXPECT_NE(dynamic_cast<TItemCondicional*>(&lida->Itens().GetItem(0)), nullptr);
}

// One status case. Text names the instance, devolvido and faturado are the quantities returned and
// invoiced against a row of 10, and status is the expected result.
struct CasoStatus {
  const char* Text;
  double devolvido;
  double faturado;
  int status;
};

class StatusCondicionalTest : public CondicionalTest, public ::testing::WithParamInterface<CasoStatus> {};

TEST_P(StatusCondicionalTest, TheStatusFollowsWhatCameBackOrWasInvoiced) {
  const CasoStatus& caso = GetParam();
  Cabecalho(40, 1);
  // Conditional row 100 of order 40, with 10 out.
  Movimento(100, 40, 3, 10, 10);
  // The return and invoicing rows sit on other orders (41 and 42) and point back at row 100. A
  // quantity of zero writes no row.
  if (caso.devolvido > 0) Movimento(101, 41, 20, caso.devolvido, -caso.devolvido, 100);
  if (caso.faturado > 0) Movimento(102, 42, 18, caso.faturado, -caso.faturado, 100);
  // Neither an invalid return nor a movement of another kind counts.
  Movimento(103, 43, 20, 5, -5, 100, "N");
  Movimento(104, 44, 5, 5, -5, 100);
  // Recomputes order 40 of company 1 from the rows pointing at its movements.
  AtualizarStatusCondicional(1, 40);
  EXPECT_EQ(StatusDe(40), caso.status);
  EXPECT_DOUBLE_EQ(Coluna("QtdeDevolvida", 100), caso.devolvido);
  EXPECT_DOUBLE_EQ(Coluna("QtdeFaturada", 100), caso.faturado);
}

// 4 back plus 3 invoiced is 7 < 10, so it stays partial (6). 6 + 4 = 10 closes it (5), and so do
// 10 back alone.
INSTANTIATE_TEST_SUITE_P(Casos, StatusCondicionalTest,
                         ::testing::Values(CasoStatus{"nothing_back_stays_open", 0, 0, 1},
                                           CasoStatus{"four_back_three_invoiced_is_partial", 4, 3, 6},
                                           CasoStatus{"all_back_is_closed", 10, 0, 5},
                                           CasoStatus{"back_and_invoiced_to_the_last_unit_is_closed", 6, 4, 5}),
                         mardo::test::CaseNameOfText());

TEST_P(CondicionalFinanceiroTest, AnInvoicingOfKindOneCountsAndAnIdOfZeroTouchesNothing) {
  // Starts at status 6, so any change would show.
  Cabecalho(40, 6);
  Movimento(100, 40, 3, 10, 10);
  Movimento(101, 41, 1, 3, -3, 100);
  // Id 0 writes neither a status nor quantities.
  AtualizarStatusCondicional(1, 0);
  EXPECT_EQ(StatusDe(40), 6);
  EXPECT_DOUBLE_EQ(Coluna("QtdeFaturada", 100), 0);
  AtualizarStatusCondicional(1, 40);
  EXPECT_DOUBLE_EQ(Coluna("QtdeFaturada", 100), 3);
  // 3 of 10 invoiced is still partial, so the status stays 6.
  EXPECT_EQ(StatusDe(40), 6);
}

TEST_P(CondicionalFinanceiroTest, ClosingSetsStatusFiveAndInvalidatesItsMovements) {
  std::unique_ptr<TCondicional> condicional = NovaCondicional();
  TItemCondicional& item = Linha<TItemCondicional>(*condicional, 4);
  // Saved first, so its line has a movement row to invalidate.
  condicional->Save();
  Movimento(900, 77, 3, 1, 1);  // another order's row stays valid
  // Sets status 5 and marks only this order's rows invalid.
  condicional->Encerrar();
  EXPECT_EQ(condicional->Status, 5);
  EXPECT_EQ(StatusDe(condicional->IdPedido), 5);
  EXPECT_EQ(Texto("Valido", item.IdMovimento), "N");
  EXPECT_EQ(Texto("Valido", 900), "S");
  // An invalid row no longer holds the goods in the conditional stock.
  EXPECT_DOUBLE_EQ(
      Scalar("SELECT EstCondicional FROM TEstProdutoEstoque WHERE Empresa = 1 AND IdProduto = 10").AsFloat(), 0);
}

TEST_P(CondicionalFinanceiroTest, CancellingAnInvoicingReopensTheConditionalItCameFrom) {
  Cabecalho(40, 1);
  Movimento(100, 40, 3, 10, 10);
  // The sale records order 40 as its origin, and cancelling the sale is what reopens the
  // conditional.
  venda_->IdPedidoOrigem = 40;
  venda_->Save();
  // An invoicing row of kind 1 on the sale's order, pointing at row 100; 3 of 10 makes order 40
  // partial.
  Movimento(101, venda_->IdPedido, 1, 3, -3, 100);
  AtualizarStatusCondicional(1, 40);
  ASSERT_EQ(StatusDe(40), 6);
  venda_->Cancelar("desistiu");
  // Cancelling takes the 3 invoiced away, so nothing counts any more and the status returns to 1.
  EXPECT_EQ(StatusDe(40), 1);
  EXPECT_DOUBLE_EQ(Coluna("QtdeFaturada", 100), 0);
}

// One destination case: whether nature 3 sells to the consumer, whether the order goes to the
// default customer, and the expected Validate result.
struct CasoDestinatario {
  const char* Text;
  bool permiteConsumidor;
  bool clientePadrao;
  bool valido;
};

class DestinatarioCondicionalTest : public CondicionalTest, public ::testing::WithParamInterface<CasoDestinatario> {};

TEST_P(DestinatarioCondicionalTest, ADefaultCustomerNeedsANatureThatSellsToTheConsumer) {
  const CasoDestinatario& caso = GetParam();
  // Sets PermiteVdaConsumidor on nature 3 before the order is created.
  Exec(std::string("UPDATE TEstNatureza SET PermiteVdaConsumidor = '") + (caso.permiteConsumidor ? "S" : "N") +
       "' WHERE IdNatureza = 3");
  std::unique_ptr<TCondicional> condicional = NovaCondicional();
  if (caso.clientePadrao) condicional->SetIdCliente(kClientePadrao);
  EXPECT_EQ(condicional->Validate(), caso.valido);
  if (caso.valido)
    EXPECT_EQ(condicional->GetErrors().Count(), 0);
  else
    EXPECT_EQ(condicional->GetErrors().GetText(), "É obrigatório informar o cliente destinatário da condicional.");
  // The message stays until the next validation, which starts from an empty list.
  condicional->SetIdCliente(2);
  // Customer 2 is named, so validation passes whatever the nature allows.
  EXPECT_TRUE(condicional->Validate());
}

INSTANTIATE_TEST_SUITE_P(Casos, DestinatarioCondicionalTest,
                         ::testing::Values(CasoDestinatario{"default_customer_refused", false, true, false},
                                           CasoDestinatario{"default_customer_with_a_consumer_nature", true, true,
                                                            true},
                                           CasoDestinatario{"named_customer", false, false, true}),
                         mardo::test::CaseNameOfText());

TEST_F(CondicionalTest, EachKindKeepsAPlainFinancialRecord) {
  std::unique_ptr<TCondicional> condicional = NovaCondicional();
  // The cast throws std::bad_cast unless the conditional's finance is the fake order receipt.
  auto& recebimento = dynamic_cast<TRecebimentoPedidoFalso&>(condicional->GetFinanceiro());
  EXPECT_EQ(recebimento.Tipo, 0);
  std::unique_ptr<TDevolucaoCondicional> devolucao = zyl::NewRecord<TDevolucaoCondicional>();
  EXPECT_EQ(dynamic_cast<TFinanceiroFalso&>(devolucao->GetFinanceiro()).Tipo, 0);
}

}  // namespace
}  // namespace vexa::test
