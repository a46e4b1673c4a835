/*
 * Tests how an order line is priced. The nature's price kind chooses between sale, wholesale, cost
 * and catalogue prices, and customer, condition and class adjustments follow a fixed precedence.
 * Promotions, default discounts, discount and surcharge percentages, costs, break-even, margin,
 * discount ceilings and wholesale eligibility are also covered. The fixture seeds product 10 and a
 * catalogue price for it, and links nature 1 to that catalogue. Adicionada appends a line through
 * the item list and returns it. Promocao builds a promotion for product 10 at 9 cash and 9.5
 * deferred.
 */
#include "orders/items/PromocaoProduto.h"
#include "tests/orders/items/ItemPedidoTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {
namespace {

class PrecoItemTest : public ItemPedidoTest {
protected:
  void SetUp() override {
    ItemPedidoTest::SetUp();
    // This 10% is the tax load in the PM and PE cases: replacement cost 4 plus 10% of price 10
    // gives 5.
    Parametro(zyl::TParametroEnum::TriImpostosPrecoVendaTributado, 10.0);
    // Price 10, wholesale 8, costs: factory 2, invoice 3, replacement 4; catalogue 1 suggests 7.5.
    Produto(10, "ARROZ", 10, ", AtacadoPreco, AtacadoQtde, Fabrica_Atual, Nota_Atual, Reposicao_Atual",
            ", 8, 5, 2, 3, 4");
    Exec("INSERT INTO TEstProdutoCatalogoItem (Empresa, IdCatalogo, IdProduto, PrecoSugerido) VALUES (1, 1, 10, 7.5)");
    // Linking nature 1 to catalogue 1 lets the PL kind find the suggested 7.5.
    Exec("UPDATE TEstNatureza SET IdListaProduto = 1 WHERE IdNatureza = 1");
  }

  // A line of product 10, priced for the order.
  TItemPedido& Adicionada(int idProduto = 10, double qtde = 1) {
    itens_->Adicionar(Linha(idProduto, qtde));
    // The line just added is read back as the list's last item.
    return itens_->GetItem(itens_->Count() - 1);
  }
  static std::unique_ptr<TPromocaoProduto> Promocao(bool clube) {
    std::unique_ptr<TPromocaoProduto> promocao = zyl::NewRecord<TPromocaoProduto>();
    promocao->IdProduto = 10;
    promocao->PrecoVista = 9;
    promocao->PrecoPrazo = 9.5;
    // A period from 2000 to 2999 keeps the promotion in force on any date the tests run.
    promocao->Inicio = zyl::EncodeDate(2000, 1, 1);
    promocao->Termino = zyl::EncodeDate(2999, 1, 1);
    promocao->ClubeDesconto = clube;
    return promocao;
  }
};

// Text names each generated test through CaseNameOfText. Codigo is the nature's price kind, and
// Esperado is the unit price that kind must give for product 10.
struct CasoPreco {
  const char* Text;
  const char* Codigo;
  double Esperado;
};

class PrecoPorTipoTest : public PrecoItemTest, public ::testing::WithParamInterface<CasoPreco> {};

TEST_P(PrecoPorTipoTest, TheNaturesPriceKindChoosesThePrice) {
  Natureza(1, GetParam().Codigo);
  NovoPedidoComItens();
  TItemPedido& item = Adicionada();
  // The chosen price must appear both as the nature's price and as the line's value.
  EXPECT_DOUBLE_EQ(item.PrecoNatureza, GetParam().Esperado);
  EXPECT_DOUBLE_EQ(item.Valor, GetParam().Esperado);
}

INSTANTIATE_TEST_SUITE_P(Tipos, PrecoPorTipoTest,
                         ::testing::Values(CasoPreco{"1 factory cost", "CF", 2}, CasoPreco{"2 invoice cost", "CN", 3},
                                           CasoPreco{"3 replacement cost", "CR", 4},
                                           // replacement cost plus 10% of the price as tax load
                                           CasoPreco{"4 minimum price", "PM", 5}, CasoPreco{"5 break even", "PE", 5},
                                           CasoPreco{"6 sale price", "PV", 10}, CasoPreco{"7 wholesale", "AT", 8},
                                           CasoPreco{"8 catalogue", "PL", 7.5}, CasoPreco{"9 retail", "VR", 10}),
                         mardo::test::CaseNameOfText{});

TEST_F(PrecoItemTest, AnotherPriceKindRepricesTheLinesNotPricedByHand) {
  Natureza(1, "AT");
  Exec(
      "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
      "PrecoUtilizado) VALUES (2, 'VAREJO', 1, 'S', 'S', 'PV')");
  NovoPedidoComItens();
  TItemPedido& atacado = Adicionada();
  EXPECT_DOUBLE_EQ(atacado.Valor, 8);
  // The first line took the wholesale price 8. This second line gets a hand-set price of 3.
  TItemPedido& manual = Adicionada();
  manual.SetValorUnitario(3);
  pedido_->SetIdNatureza(2);
  // Switching to nature 2 (PV) reprices the first line to the sale price 10. The hand-set line
  // keeps 3.
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Valor, 10);
  EXPECT_DOUBLE_EQ(itens_->GetItem(1).Valor, 3);
}

