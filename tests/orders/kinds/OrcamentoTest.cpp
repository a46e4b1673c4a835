/*
 * Tests the quote order kind on top of the sale-order fixture. Each test gets a fresh, unsaved
 * quote from SetUp and checks both the object and the rows left in TVdaPedido. The tests cover
 * refused status changes, bulk closing and copying. Re-pricing on reopen runs as one parameterized
 * test: each case sets the quote parameters, a canned answer for the question hook and a
 * back-dated quote, then calls VerificarPodeAbrir.
 */
#include "foundation/data/DatabaseSchema.h"
#include "orders/kinds/Orcamento.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

class OrcamentoTest : public PedidoVendaTest {
protected:
  // The base SetUp runs first so the quote is created over the prepared database and parameters;
  // TearDown frees it before the base tears down, in reverse order.
  void SetUp() override {
    PedidoVendaTest::SetUp();
    orcamento_ = zyl::NewRecord<TOrcamento>();
  }
  void TearDown() override {
    orcamento_.reset();
    PedidoVendaTest::TearDown();
  }
  // Owned by the fixture and recreated for every test, so no test sees another's quote.
  std::unique_ptr<TOrcamento> orcamento_;
};

TEST_F(OrcamentoTest, AQuoteIsKindTwoInStatusOne) {
  EXPECT_EQ(orcamento_->TipoVenda, tvOrcamento);
  EXPECT_EQ(orcamento_->Status, 1);
  // A quote's finance part must implement the receiving interface; a null cast result means it
  // does not.
  EXPECT_NE(dynamic_cast<IRecebimentoPedido*>(&orcamento_->GetFinanceiro()), nullptr);
}

TEST_F(OrcamentoTest, TheStatusesOfRegistrationAreRefused) {
  struct Caso {
    uint8_t status;
    const char* texto;
  };
  // Statuses 2 and 3 each throw their own message and leave Status at 1; status 4 is then
  // accepted, so only those two of the three tried are refused.
  for (const Caso& caso : {Caso{2, "Orçamento não pode entrar no status \"Aguardando Registro\""},
                           Caso{3, "Orçamento não pode entrar no status \"Registrado\""}}) {
    EXPECT_EQ(MensagemDe([&] { orcamento_->SetStatus(caso.status); }), caso.texto);
    EXPECT_EQ(orcamento_->Status, 1);
  }
  orcamento_->SetStatus(4);
  EXPECT_EQ(orcamento_->Status, 4);
}

// A quote of one line at 10 with a discount of 1, reopened after the price went up to 12.
struct CasoPreco {
  const char* Text;
  bool atualiza;     // 205
  bool aposExceder;  // 207
  bool pergunta;     // 206
  // The answer the test's question hook gives when the reprice question is asked.
  bool resposta;
  int dias;  // the quote's age by the server's clock
  // Expected unit price after reopening: 12 when re-priced, 10 when the old price is kept.
  double preco;
  int validade = 15;  // 203
};

class AjustarPrecosTest : public OrcamentoTest, public ::testing::WithParamInterface<CasoPreco> {};

TEST_P(AjustarPrecosTest, ReopeningRepricesByTheParameters) {
  const CasoPreco& caso = GetParam();
  Parametro(zyl::TParametroEnum::OrcAtualizaPreco, caso.atualiza);
  Parametro(zyl::TParametroEnum::OrcAposExceder, caso.aposExceder);
  Parametro(zyl::TParametroEnum::OrcPergunta, caso.pergunta);
  Parametro(zyl::TParametroEnum::OrcValidade, caso.validade);
  Resposta = caso.resposta;
  Produto(10, "ARROZ", 10);
  Adicionar(*orcamento_, {{10, 1}});
  orcamento_->Itens().GetItem(0).SetDesconto(zyl::Currency::FromInt(1));
  orcamento_->CalcularTotais();
  // TDateTime counts days, so subtracting caso.dias from the server's current value back-dates the
  // quote by that many days.
  orcamento_->Data = zyl::TDateTime(zyl::ServerNow().Value() - caso.dias);
  // The price is raised in the database only after the line was added at 10, so only a re-read
  // during reopening can bring in 12.
  Exec("UPDATE TEstProduto SET VarejoPreco = 12, PrecoVenda = 12 WHERE IdProduto = 10");

  orcamento_->VerificarPodeAbrir();
  const TItemPedido& item = orcamento_->Itens().GetItem(0);
  EXPECT_DOUBLE_EQ(item.Valor, caso.preco);
  // Re-pricing drops the discount. Kept: 10 − 1 = 9. Re-priced: 12 with no discount = 12.
  EXPECT_DOUBLE_EQ(item.Desconto.ToDouble(), caso.preco == 12 ? 0 : 1);
  EXPECT_DOUBLE_EQ(orcamento_->TotalLiquido(), caso.preco == 12 ? 12 : 9);
  // Asked only once the parameters call for re-pricing.
  EXPECT_EQ(Mensagens,
            caso.pergunta ? std::vector<std::string>{"Ajustar os preços dos produtos ?"} : std::vector<std::string>{});
}

