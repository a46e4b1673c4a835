/*
 * Checks how an order adds up its totals, spreads an order-level discount over its items and
 * passes the amount due to its financial record. PedidoTotaisTest builds on ItemPedidoTest, whose
 * pedido_ and itens_ every test drives. SetUp switches three sales parameters off. Adicionar
 * switches item repetition on only while it adds lines. Descontos and Financeiro read back the
 * per-item discounts and the fake receipt's value. The DescontoPadraoTest cases reuse the same
 * fixture with a table of asked and expected discounts.
 */
#include "tests/orders/items/ItemPedidoTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::test {
namespace {

class PedidoTotaisTest : public ItemPedidoTest {
protected:
  // Repetition, discount on services and discount on promotion items start off, so each test only
  // gets what it turns on itself.
  void SetUp() override {
    ItemPedidoTest::SetUp();
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, false);
    Parametro(zyl::TParametroEnum::VdaPermiteDescontoServico, false);
    Parametro(zyl::TParametroEnum::VdaPermiteDescontoItemPromocao, false);
  }

  // Lines of the products, in that order, each one line of its own.
  void Adicionar(const std::vector<std::pair<int, double>>& linhas) {
    // With repetition on, the same product given twice becomes two lines; it is put back to off,
    // so later AdicionarItem calls run with it off again.
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, true);
    for (const auto& [produto, qtde] : linhas) pedido_->AdicionarItem(Linha(produto, qtde));
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, false);
  }
  // Item discounts in list order, so a whole spread can be compared with one vector.
  std::vector<double> Descontos() const {
    std::vector<double> descontos;
    for (const TItemPedido& item : *itens_) descontos.push_back(item.Desconto.ToDouble());
    return descontos;
  }
  // A reference dynamic_cast throws std::bad_cast if the record is of another type, so a wrong
  // kind fails the test instead of reading garbage.
  TFinanceiroFalso& Financeiro() { return dynamic_cast<TFinanceiroFalso&>(pedido_->GetFinanceiro()); }
};

TEST_F(PedidoTotaisTest, AnOrderWithoutActiveItemsHasEveryTotalZero) {
  Produto(10, "ARROZ", 5);
  Adicionar({{10, 2}});
  // Cancelling the only line leaves no active item, so every total and the receipt's value must
  // come out zero.
  pedido_->AlternarCancelamentoItem(itens_->GetItem(0));
  pedido_->CalcularTotais();
  for (double total : {pedido_->TotalBruto, pedido_->Desconto, pedido_->DescontoPercentual, pedido_->TotalLiquido(),
                       pedido_->TotalProdutos, pedido_->TotalDescontoMaximo, pedido_->MargemValor,
                       pedido_->MargemPercentual, pedido_->PercentualCusto, pedido_->TotalTributos})
    EXPECT_EQ(total, 0);
  EXPECT_EQ(Financeiro().Valor, zyl::Currency());
}

TEST_F(PedidoTotaisTest, FreightGoesIntoGrossAndNetWhileTheDiscountStaysTheItems) {
  Produto(10, "ARROZ", 5);
  Produto(11, "FEIJAO", 8);
  Adicionar({{10, 2}, {11, 1}});
  itens_->GetItem(0).SetAcrescimo(zyl::Currency::FromInt(1));
  itens_->GetItem(1).SetDesconto(zyl::Currency::FromInt(2));
  pedido_->Frete = 15;
  pedido_->CalcularTotais();
  // Products are 2×5 + 1×8 = 18, and the gross adds the 15 of freight.
  EXPECT_DOUBLE_EQ(pedido_->TotalBruto, 18 + 15);
  // The net is 18 + 1 surcharge − 2 discount + 15 freight = 32, the value the receipt gets.
  EXPECT_DOUBLE_EQ(pedido_->TotalLiquido(), 18 + 1 - 2 + 15);
  EXPECT_DOUBLE_EQ(pedido_->Desconto, 2);
  EXPECT_EQ(pedido_->TotalAcrescimo, zyl::Currency::FromInt(1));
  EXPECT_DOUBLE_EQ(pedido_->TotalProdutos, 18);
  // 2 of the products' 18, cut to four decimals.
  EXPECT_DOUBLE_EQ(pedido_->DescontoPercentual, 11.1111);
  EXPECT_EQ(Financeiro().Valor, zyl::Currency::FromInt(32));
}