TEST_F(PrecoItemTest, TheCustomersAdjustmentComesBeforeTheConditionsAndTheClasss) {
  Exec("INSERT INTO TEstClasse (IdClasse, Descricao, Ajuste, AjustePercentual) VALUES (7, 'MERCEARIA', 'S', 2)");
  Exec("UPDATE TEstProduto SET IdClasse = 7 WHERE IdProduto = 10");
  Exec("UPDATE TVdaCondicao SET Ajuste = 5 WHERE IdCondicao = 1");
  Exec("UPDATE TGerPessoa SET AcrescimoNaVenda = 'S', AcrescimoNaVendaValor = 10 WHERE IdPessoa = 1");
  NovoPedidoComItens();
  // With the customer's 10% surcharge on, 10 becomes 11. The condition's 5% and the class's 2% are
  // not added on top.
  EXPECT_DOUBLE_EQ(Adicionada().Valor, 11);

  Exec("UPDATE TGerPessoa SET AcrescimoNaVenda = 'N' WHERE IdPessoa = 1");
  NovoPedidoComItens();
  // With the customer's surcharge off, the condition's 5% applies: 10 becomes 10.5.
  EXPECT_DOUBLE_EQ(Adicionada().Valor, 10.5);

  Exec("UPDATE TVdaCondicao SET Ajuste = 0 WHERE IdCondicao = 1");
  NovoPedidoComItens();
  // With the condition at 0, the class's 2% gives an adjusted price of 10.2.
  EXPECT_DOUBLE_EQ(Adicionada().PrecoAjustado, 10.2);
}

TEST_F(PrecoItemTest, AClubPromotionSkipsANonMemberWhoKeepsTheDefaultDiscount) {
  Exec("UPDATE TEstProduto SET DescontoVendaVista = 5 WHERE IdProduto = 10");
  // The promotion is for club members only, and customer 1 is not one yet. The line stays at 10
  // and keeps the product's 5% cash discount: type P, 0.5 on 10.
  SetBuscaPromocao([](int32_t) { return Promocao(true); });
  NovoPedidoComItens();
  TItemPedido& item = Adicionada();
  EXPECT_FALSE(item.EmPromocao);
  EXPECT_DOUBLE_EQ(item.Valor, 10);
  EXPECT_EQ(item.TipoDesconto, 'P');
  EXPECT_DOUBLE_EQ(item.Desconto.ToDouble(), 0.5);

  // Once the customer is a club member, the promotion's cash price 9 applies and the default
  // discount drops to 0.
  Exec("UPDATE TGerPessoa SET ClubeDesconto = 'S' WHERE IdPessoa = 1");
  NovoPedidoComItens();
  TItemPedido& membro = Adicionada();
  EXPECT_TRUE(membro.EmPromocao);
  EXPECT_DOUBLE_EQ(membro.Valor, 9);
  EXPECT_DOUBLE_EQ(membro.Desconto.ToDouble(), 0);
}

TEST_F(PrecoItemTest, ADeferredConditionTakesThePromotionsDeferredPriceAndNoDefaultDiscount) {
  Exec("UPDATE TEstProduto SET DescontoVendaVista = 5 WHERE IdProduto = 10");
  // Tipo 2 makes condition 1 deferred. The product's 5% cash discount then no longer applies.
  Exec("UPDATE TVdaCondicao SET Tipo = 2 WHERE IdCondicao = 1");
  NovoPedidoComItens();
  TItemPedido& item = Adicionada();
  EXPECT_DOUBLE_EQ(item.DescontoPadrao(), 0);
  EXPECT_DOUBLE_EQ(item.Desconto.ToDouble(), 0);

  SetBuscaPromocao([](int32_t) { return Promocao(false); });
  NovoPedidoComItens();
  // In a deferred condition the promotion's deferred price 9.5 is taken, not its cash price 9.
  EXPECT_DOUBLE_EQ(Adicionada().Valor, 9.5);
}

TEST_F(PrecoItemTest, ADiscountAboveTheGrossLeavesNothing) {
  // Two units at 10 give a gross of 20. A discount of 25 takes the net to 0 rather than a negative
  // value. The percentage 25/20 is reported uncapped as 125.
  TItemPedido& item = Adicionada(10, 2);
  item.SetDesconto(zyl::Currency::FromInt(25));
  EXPECT_DOUBLE_EQ(item.GetTotalBruto(), 20);
  EXPECT_DOUBLE_EQ(item.GetTotalLiquido(), 0);
  EXPECT_DOUBLE_EQ(item.UnitarioLiquido, 0);
  EXPECT_DOUBLE_EQ(item.DescontoPercentual, 125);
}

