/*
 * Tests the catalog's price formulas, its units of measure, and the product's price, margin and
 * load operations against the database. The free functions are checked with tables of cases.
 * PrecoProdutoTest then creates or seeds products, tax parameters, operational loads and expenses.
 * It reads back both the product's computed values and the stored rows, including deletes refused
 * for records still in use.
 */
#include "catalog/products/CargaOperacional.h"
#include "catalog/products/Custos.h"
#include "catalog/products/Produto.h"
#include "catalog/products/UnidadeMedida.h"
#include "tests/catalog/products/ProdutoTeste.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vexa {
namespace {

using zyl::TParametroEnum;

// ---- the cut to N decimals -----------------------------------------------------------------------------

struct TruncarCaso {
  const char* Nome;
  double Valor;
  int Decimais;
  double Esperado;
};

class TruncarDecimaisTest : public ::testing::TestWithParam<TruncarCaso> {};

// Each case traces the value's shortest text. 10.123456 is 9 characters, so all five wanted
// decimals survive and give 10.12345. The cut never rounds, so -10.123456 gives -10.12345.
TEST_P(TruncarDecimaisTest, CutsTheFirstTenCharactersOfTheShortestText) {
  EXPECT_EQ(TruncarDecimais(GetParam().Valor, GetParam().Decimais), GetParam().Esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TruncarDecimaisTest,
    ::testing::Values(TruncarCaso{"CortaSemArredondar", 10.123456, 5, 10.12345},
                      TruncarCaso{"Negativo", -10.123456, 5, -10.12345}, TruncarCaso{"ZeroDecimais", 14.28571, 0, 14},
                      TruncarCaso{"MenosDecimaisQuePedidos", 2.5, 5, 2.5},
                      // "1234567.12" are the first ten characters: only two decimals are left to keep.
                      TruncarCaso{"TextoLongoPerdeDecimais", 1234567.123456, 5, 1234567.12},
                      // "1234567890" holds no decimal point: the number stays as it is.
                      TruncarCaso{"SemPontoNosDezCaracteres", 12345678901.5, 2, 12345678901.5},
                      TruncarCaso{"NotacaoExponencialFica", 1.5e-7, 2, 1.5e-7}, TruncarCaso{"Inteiro", 14, 2, 14}),
    [](const ::testing::TestParamInfo<TruncarCaso>& info) { return std::string(info.param.Nome); });

struct MarkupCaso {
  const char* Nome;
  double Tributaria, Operacional, Margem, Custo, Preco;
};

class MarkupTest : public ::testing::TestWithParam<MarkupCaso> {};

TEST_P(MarkupTest, ThePriceCoversCostLoadsAndMargin) {
  const MarkupCaso& c = GetParam();
  EXPECT_DOUBLE_EQ(CalcularPrecoPorMarkupDivisor(c.Tributaria, c.Operacional, c.Margem, c.Custo), c.Preco);
}

// The price is the cost divided by one minus the summed percentages: 50 / (1 - 0.50) = 100, and 10
// / 0.70 = 14.285714…, cut to 14.28571. Percentages that reach 100 or more give 0.
INSTANTIATE_TEST_SUITE_P(Casos, MarkupTest,
                         ::testing::Values(MarkupCaso{"Metade", 10, 15, 25, 50, 100},
                                           MarkupCaso{"SemCargas", 0, 0, 30, 10, 14.28571},
                                           MarkupCaso{"Cem", 40, 30, 30, 50, 0},
                                           MarkupCaso{"AlemDeCem", 50, 30, 30, 50, 0}),
                         [](const ::testing::TestParamInfo<MarkupCaso>& info) { return std::string(info.param.Nome); });

TEST(CustosFormulasTest, CostsWithLoadsCutEachStep) {
  // The tax load is a percentage of the price added to the cost: 10% of 100 plus 50 gives 60. Both
  // loads together, 25% of 100, give 75. 3.333333% of 1 is 0.0333333, cut to 0.03333.
  EXPECT_DOUBLE_EQ(CalcularCustoComCargaTributaria(10, 100, 50), 60);
  EXPECT_DOUBLE_EQ(CalcularCustoComCargas(10, 15, 100, 50), 75);
  EXPECT_DOUBLE_EQ(CalcularCustoComCargaTributaria(3.333333, 1, 0), 0.03333);
}

TEST(UnidadeMedidaTest, UnitsFallBackPartByPart) {
  // CriarUndMedidaRec keeps only the unit name from "CX 12". UndMedidaOuPadrao takes the default
  // name when the name is empty and the default quantity when it is zero, each part on its own.
  EXPECT_EQ(CriarUndMedidaRec("CX 12", 12), (TUndMedidaRec{"CX", 12}));
  EXPECT_EQ(CriarUndMedidaRec("KG", 1), (TUndMedidaRec{"KG", 1}));
  EXPECT_EQ(UndMedidaOuPadrao({"", 0}, {"UN", 1}), (TUndMedidaRec{"UN", 1}));
  EXPECT_EQ(UndMedidaOuPadrao({"CX", 0}, {"UN", 1}), (TUndMedidaRec{"CX", 1}));
  EXPECT_EQ(UndMedidaOuPadrao({"", 6}, {"UN", 1}), (TUndMedidaRec{"UN", 6}));
}

// ---- price operations of the product ---------------------------------------------------------------------

class PrecoProdutoTest : public test::ProdutoTeste {
protected:
  // Seeds an operational load for company 1 with the given percentage.
  static void InserirCarga(int id, const std::string& descricao, double percentual) {
    Exec("INSERT INTO TEstCarga (Empresa, IdCarga, Descricao, Percentual) VALUES (1, " + std::to_string(id) + ", '" +
         descricao + "', " + std::to_string(percentual) + ")");
  }
};

TEST_F(PrecoProdutoTest, AMarginGivesThePriceCutToTheProductsDecimalsAndTheMarginFollowsIt) {
  auto produto = NovoProduto("BOLO");
  produto->Custos().Reposicao.Atual = 10;
  produto->Decimais = 0;
  // 10 / 0.70 = 14.2857 is cut, not rounded, to 0 decimals, giving 14. The margin is then
  // recomputed from that price, (14 - 10) / 14, and the first packaging row gets the price too.
  produto->AplicarMargemLucro(30);
  EXPECT_EQ(produto->GetPreco(), 14);
  EXPECT_DOUBLE_EQ(produto->MargemLucro(), 4.0 / 14 * 100);  // 28.571428...
  EXPECT_EQ(produto->Embalagens().GetItem(0).VarejoPreco, 14);

  produto->Decimais = 2;
  produto->AplicarMargemLucro(30);
  // With two decimals the same cut gives 14.28, not 14.29.
  EXPECT_EQ(produto->GetPreco(), 14.28);
}

TEST_F(PrecoProdutoTest, TaxAndOperationalLoadsEnterTheMarkup) {
  Parametro(TParametroEnum::TriImpostosPrecoVendaTributado, 10.0);
  InserirCarga(3, "PADRAO", 15);
  auto produto = NovoProduto("TORTA");
  produto->IdCarga = 3;
  produto->Custos().Reposicao.Atual = 50;
  // Tax 10%, load 15% and margin 25% sum to 50%, so cost 50 gives price 100. The load is 15 of
  // that price, cost plus tax is 60, and cost plus both loads is 75.
  produto->AplicarMargemLucro(25);
  EXPECT_EQ(produto->GetPreco(), 100);
  EXPECT_EQ(produto->CargaOperacionalValor(), 15);
  EXPECT_EQ(produto->CustoComCargaTributaria(), 60);
  EXPECT_EQ(produto->CustoComCargas(), 75);
  EXPECT_DOUBLE_EQ(produto->MargemLucro(), 25);
}

struct CargaTributariaCaso {
  const char* Nome;
  int Tipo;
  double Percentual;
};

class CargaTributariaTest : public PrecoProdutoTest, public ::testing::WithParamInterface<CargaTributariaCaso> {};

TEST_P(CargaTributariaTest, TheGroupKindChoosesTheParameter) {
  Parametro(TParametroEnum::TriImpostosPrecoVendaTributado, 1.0);
  Parametro(TParametroEnum::TriImpostosPrecoVendaIsento, 2.0);
  Parametro(TParametroEnum::TriImpostosPrecoVendaSubstituicao, 3.0);
  // The type of tributação 600, which the new product uses, picks the parameter: 0 is tributado, 1
  // isento, and 2 and 3 substituição. Any other type falls back to tributado.
  Exec("UPDATE TEstTributacao SET Tipo = " + std::to_string(GetParam().Tipo) + " WHERE IdTributacao = 600");
  auto produto = NovoProduto("X");
  EXPECT_EQ(produto->PercentualCargaTributaria(), GetParam().Percentual);
  Exec("UPDATE TEstTributacao SET Tipo = 0 WHERE IdTributacao = 600");
}

INSTANTIATE_TEST_SUITE_P(Tipos, CargaTributariaTest,
                         ::testing::Values(CargaTributariaCaso{"Tributado", 0, 1}, CargaTributariaCaso{"Isento", 1, 2},
                                           CargaTributariaCaso{"Substituicao", 2, 3},
                                           CargaTributariaCaso{"SubstituicaoComST", 3, 3},
                                           CargaTributariaCaso{"Outro", 7, 1}),
                         [](const ::testing::TestParamInfo<CargaTributariaCaso>& info) {
                           return std::string(info.param.Nome);
                         });

TEST_F(PrecoProdutoTest, WithoutALoadTheStoredMarginIsAnswered) {
  InserirProduto(1, "PASTEL", 0, ", VarejoPreco, MargemLucro, Reposicao_Atual", ", 5, 33, 1");
  auto produto = Carregar(1);
  EXPECT_EQ(produto->CargaOperacionalValor(), 0);
  // The stored 33 comes back unchanged; recomputed from price 5 and cost 1 it would be 80.
  EXPECT_EQ(produto->MargemLucro(), 33);
}

// ---- operational loads and expenses ------------------------------------------------------------------------

TEST_F(PrecoProdutoTest, ALoadIsSavedWithTheSumOfItsExpensesAndLinks) {
  // The load's list gets Assign copies of the two expenses saved here.
  auto aluguel = zyl::NewRecord<TDespesaOperacional>();
  aluguel->Descricao = "ALUGUEL";
  aluguel->Percentual = 4;
  aluguel->Save();
  auto energia = zyl::NewRecord<TDespesaOperacional>();
  energia->Descricao = "ENERGIA";
  energia->Percentual = 2.5;
  energia->Save();

  auto carga = zyl::NewRecord<TCargaOperacional>();
  carga->Descricao = "LOJA";
  for (auto* despesa : {aluguel.get(), energia.get()}) {
    auto copia = zyl::NewRecord<TDespesaOperacional>();
    copia->Assign(*despesa);
    carga->Despesas().Add(std::move(copia));
  }
  carga->Save();
  EXPECT_EQ(carga->IdCarga, 1);
  // Expenses are numbered from 1 in list order, the load's percentage is stored as their sum, 4 +
  // 2.5 = 6.5, and one link row is written per expense.
  EXPECT_EQ(carga->Despesas().GetItem(1).Sequencia, 2);
  EXPECT_EQ(Scalar("SELECT Percentual FROM TEstCarga WHERE IdCarga = 1").AsFloat(), 6.5);
  EXPECT_EQ(Contar("TEstCargaDespesas", "IdCarga = 1"), 2);

  auto lida = TCargaOperacional::BuscarPorId(1);
  ASSERT_EQ(lida->Despesas().Count(), 2);
  // Marking every expense Excluido and saving removes all link rows and brings the stored sum back
  // to 0.
  for (TDespesaOperacional& despesa : lida->Despesas()) despesa.Excluido = true;
  lida->Save();
  EXPECT_EQ(Scalar("SELECT Percentual FROM TEstCarga WHERE IdCarga = 1").AsFloat(), 0);
  EXPECT_EQ(Contar("TEstCargaDespesas"), 0);
}

TEST_F(PrecoProdutoTest, AUsedLoadOrExpenseCannotBeDeleted) {
  InserirCarga(2, "LOJA", 5);
  Exec("INSERT INTO TEstDespesa (Empresa, IdDespesa, Descricao, Percentual) VALUES (1, 4, 'ALUGUEL', 5)");
  Exec("INSERT INTO TEstCargaDespesas (Empresa, Identificador, IdCarga, IdDespesa) VALUES (1, 1, 2, 4)");
  InserirProduto(12, "CAFE", 0, ", IdCarga", ", 2");

  // The delete is requested through State and happens on Save. Save refuses while a product or a
  // load still uses the record, and names that user in the message.
  auto carga = TCargaOperacional::BuscarPorId(2);
  carga->State = zyl::TActiveRecord::StateDeleted;
  try {
    carga->Save();
    FAIL() << "deleted";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(),
                 "Não foi possível excluir !!!\r\nMotivo..: Existe produto vinculado à esta Carga Operacional\r\n"
                 "Produto.: 000012 - CAFE");
  }
  auto despesa = zyl::NewRecord<TDespesaOperacional>();
  despesa->Load(4);
  despesa->State = zyl::TActiveRecord::StateDeleted;
  try {
    despesa->Save();
    FAIL() << "deleted";
  } catch (const zyl::ZylException& e) {
    EXPECT_STREQ(e.what(),
                 "Não foi possível excluir !!!\r\nMotivo: Despesa utilizada na composição de carga operacional\r\n"
                 "Carga.: 002 - LOJA");
  }

  // Once the product is gone, the load's delete goes through and removes its link rows too. Only
  // then is the expense free to be deleted.
  Exec("DELETE FROM TEstProduto");
  carga->Save();
  EXPECT_EQ(Contar("TEstCarga"), 0);
  EXPECT_EQ(Contar("TEstCargaDespesas"), 0);
  despesa->Save();
  EXPECT_EQ(Contar("TEstDespesa"), 0);
}

TEST_F(PrecoProdutoTest, CostsAreReadAndWrittenOnTheirRow) {
  InserirProduto(1, "FARINHA", 0, ", Fabrica_Atual, Nota_MedioAnterior, Reposicao_Atual", ", 1.5, 2.25, 3");
  auto custos = zyl::NewRecord<TCustos>();
  // Load reads column pairs such as Fabrica_Atual and Nota_MedioAnterior into the matching parts,
  // and Save writes them back with four decimals.
  custos->Load(1);
  EXPECT_EQ(custos->Fabrica.Atual, 1.5);
  EXPECT_EQ(custos->Nota.MedioAnterior, 2.25);
  custos->Reposicao.Anterior = custos->Reposicao.Atual;
  custos->Reposicao.Atual = 3.5;
  custos->Save();
  EXPECT_EQ(
      Scalar("SELECT Reposicao_Anterior || '|' || Reposicao_Atual || '|' || Fabrica_Atual FROM TEstProduto").AsString(),
      "3.0000|3.5000|1.5000");

  // A missing id raises no error here.
  auto ausente = zyl::NewRecord<TCustos>();
  ausente->Fabrica.Atual = 9;
  ausente->Load(99);  // no row: the costs stay
  EXPECT_EQ(ausente->Fabrica.Atual, 9);
}

}  // namespace
}  // namespace vexa
