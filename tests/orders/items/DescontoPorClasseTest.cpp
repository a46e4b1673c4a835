/*
 * Tests how a sales order spreads a discount set on one product class over that class's lines. The
 * fixture builds two classes from three products, and Preencher adds one line of each with
 * condition -1. GetDescontosPorClasse returns per-class gross, net and ceiling totals. Setting a
 * class's discount, percentage or net target rewrites only that class's line discounts. They are
 * split by the lines' ceilings while the amount fits under the class ceiling, and by gross value
 * above it.
 */
#include "orders/items/DescontoPorClasse.h"
#include "orders/kinds/Orcamento.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vexa::test {
namespace {

// Two classes: 1 holds a 60 and a 40 (ceilings 6 and 4), 2 holds a 100 (ceiling 10). No condition, so the
// products' own 10% ceilings count.
class DescontoPorClasseTest : public PedidoVendaTest {
protected:
  void SetUp() override {
    PedidoVendaTest::SetUp();
    Exec("INSERT INTO TEstClasse (IdClasse, Descricao) VALUES (1, 'BEBIDAS')");
    Exec("INSERT INTO TEstClasse (IdClasse, Descricao) VALUES (2, 'MERCEARIA')");
    Produto(10, "VINHO", 60, ", IdClasse, DescontoMaximo, Desconto", ", 1, 'S', 10");
    Produto(11, "SUCO", 40, ", IdClasse, DescontoMaximo, Desconto", ", 1, 'S', 10");
    Produto(12, "ARROZ", 100, ", IdClasse, DescontoMaximo, Desconto", ", 2, 'S', 10");
  }
  // A sales order, or the pedido given, with one line of each product.
  void Preencher(TPedido& pedido) {
    pedido.SetIdCondicao(-1);
    Adicionar(pedido, {{10, 1}, {11, 1}, {12, 1}});
  }
  // Collects line discounts in item order, so expected vectors read VINHO, SUCO, ARROZ.
  std::vector<double> Descontos(const TPedido& pedido) const {
    std::vector<double> descontos;
    for (const TItemPedido& item : pedido.Itens()) descontos.push_back(item.Desconto.ToDouble());
    return descontos;
  }
};

TEST_F(DescontoPorClasseTest, TheOrdersTotalsFeedOneEntryPerClass) {
  Preencher(*venda_);
  TDescontosPorClasse& classes = venda_->GetDescontosPorClasse();
  ASSERT_EQ(classes.Count(), 2);
  TDescontoPorClasse& bebidas = classes.GetClasse(1);
  EXPECT_EQ(bebidas.Descricao, "BEBIDAS");
  EXPECT_DOUBLE_EQ(bebidas.GetTTBruto(), 100);
  EXPECT_DOUBLE_EQ(bebidas.GetTTDescontoMaximo(), 10);
  EXPECT_DOUBLE_EQ(bebidas.GetTTLiquido(), 100);
  EXPECT_DOUBLE_EQ(bebidas.GetTTDescontoMaximoPercentual(), 10);
  EXPECT_DOUBLE_EQ(classes.GetClasse(2).GetTTBruto(), 100);

  // Cancelling item 1 (SUCO, 40) leaves only VINHO's 60 in class 1, and the reference taken
  // earlier stays valid.
  venda_->AlternarCancelamentoItem(venda_->Itens().GetItem(1));
  EXPECT_DOUBLE_EQ(bebidas.GetTTBruto(), 60);  // rebuilt in place from the active items
  EXPECT_EQ(classes.Count(), 2);
}

TEST_F(DescontoPorClasseTest, WithinTheCeilingTheDiscountGoesByCeilings) {
  Preencher(*venda_);
  TDescontoPorClasse& bebidas = venda_->GetDescontosPorClasse().GetClasse(1);
  // 5 fits under the class ceiling of 10, so it is split 6:4, giving 3 and 2.
  bebidas.SetTTDesconto(5);
  EXPECT_EQ(Descontos(*venda_), (std::vector<double>{3, 2, 0}));
  EXPECT_DOUBLE_EQ(bebidas.GetTTDesconto(), 5);
  EXPECT_DOUBLE_EQ(bebidas.GetTTLiquido(), 95);
  EXPECT_DOUBLE_EQ(bebidas.GetTTDescontoPercentual(), 5);
  EXPECT_DOUBLE_EQ(venda_->TotalLiquido(), 195);

  // 7.5% of the class gross of 100 is 7.5, split 6:4 into 4.5 and 3.
  bebidas.SetTTDescontoPercentual(7.5);
  EXPECT_EQ(Descontos(*venda_), (std::vector<double>{4.5, 3, 0}));
}

TEST_F(DescontoPorClasseTest, ASharesCutIsTakenOnItsDecimalValue) {
  Preencher(*venda_);
  TDescontoPorClasse& bebidas = venda_->GetDescontosPorClasse().GetClasse(1);
  // 6 / 10 x 1.50 comes out as the double 0.8999999999999999.
  bebidas.SetTTDesconto(1.5);
  // The expected 0.9 shows the cut to cents absorbs the binary shortfall instead of losing a cent.
  EXPECT_EQ(Descontos(*venda_), (std::vector<double>{0.9, 0.6, 0}));
}

TEST_F(DescontoPorClasseTest, AboveTheCeilingTheDiscountGoesByGrossAndOtherClassesKeepTheirs) {
  Preencher(*venda_);
  venda_->Itens().GetItem(2).SetDesconto(zyl::Currency::FromInt(7));
  venda_->CalcularTotais();
  TDescontoPorClasse& bebidas = venda_->GetDescontosPorClasse().GetClasse(1);
  // 25 exceeds class 1's ceiling of 10, so the shares follow gross 60:40, giving 15 and 10, while
  // ARROZ keeps its own 7.
  bebidas.SetTTDesconto(25);
  EXPECT_EQ(Descontos(*venda_), (std::vector<double>{15, 10, 7}));
  EXPECT_DOUBLE_EQ(venda_->GetDescontosPorClasse().GetClasse(2).GetTTDesconto(), 7);
}

TEST_F(DescontoPorClasseTest, ANetTargetEqualToTheGrossRemovesTheClassDiscount) {
  Preencher(*venda_);
  TDescontoPorClasse& bebidas = venda_->GetDescontosPorClasse().GetClasse(1);
  bebidas.SetTTDesconto(5);
  // A net equal to gross means a discount of 0, which clears both lines; a net of 90 then means
  // 10, split 6 and 4.
  bebidas.SetTTLiquido(bebidas.GetTTBruto());
  EXPECT_EQ(Descontos(*venda_), (std::vector<double>{0, 0, 0}));
  EXPECT_DOUBLE_EQ(bebidas.GetTTDesconto(), 0);

  bebidas.SetTTLiquido(90);
  EXPECT_EQ(Descontos(*venda_), (std::vector<double>{6, 4, 0}));
}

TEST_F(DescontoPorClasseTest, AnOrderThatIsNotASaleRefusesAClassDiscountAndKeepsItsItems) {
  std::unique_ptr<TOrcamento> orcamento = zyl::NewRecord<TOrcamento>();
  Preencher(*orcamento);
  // The class collection is built over the quote and fed by SomarItem. Each setter throws before
  // touching any line.
  std::unique_ptr<TDescontosPorClasse> classes =
      zyl::NewCollection<TDescontosPorClasse>(static_cast<TPedido&>(*orcamento));
  for (TItemPedido& item : orcamento->Itens()) classes->SomarItem(item);
  TDescontoPorClasse& bebidas = classes->GetClasse(1);
  EXPECT_THROW(bebidas.SetTTDesconto(5), EOperacaoInvalida);
  EXPECT_THROW(bebidas.SetTTDescontoPercentual(5), EOperacaoInvalida);
  EXPECT_THROW(bebidas.SetTTLiquido(90), EOperacaoInvalida);
  EXPECT_EQ(Descontos(*orcamento), (std::vector<double>{0, 0, 0}));
  EXPECT_DOUBLE_EQ(bebidas.GetTTDesconto(), 0);
  EXPECT_DOUBLE_EQ(bebidas.GetTTDescontoPercentual(), 0);
  EXPECT_DOUBLE_EQ(bebidas.GetTTLiquido(), 100);
}

}  // namespace
}  // namespace vexa::test