// Reading the table: with atualiza off, even a 30-day quote keeps 10. With atualiza on and
// aposExceder off, a 1-day quote is re-priced. With aposExceder on, age is compared to the
// validity: 10 days against 15 keeps 10, 16 re-prices. When pergunta is on, the answer decides. A
// validity of 20 keeps 10 at 16 days and re-prices at 21.
INSTANTIATE_TEST_SUITE_P(Casos, AjustarPrecosTest,
                         ::testing::Values(CasoPreco{"off", false, false, false, true, 30, 10},
                                           CasoPreco{"every_reopening", true, false, false, true, 1, 12},
                                           CasoPreco{"still_valid", true, true, false, true, 10, 10},
                                           CasoPreco{"validity_passed", true, true, false, true, 16, 12},
                                           CasoPreco{"validity_passed_asked_yes", true, true, true, true, 16, 12},
                                           CasoPreco{"validity_passed_asked_no", true, true, true, false, 16, 10},
                                           CasoPreco{"longer_validity_still_valid", true, true, false, true, 16, 10,
                                                     20},
                                           CasoPreco{"longer_validity_passed", true, true, false, true, 21, 12, 20}),
                         mardo::test::CaseNameOfText());

// With the message hook cleared, the question is taken as yes. The price moves to 12, but
// AjustarPrecos writes nothing to TVdaPedido.
TEST_F(OrcamentoTest, WithoutAHookTheRepriceQuestionIsYes) {
  Parametro(zyl::TParametroEnum::OrcAtualizaPreco, true);
  Parametro(zyl::TParametroEnum::OrcPergunta, true);
  zyl::SetMessageHook(nullptr);
  Produto(10, "ARROZ", 10);
  Adicionar(*orcamento_, {{10, 1}});
  Exec("UPDATE TEstProduto SET VarejoPreco = 12, PrecoVenda = 12 WHERE IdProduto = 10");
  orcamento_->AjustarPrecos();
  EXPECT_DOUBLE_EQ(orcamento_->Itens().GetItem(0).Valor, 12);
  EXPECT_EQ(Contar("TVdaPedido"), 0);  // local and unsaved
}

// Rows: company 1 has 50 (kind 2), 51 (kind 1, status 2) and 52; company 2 has its own 50. An
// empty list closes nothing.
TEST_F(OrcamentoTest, ClosingQuotesSetsStatusFiveWhateverTheKind) {
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (1, 50, 2, 1)");
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (1, 51, 1, 2)");
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (1, 52, 2, 1)");
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (2, 50, 2, 1)");
  TOrcamento::FecharOrcamentos(1, {});
  EXPECT_EQ(Contar("TVdaPedido", "Status = 5"), 0);
  // Only company 1's 50 and 51 reach status 5, including 51 of another kind. Company 1's 52 and
  // company 2's 50 stay open, so the total stays 2.
  TOrcamento::FecharOrcamentos(1, {50, 51});
  EXPECT_EQ(Contar("TVdaPedido", "Status = 5 AND Empresa = 1 AND IdPedido IN (50, 51)"), 2);
  EXPECT_EQ(Contar("TVdaPedido", "Status = 5"), 2);
}

// Copying from a sale takes the sale's quote ids, and Finalizar then closes those quotes with
// status 5.
TEST_F(OrcamentoTest, AQuoteCopiedFromASaleTakesItsQuotesAndClosesThem) {
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (1, 50, 2, 1)");
  Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status) VALUES (1, 51, 2, 1)");
  venda_->SetIdsOrcamentos({50, 51});
  orcamento_->CopiarDe(*venda_);
  EXPECT_EQ(orcamento_->IdsOrcamentos, (std::vector<int32_t>{50, 51}));
  orcamento_->Finalizar();
  EXPECT_EQ(Contar("TVdaPedido", "Status = 5"), 2);

  // Copying from a quote instead of a sale leaves the target's own id list untouched.
  std::unique_ptr<TOrcamento> outro = zyl::NewRecord<TOrcamento>();
  outro->IdsOrcamentos = {7};
  outro->CopiarDe(*orcamento_);  // not a sale: its own list stays
  EXPECT_EQ(outro->IdsOrcamentos, (std::vector<int32_t>{7}));
}

}  // namespace
}  // namespace vexa::test
