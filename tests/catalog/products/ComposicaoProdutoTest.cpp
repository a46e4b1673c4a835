/*
 * Tests TComposicaoProduto, the list of components of a composed product kept in
 * TEstProdutoComposicao, together with the composition values stored on every TEstProduto row
 * under the same principal. The fixture seeds two priced parts and a kit, 10, with a second
 * packaging row, 11, and two components. Componentes and ValoresDasLinhas turn the stored rows
 * into compact text, ordered by product id, for comparison.
 */
#include "catalog/products/ComposicaoProduto.h"
#include "catalog/products/Produto.h"
#include "tests/catalog/stock/EstoqueProdutoTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vexa {
namespace {

class ComposicaoProdutoTest : public test::EstoqueProdutoTeste {
protected:
  void SetUp() override {
    EstoqueProdutoTeste::SetUp();
    InserirProduto(1, "PARAFUSO", 0, ", IdTributacao, VarejoPreco", ", 600, 1.5");
    InserirProduto(2, "PORCA", 0, ", IdTributacao, VarejoPreco", ", 600, 3");
    // A kit with a second packaging row (a box of it).
    InserirProduto(10, "KIT", 0, ", TipoComposicao, PesoBaseAcougue", ", 4, 1.5");
    InserirProduto(11, "KIT CX", 10, ", TipoComposicao, PesoBaseAcougue", ", 4, 1.5");
    Componente(1, 2, "N");
    Componente(2, 1, "S");
  }

  // Every component belongs to kit 10 with a loss percentage of 5; qtde goes through
  // std::to_string, so 2 becomes 2.000000 in the SQL.
  static void Componente(int idProduto, double qtde, const char* podeTrocar) {
    Exec(
        "INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde, PercDePerca, PodeTrocar) VALUES "
        "(10, " +
        std::to_string(idProduto) + ", " + std::to_string(qtde) + ", 5, '" + podeTrocar + "')");
  }
  static std::string Componentes() {
    return Scalar(
               "SELECT LIST(IdProduto || ':' || CAST(Qtde AS NUMERIC(9,2)) || ':' || PodeTrocar, ' ') FROM (SELECT * "
               "FROM "
               "TEstProdutoComposicao WHERE IdProdutoPrincipal = 10 ORDER BY IdProduto)")
        .AsString();
  }
  static std::string ValoresDasLinhas() {
    return Scalar(
               "SELECT LIST(IdProduto || ':' || TipoComposicao || ':' || CAST(PesoBaseAcougue AS NUMERIC(9,2)) || "
               "':' || CAST(ComposicaoPerca AS NUMERIC(9,2)), ' ') FROM (SELECT * FROM TEstProduto WHERE "
               "IdProdutoPrincipal = 10 ORDER BY "
               "IdProduto)")
        .AsString();
  }
};

TEST_F(ComposicaoProdutoTest, AProductWithTwoPackagingRowsLoadsEachComponentOnce) {
  // Both product rows, 10 and 11, sit under principal 10, yet each component comes back once.
  auto composicao = TComposicaoProduto::Create(10);
  ASSERT_EQ(composicao->Count(), 2);
  EXPECT_EQ(composicao->TipoComposicao, 4);
  EXPECT_EQ(composicao->PesoBaseAcougue, 1.5);
  std::vector<std::pair<int32_t, double>> lidos;
  for (const TProdutoComponente& componente : *composicao) lidos.emplace_back(componente.IdProduto, componente.Qtde);
  EXPECT_EQ(lidos, (std::vector<std::pair<int32_t, double>>{{1, 2}, {2, 1}}));
  EXPECT_EQ(composicao->GetItem(0).PercDePerca, 5);

  // Written back as read: the flag the desktop set stays.
  composicao->Salvar();
  EXPECT_EQ(Componentes(), "1:2.00:N 2:1.00:S");
}

TEST_F(ComposicaoProdutoTest, NoCompositionRemovesTheComponentsAndKeepsTheProductValues) {
  auto composicao = TComposicaoProduto::Create(10);
  composicao->TipoComposicao = 0;
  composicao->PesoBaseAcougue = 2.5;
  composicao->ComposicaoPerca = 3;
  // With composition type 0 the save deletes every component, and it still writes the weight base
  // and the loss to both rows, 10 and 11.
  composicao->Salvar();

  EXPECT_EQ(Contar("TEstProdutoComposicao"), 0);
  EXPECT_EQ(ValoresDasLinhas(), "10:0:2.50:3.00 11:0:2.50:3.00");
  auto lida = TComposicaoProduto::Create(10);
  EXPECT_EQ(lida->Count(), 0);
  EXPECT_EQ(lida->PesoBaseAcougue, 2.5);
  EXPECT_EQ(lida->ComposicaoPerca, 3);
}

struct ValorTotalCaso {
  const char* Nome;
  std::vector<std::pair<double, double>> QtdePreco;
  int64_t EsperadoEmDecimosDeMilesimo;
};

class ComposicaoValorTest : public ComposicaoProdutoTest, public ::testing::WithParamInterface<ValorTotalCaso> {};

TEST_P(ComposicaoValorTest, EachComponentIsRoundedBeforeItIsAdded) {
  // Product ids alternate 1, 2, 1, … through 3 - idProduto, so each case only needs quantity and
  // price pairs.
  auto composicao = TComposicaoProduto::Create(0);
  int32_t idProduto = 1;
  for (const auto& [qtde, preco] : GetParam().QtdePreco) {
    TProdutoComponente& componente = composicao->Adicionar(idProduto, qtde);
    componente.Produto().SetPrecoVarejo(preco);
    idProduto = 3 - idProduto;
  }
  EXPECT_EQ(composicao->ValorTotal().Scaled(), GetParam().EsperadoEmDecimosDeMilesimo);
}

// Scaled counts ten-thousandths: each 0.12345678 rounds to 0.1235, giving 0.2470. The kit is 2 ×
// 1.50 = 3.0000 plus 3.3333, which is 6.3333.
INSTANTIATE_TEST_SUITE_P(Casos, ComposicaoValorTest,
                         ::testing::Values(
                             // Summed first, the two would give 0.2469.
                             ValorTotalCaso{"TwoFractionsOfAPenny", {{1, 0.12345678}, {1, 0.12345678}}, 2470},
                             ValorTotalCaso{"Kit", {{2, 1.50}, {1, 3.333333}}, 63333}),
                         [](const ::testing::TestParamInfo<ValorTotalCaso>& info) { return info.param.Nome; });

TEST_F(ComposicaoProdutoTest, TheProductSavesItsCompositionUnderItsPrincipal) {
  InserirProduto(3, "ARRUELA", 0, ", IdTributacao, VarejoPreco", ", 600, 0.25");
  // Product 11 is the packaging row, yet the composition loaded through it is saved under
  // principal 10, where Componentes reads it.
  auto produto = Carregar(11);
  TComposicaoProduto& composicao = GetComposicao(*produto);
  ASSERT_EQ(composicao.Count(), 2);
  composicao.Adicionar(3, 4).Rateio = 10;
  produto->Save();
  EXPECT_EQ(Componentes(), "1:2.00:N 2:1.00:S 3:4.00:N");
  // 2 × 1.50 + 1 × 3 + 4 × 0.25 = 7; the Rateio of 10 leaves the total as it is.
  EXPECT_EQ(composicao.ValorTotal(), zyl::Currency::FromInt(7));
}

}  // namespace
}  // namespace vexa