TEST_F(PrecoItemTest, PercentagesAreCutWithoutLosingACentAndAZeroGrossGivesNone) {
  Produto(11, "BALA", 1);
  TItemPedido& item = Adicionada(11, 1);
  // The scaled discount 0.29 on a price of 1.00 must give exactly 29%, not 28.99.
  item.SetDesconto(zyl::Currency::FromScaled(2900));  // 0.29 of 1.00
  EXPECT_DOUBLE_EQ(item.DescontoPercentual, 29);
  item.SetAcrescimo(zyl::Currency::FromScaled(1000));
  EXPECT_DOUBLE_EQ(item.PercAcrescimo, 10);
  // A gross of zero gives a 0% discount instead of dividing by zero.
  item.Valor = 0;
  item.SetDesconto(zyl::Currency::FromInt(1));
  EXPECT_DOUBLE_EQ(item.DescontoPercentual, 0);
}

TEST_F(PrecoItemTest, CostsDefaultToTheNetUnitPriceAndGiveBreakEvenAndMargin) {
  Produto(12, "SEM CUSTO", 10);
  TItemPedido& semCusto = Adicionada(12, 2);
  // Product 12 has no costs, so all six costs fall back to the net unit price 10.
  for (double custo : {semCusto.Custos.FabricaAtual, semCusto.Custos.FabricaMedio, semCusto.Custos.NotaAtual,
                       semCusto.Custos.NotaMedio, semCusto.Custos.ReposicaoAtual, semCusto.Custos.ReposicaoMedio})
    EXPECT_DOUBLE_EQ(custo, 10);

  TItemPedido& item = Adicionada(10, 1);
  EXPECT_DOUBLE_EQ(item.Custos.ReposicaoAtual, 4);
  // Only the current replacement cost 4 is seeded, so the average replacement cost falls back to
  // 10. The margin is 10 - 5 = 5.
  EXPECT_DOUBLE_EQ(item.Custos.ReposicaoMedio, 10);
  // Replacement cost 4 plus 10% of the net unit price 10 as tax load.
  EXPECT_DOUBLE_EQ(item.PontoEquilibrio, 5);
  EXPECT_DOUBLE_EQ(item.MargemUnitaria, 5);
}

TEST_F(PrecoItemTest, TheSmallestCeilingLimitsTheDiscountAndShowsItsExcess) {
  // The condition allows 10% and the product 5%; the smaller ceiling wins. That gives 5 on this
  // line's gross of 100. A discount of 8 exceeds it by 3.
  Exec("UPDATE TVdaCondicao SET DescontoMaximo = 10 WHERE IdCondicao = 1");
  Exec("UPDATE TEstProduto SET DescontoMaximo = 'S', Desconto = 5 WHERE IdProduto = 10");
  NovoPedidoComItens();
  TItemPedido& item = Adicionada(10, 10);
  EXPECT_DOUBLE_EQ(item.GetDescontoMaximo(), 5);
  EXPECT_DOUBLE_EQ(item.ValorDescontoMaximo(), 5);
  item.SetDesconto(zyl::Currency::FromInt(8));
  EXPECT_DOUBLE_EQ(item.ExcessoDesconto(), 3);
  itens_->RecalcularItens();
  // The excess is reported at the list level only after RecalcularItens is called.
  EXPECT_TRUE(itens_->TemExcessoDesconto);
}

TEST_F(PrecoItemTest, WholesaleCountsOnlyBelowTheSalePriceWithAQuantity) {
  // Product 10 qualifies: its wholesale price 8 is below 10 and has a quantity of 5. A zero
  // quantity, a wholesale price above the sale price, or PrecoLivre 'S' each disqualify a product.
  TItemPedido& item = Adicionada();
  EXPECT_TRUE(item.PossuiPrecoAtacado());
  Produto(14, "SEM QTDE", 10, ", AtacadoPreco, AtacadoQtde", ", 8, 0");
  EXPECT_FALSE(Adicionada(14, 1).PossuiPrecoAtacado());
  Produto(15, "MAIS CARO", 10, ", AtacadoPreco, AtacadoQtde", ", 12, 5");
  EXPECT_FALSE(Adicionada(15, 1).PossuiPrecoAtacado());
  Produto(13, "LIVRE", 10, ", AtacadoPreco, AtacadoQtde, PrecoLivre", ", 8, 5, 'S'");
  EXPECT_FALSE(Adicionada(13, 1).PossuiPrecoAtacado());
}

}  // namespace
}  // namespace vexa::test