TEST_F(PedidoTotaisTest, TheAmountToReceiveLeavesOutThePaymentsRegistered) {
  Produto(10, "ARROZ", 5);
  Adicionar({{10, 4}});
  // Both payment rows hang on registro 7, but only the 6.5 row, under Empresa 1, is taken off; the
  // 99 row under Empresa 2 is not.
  Exec("INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor) VALUES (1, 1, 7, 6.5)");
  Exec("INSERT INTO TRegRegistroForma (Empresa, IdRegistroForma, IdRegistro, Valor) VALUES (2, 2, 7, 99)");
  pedido_->CalcularTotais();
  // Nothing is subtracted until the order points at registro 7, so the receipt gets the full 4×5 =
  // 20.
  EXPECT_EQ(Financeiro().Valor, zyl::Currency::FromInt(20));
  pedido_->IdRegistro = 7;
  pedido_->CalcularTotais();
  // 20 − 6.5 = 13.5.
  EXPECT_EQ(Financeiro().Valor, zyl::Currency::FromDouble(13.5));
}

TEST_F(PedidoTotaisTest, TheDownPaymentLeavesTheRestToTheInstalments) {
  Exec("UPDATE TVdaCondicao SET EntradaMinima = 20 WHERE IdCondicao = 1");
  NovoPedidoComItens();
  Produto(10, "ARROZ", 50);
  Adicionar({{10, 2}});
  EXPECT_DOUBLE_EQ(pedido_->GetValorEntradaMinima(), 20);
  ASSERT_EQ(pedido_->GetParcelamento().GetQtdeParcelas(), 1);
  // 2×50 = 100 is the single instalment while no down payment is set.
  EXPECT_EQ(pedido_->GetParcelamento().GetParcela(0).Valor, zyl::Currency::FromInt(100));
  pedido_->SetEntrada(30);
  // A down payment of 30 leaves 100 − 30 = 70 to the instalment.
  EXPECT_EQ(pedido_->GetParcelamento().GetParcela(0).Valor, zyl::Currency::FromInt(70));
}

// Default cash discounts of 10% on 50 and 100 (5 and 10) against the discount asked.
struct CasoPadrao {
  const char* Text;
  double desconto;
  std::vector<double> esperados;
};

class DescontoPadraoTest : public PedidoTotaisTest, public ::testing::WithParamInterface<CasoPadrao> {};

TEST_P(DescontoPadraoTest, DefaultDiscountsAreReducedOrExceeded) {
  Produto(10, "ARROZ", 50, ", DescontoVendaVista", ", 10");
  Produto(11, "FEIJAO", 100, ", DescontoVendaVista", ", 10");
  Adicionar({{10, 1}, {11, 1}});
  ASSERT_EQ(Descontos(), (std::vector<double>{5, 10}));
  // The discount asked is split by gross, 50:100 or 1:2: 9 gives 3 and 6, 30 gives 10 and 20, and
  // 160 stops at each item's gross.
  pedido_->SetDesconto(GetParam().desconto);
  EXPECT_EQ(Descontos(), GetParam().esperados);
  // The order's discount is what the items took.
  double soma = 0;
  for (double desconto : GetParam().esperados) soma += desconto;
  EXPECT_DOUBLE_EQ(pedido_->Desconto, soma);
  for (const TItemPedido& item : *itens_) EXPECT_EQ(item.TipoDesconto, 'V');
}

INSTANTIATE_TEST_SUITE_P(Casos, DescontoPadraoTest,
                         ::testing::Values(CasoPadrao{"reduced", 9, {3, 6}}, CasoPadrao{"exceeded", 30, {10, 20}},
                                           // A share never passes the item's gross.
                                           CasoPadrao{"capped_at_the_gross", 160, {50, 100}}),
                         mardo::test::CaseNameOfText());

TEST_F(PedidoTotaisTest, WithinTheCeilingsTheLastItemTakesWhatRemains) {
  Exec("UPDATE TVdaCondicao SET DescontoMaximo = 10 WHERE IdCondicao = 1");
  NovoPedidoComItens();
  Produto(10, "ARROZ", 50);
  Adicionar({{10, 1}, {10, 1}, {10, 1}});
  pedido_->SetDesconto(10);
  // 10 is within the 10% ceiling of 150, which is 15. Thirds give 3.33 each, and the last item
  // takes 10 − 6.66 = 3.34.
  EXPECT_EQ(Descontos(), (std::vector<double>{3.33, 3.33, 3.34}));
  EXPECT_DOUBLE_EQ(pedido_->DescontoMaximoPercentual, 10);
  EXPECT_FALSE(pedido_->TemItemComDescontoAcimaDoMaximo());
}

