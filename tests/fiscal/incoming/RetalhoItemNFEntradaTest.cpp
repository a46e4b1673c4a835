/*
 * Tests how TComposicaoItemRetalho splits a parent TItemNFEntrada into percentage parts, and how a
 * split item is saved. The parts' percentages are rounded to two decimals, and any difference from
 * 100 goes whole to one part. Quantity, gross and discount are shared so that they add back to the
 * parent, while taxes and freight scale by each part's share and the fiscal codes are copied. The
 * database fixture then checks what saving writes. The parent's movement does not move stock, and
 * the parts point to it. A reversal writes no parts, and a price update reaches only the parts and
 * packagings marked for it.
 */
#include "fiscal/incoming/RetalhoItemNFEntrada.h"
#include "tests/fiscal/incoming/NotaEntradaTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vexa::test {
namespace {

// Builds on NotaEntradaTeste, whose nota_ each parent item is attached to.
class RetalhoItemNFEntradaTest : public NotaEntradaTeste {
protected:
  // A parent of 10 units, gross 100, discount 10, with taxes and charges to share.
  std::unique_ptr<TItemNFEntrada> Pai() {
    auto pai = zyl::NewRecord<TItemNFEntrada>();
    pai->SetNota(&nota_);
    pai->SetQuantidade(10);
    pai->SetTotalBruto(100);
    // With EmValor set, Valor 10 is an amount, and the parts' ValorDesconto must add back to it,
    // as the first test checks.
    pai->Desconto.EmValor = true;
    pai->Desconto.Valor = 10;
    pai->SetCFOP("1102");
    pai->NCMCodigo = "22021000";
    pai->CEST.Codigo = "0300700";
    pai->TributacaoICMS.CST = "60";
    // Each of these amounts is scaled by a part's share. For example, a part at 33.34% gets an
    // ICMS of 18 × 0.3334.
    pai->TributacaoICMS.BaseCalculo = 90;
    pai->TributacaoICMS.Valor = 18;
    pai->TributacaoICMS.SubValor = 6;
    pai->TributacaoIPI.Valor = 3;
    pai->FCPST.Devido.Valor = 2;
    pai->FreteNota = 30;
    pai->FreteNotaAliquota = 12;
    // The replacement cost is copied unchanged to every part, not scaled.
    pai->Custos.Reposicao.Atual = 9;
    return pai;
  }
};

TEST_F(RetalhoItemNFEntradaTest, PartsAddUpToTheParentAndTheLastTakesTheRest) {
  auto pai = Pai();
  // The three components add up to 99.99. Only the first part takes the missing 0.01, which gives
  // 33.34, 33.33 and 33.33.
  TComposicaoItemRetalho composicao(*pai, {{0, 33.33}, {0, 33.33}, {0, 33.33}});
  ASSERT_EQ(composicao.Count(), 3);
  const double percentuais[] = {33.34, 33.33, 33.33};
  // Quantities follow the percentages: 10 × 33.34% = 3.334 and 10 × 33.33% = 3.333, which add up
  // to 10.
  const double quantidades[] = {3.334, 3.333, 3.333};
  const double brutos[] = {33.34, 33.33, 33.33};
  double quantidade = 0, bruto = 0, desconto = 0;
  for (int i = 0; i < 3; ++i) {
    const TItemNFRetalho& parte = composicao.Parte(i);
    EXPECT_TRUE(parte.ItemRetalho);
    EXPECT_DOUBLE_EQ(parte.Percentual, percentuais[i]) << i;
    EXPECT_DOUBLE_EQ(parte.Quantidade(), quantidades[i]) << i;
    EXPECT_DOUBLE_EQ(parte.TotalBruto(), brutos[i]) << i;
    EXPECT_EQ(parte.GetCFOP(), "1102");
    EXPECT_EQ(parte.TributacaoICMS.CST, "60");
    EXPECT_EQ(parte.CEST.Codigo, "0300700");
    EXPECT_DOUBLE_EQ(parte.FreteNotaAliquota, 12);
    EXPECT_DOUBLE_EQ(parte.Custos.Reposicao.Atual, 9);
    quantidade += parte.Quantidade();
    bruto += parte.TotalBruto();
    desconto += parte.ValorDesconto();
  }
  // The sums are compared with a tolerance because the shares are doubles that need not add up
  // exactly.
  EXPECT_NEAR(quantidade, 10, 1e-9);
  EXPECT_NEAR(bruto, 100, 1e-9);
  EXPECT_NEAR(desconto, 10, 1e-9);
  const TItemNFRetalho& primeira = composicao.Parte(0);
  // Taxes and freight on the first part are the parent's amounts times its 0.3334 share.
  EXPECT_NEAR(primeira.TributacaoICMS.Valor, 18 * 0.3334, 1e-9);
  EXPECT_NEAR(primeira.TributacaoICMS.SubValor, 6 * 0.3334, 1e-9);
  EXPECT_NEAR(primeira.TributacaoIPI.Valor, 3 * 0.3334, 1e-9);
  EXPECT_NEAR(primeira.FCPST.Devido.Valor, 2 * 0.3334, 1e-9);
  EXPECT_NEAR(primeira.FreteNota, 30 * 0.3334, 1e-9);
}

// A named case pairing the input percentages with the percentages expected on the parts, in the
// same order.
struct TCasoPercentuais {
  std::string nome;
  std::vector<double> componentes;
  std::vector<double> partes;
};

class PercentuaisRetalhoTest : public RetalhoItemNFEntradaTest,
                               public ::testing::WithParamInterface<TCasoPercentuais> {};

TEST_P(PercentuaisRetalhoTest, TheDifferenceGoesWholeToTheFirstPartThatCanTakeIt) {
  const TCasoPercentuais& caso = GetParam();
  auto pai = Pai();
  std::vector<std::pair<int32_t, double>> componentes;
  for (double p : caso.componentes) componentes.emplace_back(0, p);
  TComposicaoItemRetalho composicao(*pai, componentes);
  ASSERT_EQ(composicao.Count(), static_cast<int>(caso.partes.size()));
  for (int i = 0; i < composicao.Count(); ++i)
    EXPECT_DOUBLE_EQ(composicao.Parte(i).Percentual, caso.partes[static_cast<size_t>(i)]) << i;
}

// The percentages {10, 120} exceed 100 by 30. The first part cannot give up 30 and stay above
// zero, so the second part drops to 90. The percentages {50, 50, 50} exceed 100 by 50. No part can
// give that up and stay above zero, so all three are left as they are.
INSTANTIATE_TEST_SUITE_P(
    Casos, PercentuaisRetalhoTest,
    ::testing::Values(TCasoPercentuais{"AlreadyWhole", {60, 40}, {60, 40}},
                      TCasoPercentuais{"RoundedToTwoDecimals", {33.333, 33.333, 33.333}, {33.34, 33.33, 33.33}},
                      TCasoPercentuais{"ExcessTakenByTheFirstThatStaysAboveZero", {10, 120}, {10, 90}},
                      TCasoPercentuais{"NoPartCanTakeIt", {50, 50, 50}, {50, 50, 50}}),
    [](const ::testing::TestParamInfo<TCasoPercentuais>& info) { return info.param.nome; });

// With no components given, and no product set up for splitting on the parent, the composition has
// no parts.
TEST_F(RetalhoItemNFEntradaTest, AnItemWithoutASplitProductHasNoParts) {
  auto pai = Pai();
  TComposicaoItemRetalho semProduto(*pai);
  EXPECT_EQ(semProduto.Count(), 0);
}

// A carcass (product 70) sold as two cuts: 71 at 40% and 72 at 60%.
class RetalhoGravadoTest : public RetalhoItemNFEntradaTest {
protected:
  // Product 70 gets TipoComposicao 4, and its two composition rows give 40 to product 71 and 60 to
  // product 72, the shares the tests below expect.
  void SetUp() override {
    RetalhoItemNFEntradaTest::SetUp();
    Limpar({"TEstProdutoComposicao"});
    InserirProduto(70, "CARCACA", 0, ", TipoComposicao", ", 4");
    InserirProduto(71, "PICANHA", 0, ", VarejoPreco", ", 80");
    InserirProduto(72, "COSTELA", 0, ", VarejoPreco", ", 30");
    Exec("INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde, Rateio) VALUES (70, 71, 1, 40)");
    Exec("INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde, Rateio) VALUES (70, 72, 1, 60)");
  }
  // Reads one column of the movement that invoice 50 wrote for a product. The expression is put
  // into the SQL as it is given.
  static double Mov(const std::string& expressao, int idProduto) {
    return Scalar("SELECT " + expressao + " FROM TEstProdutoMovimento WHERE IdNotaEntrada = 50 AND IdProduto = " +
                  std::to_string(idProduto))
        .AsFloat();
  }
  // Adds up the available stock for a product over all its stock rows. COALESCE makes a product
  // with no rows read as 0.
  static double Disponivel(int idProduto) {
    return Scalar("SELECT COALESCE(SUM(EstDisponivel), 0) FROM TEstProdutoEstoque WHERE IdProduto = " +
                  std::to_string(idProduto))
        .AsFloat();
  }
};

TEST_F(RetalhoGravadoTest, APurchasedSplitItemSavesItsPartsUnderItsOwnMovementAndOnlyThePartsMoveStock) {
  auto item = Item(70, 10, 100);
  item->Gravar(TTipoMovimentoProduto::tmCompra);

  // There are three movements: the parent's and one for each of the two parts.
  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdNotaEntrada = 50"), 3);
  EXPECT_EQ(Scalar("SELECT Valido FROM TEstProdutoMovimento WHERE IdProduto = 70").AsString(), "N");
  EXPECT_DOUBLE_EQ(Mov("MovimentaEstoque", 70), 0);
  EXPECT_EQ(item->IdMovimento, static_cast<int32_t>(Mov("IdMovimento", 70)));
  // The 40/60 shares of the parent's 10 units give quantities 4 and 6, and gross values of 40 and
  // 60 at 10 per unit.
  const double quantidades[] = {4, 6};
  for (int i = 0; i < 2; ++i) {
    const int idParte = 71 + i;
    EXPECT_EQ(static_cast<int32_t>(Mov("IdMovimentoOrigem", idParte)), item->IdMovimento) << idParte;
    EXPECT_DOUBLE_EQ(Mov("Qtde", idParte), quantidades[i]) << idParte;
    EXPECT_DOUBLE_EQ(Mov("TotalBruto", idParte), quantidades[i] * 10) << idParte;
    EXPECT_DOUBLE_EQ(Mov("MovimentaEstoque", idParte), 1) << idParte;
    EXPECT_DOUBLE_EQ(Disponivel(idParte), quantidades[i]) << idParte;
  }
  // Only the parts add stock. The parent's movement is stored with Valido 'N' and MovimentaEstoque
  // 0.
  EXPECT_DOUBLE_EQ(Disponivel(70), 0);
  // The invoice table holds the parent and both parts, and only the parts carry ItemRetalho 'S'.
  EXPECT_EQ(Contar("TNFNProduto", "IdNota = 50"), 3);
  EXPECT_EQ(Contar("TNFNProduto", "IdNota = 50 AND ItemRetalho = 'S'"), 2);

  // The invoice reads the parent back as its item and the parts apart.
  TItensNFEntrada itens(&nota_);
  // The second argument of Carregar chooses between the invoice's own items (false) and the split
  // parts (true).
  itens.Carregar(50, false);
  ASSERT_EQ(itens.Count(), 1);
  EXPECT_EQ(itens.Item(0).IdProduto, 70);
  TItensNFEntrada partes(&nota_);
  partes.Carregar(50, true);
  EXPECT_EQ(partes.Count(), 2);
}

TEST_F(RetalhoGravadoTest, AReversalWritesNoParts) {
  auto item = Item(70, 10, 100);
  // A reversal writes only the parent's movement.
  item->Gravar(TTipoMovimentoProduto::tmCompraEstorno);
  EXPECT_EQ(Contar("TEstProdutoMovimento", "IdNotaEntrada = 50"), 1);
  EXPECT_EQ(Contar("TNFNProduto", "IdNota = 50 AND ItemRetalho = 'S'"), 0);
}

TEST_F(RetalhoGravadoTest, APriceUpdateReachesTheMarkedPartsAndPackagingsAfterTheItem) {
  auto item = Item(70, 10, 100);
  TComposicaoItemRetalho& composicao = item->Composicao();
  ASSERT_EQ(composicao.Count(), 2);
  // A part starts with its product's VarejoPreco, which is 80 for product 71.
  EXPECT_DOUBLE_EQ(composicao.Parte(0).PrecoVenda, 80);
  composicao.Parte(0).AtualizarPreco = true;
  composicao.Parte(0).PrecoVenda = 85;
  // The second part keeps its product's price: nothing asked for it.
  composicao.Parte(1).PrecoVenda = 99;
  // A packaging item of product 999 is added as an aggregated packaging. Its own flag and price of
  // 12 must be applied too.
  auto embalagem = Item(999, 1, 5);
  embalagem->AtualizarPreco = true;
  embalagem->PrecoVenda = 12;
  item->EmbalagensAgregadas().Itens.push_back(std::move(embalagem));
  item->AtualizarPreco = true;
  item->PrecoVenda = 55;

  item->AtualizarPrecoProduto();

  // The expected result is the parent at 55, the marked part at 85, the unmarked part unchanged at
  // 30, and the packaging at 12.
  const std::pair<int, double> precos[] = {{70, 55}, {71, 85}, {72, 30}, {999, 12}};
  for (const auto& [idProduto, preco] : precos) {
    auto produto = zyl::NewRecord<TProduto>();
    produto->Load(idProduto);
    EXPECT_DOUBLE_EQ(produto->GetPreco(), preco) << idProduto;
  }
}

}  // namespace
}  // namespace vexa::test