TEST_F(PedidoTotaisTest, ADiscountAboveTheCeilingsGoesByGrossThenOverTheItemsWithoutOne) {
  // No condition: only the products' own ceilings count (10% of 50 each); the third has none.
  Produto(10, "ARROZ", 50, ", DescontoMaximo, Desconto", ", 'S', 10");
  Produto(11, "FEIJAO", 100);
  pedido_->SetIdCondicao(-1);
  Adicionar({{10, 1}, {10, 1}, {11, 1}});
  pedido_->SetDesconto(30);
  // 30 passes the ceilings' 5 + 5 and goes to the two ARROZ lines by gross, 15 each, leaving
  // FEIJAO, which has no ceiling, at zero.
  EXPECT_EQ(Descontos(), (std::vector<double>{15, 15, 0}));
  EXPECT_TRUE(pedido_->TemItemComDescontoAcimaDoMaximo());

  pedido_->SetDesconto(120);
  // 120 would be 60 each, but each line stops at its gross of 50; the 20 left falls to FEIJAO, and
  // the net is 200 − 120 = 80.
  EXPECT_EQ(Descontos(), (std::vector<double>{50, 50, 20}));
  EXPECT_DOUBLE_EQ(pedido_->TotalLiquido(), 80);
}

TEST_F(PedidoTotaisTest, APercentageCountsOnTheGrossWithoutPromotionItems) {
  Produto(10, "ARROZ", 100);
  Produto(11, "OFERTA", 50);
  SetBuscaPromocao([](int32_t idProduto) -> std::unique_ptr<TPromocaoProduto> {
    if (idProduto != 11) return nullptr;
    std::unique_ptr<TPromocaoProduto> promocao = zyl::NewRecord<TPromocaoProduto>();
    promocao->IdProduto = 11;
    promocao->PrecoVista = 40;
    promocao->PrecoPrazo = 40;
    promocao->Inicio = zyl::EncodeDate(2000, 1, 1);
    promocao->Termino = zyl::EncodeDate(2999, 1, 1);
    return promocao;
  });
  Adicionar({{10, 1}, {11, 1}});
  ASSERT_TRUE(itens_->GetItem(1).EmPromocao);
  EXPECT_DOUBLE_EQ(itens_->TotalEmPromocao(), 40);
  pedido_->SetDescontoPercentual(10);
  // 10% of 100: the promotion item's 40 stays out of the base.
  EXPECT_DOUBLE_EQ(pedido_->Desconto, 10);
  for (const TItemPedido& item : *itens_) EXPECT_EQ(item.TipoDesconto, 'P');
}

TEST_F(PedidoTotaisTest, WholesaleIsLeftUnderACardConditionAndPricesGoBackToRetail) {
  Produto(10, "ARROZ", 5, ", AtacadoPreco, AtacadoQtde", ", 4, 10");
  Exec(
      "INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, QtdeParcela, FormaPrincipal) VALUES (2, 'CARTAO', 0, "
      "1, 'CARTAO')");
  Adicionar({{10, 12}, {10, 3}});
  pedido_->AplicarPrecoAtacado();
  // 12 units reach the wholesale quantity of 10, so that line drops to 4, giving 12×4 = 48.
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Valor, 4);
  EXPECT_TRUE(itens_->GetItem(0).PrecoEditado);
  // Below the wholesale quantity.
  EXPECT_DOUBLE_EQ(itens_->GetItem(1).Valor, 5);
  EXPECT_DOUBLE_EQ(pedido_->TotalBruto, 48 + 15);

  pedido_->SetIdCondicao(2);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).Valor, 5);
  EXPECT_FALSE(itens_->GetItem(0).PrecoEditado);
  // Under the card condition both lines go back to 5, giving (12 + 3) × 5 = 75.
  EXPECT_DOUBLE_EQ(pedido_->TotalBruto, 75);
}

TEST_F(PedidoTotaisTest, TheClassSubtotalsSplitProductsServicesAndTerceiros) {
  Produto(10, "ARROZ", 10);
  Produto(20, "INSTALACAO", 30, {}, {}, 2);
  Adicionar({{10, 2}, {20, 1}});
  itens_->GetItem(1).SetDesconto(zyl::Currency::FromInt(5));
  const TTotaisProdutosServicos produtos = itens_->TotaisProdutos();
  EXPECT_EQ(produtos.Descricao, "Produtos");
  EXPECT_DOUBLE_EQ(produtos.TotalBruto, 20);
  // Quantidade counts the two ARROZ units as one line.
  EXPECT_EQ(produtos.Quantidade, 1);
  const TTotaisProdutosServicos servicos = itens_->TotaisServicos();
  EXPECT_EQ(servicos.Descricao, "Serviços \r\nINSTALACAO R$:25,00\r\n");
  // 5 off INSTALACAO's 30 is 16.6666%, cut to four decimals; its net of 25 shows in Descricao.
  EXPECT_DOUBLE_EQ(servicos.PercentualDesconto, 16.6666);
  EXPECT_EQ(servicos.Tipo, 2);
  EXPECT_EQ(itens_->TotaisTerceiros().Quantidade, 0);
}

}  // namespace
}  // namespace vexa::test
