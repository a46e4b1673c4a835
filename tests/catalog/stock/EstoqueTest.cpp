/*
 * Tests how stock balances are read per warehouse, by the stock collection and by a single stock
 * record, how the negative-balance check depends on the company's parameters, and how only storage
 * locations are written. Each test writes balance rows with the fixture's Saldo helper, loads them
 * and compares them in sale units: a base-unit balance is divided by the factor or packaging
 * quantity, so 24 with 12 reads as 2. The parameterised suite runs the negative check once for
 * each combination of parameters, warehouse and factor.
 */
#include "catalog/products/Produto.h"
#include "catalog/stock/Estoque.h"
#include "tests/catalog/products/ProdutoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using zyl::TParametroEnum;

class EstoqueTest : public test::ProdutoTeste {};

// Warehouse 5 is left out of the list, and warehouse 99 is listed with 0 even though a 48 was
// written under another id. Warehouse 1's 24 reads as 2, which matches dividing by the 12 passed
// to Carregar.
TEST_F(EstoqueTest, EveryActiveWarehouseIsListedInSaleUnits) {
  Saldo(10, 11, 1, 24);
  Saldo(10, 11, 5, 7);    // an inactive warehouse
  Saldo(10, 12, 99, 48);  // another row of the product
  auto estoques = zyl::NewCollection<TEstoques>();
  estoques->Carregar(10, 11, 12);
  ASSERT_EQ(estoques->Count(), 2);
  EXPECT_EQ(estoques->GetItem(0).IdAlmox, 1);
  EXPECT_EQ(estoques->GetItem(0).DescricaoAlmox, "LOJA");
  EXPECT_EQ(estoques->GetItem(0).EstDisponivel, 2);
  EXPECT_EQ(estoques->GetItem(1).IdAlmox, 99);
  EXPECT_EQ(estoques->GetItem(1).EstDisponivel, 0);
}

// A factor of zero gives 0 instead of dividing by zero. Once the factor is set to 4, the same
// object reports 24 / 4 = 6 without a new load, so the base-unit balance was kept and is converted
// when it is read.
TEST_F(EstoqueTest, AFactorOfZeroReadsNothing) {
  Saldo(10, 10, 1, 24);
  auto estoque = zyl::NewRecord<TEstoque>();
  estoque->IdProdutoPrincipal = 10;
  estoque->IdProduto = 0;  // reads the principal's row
  estoque->Fator = 0;
  estoque->CarregarSaldos();
  EXPECT_EQ(estoque->EstDisponivel, 0);
  estoque->Fator = 4;
  EXPECT_FALSE(estoque->DisponivelNegativo());
  EXPECT_EQ(estoque->EstDisponivel, 6);
  EXPECT_EQ(estoque->SaldoTotal(), 6);
}

// With 12 per package, the 36 base units in warehouse 99 read as 36 / 12 = 3.
TEST_F(EstoqueTest, TheBalanceInWarehouse99IsReadInTheProductsSaleUnit) {
  InserirProduto(1, "OVOS");
  Exec("UPDATE TEstProduto SET QtdeEmbalagem = 12");
  Saldo(1, 1, 99, 36);
  auto produto = Carregar(1);
  EXPECT_EQ(produto->GetEstoque().SaldoAlmox99(), 3);
}

// One case of the negative check: the two company parameters, the warehouse and base-unit balance
// written, the factor passed, and the expected result together with the balance returned through
// the out argument.
struct NegativoCaso {
  const char* Nome;
  bool Permitido;  // GerEstoqueNegativo
  bool Contabil;   // GerControlaEstContabil
  int Almox;
  double Disponivel;  // base units
  double Fator;
  bool Negativo;
  double Saldo;
};

class EstoqueNegativoTest : public test::ProdutoTeste, public ::testing::WithParamInterface<NegativoCaso> {};

TEST_P(EstoqueNegativoTest, ReportsANegativeBalanceWhereItIsControlled) {
  const NegativoCaso& c = GetParam();
  Parametro(TParametroEnum::GerEstoqueNegativo, c.Permitido);
  Parametro(TParametroEnum::GerControlaEstContabil, c.Contabil);
  Saldo(1, 1, c.Almox, c.Disponivel);
  double saldo = 0;
  EXPECT_EQ(VerificarEstoqueNegativo(1, 1, c.Almox, saldo, c.Fator), c.Negativo);
  EXPECT_EQ(saldo, c.Saldo);
}

// EmCaixas reports −24 with a factor of 12 as −2. Warehouse 99 is checked only when accounting
// control is on. In every case where no negative is reported, the out balance stays 0.
INSTANTIATE_TEST_SUITE_P(
    Casos, EstoqueNegativoTest,
    ::testing::Values(NegativoCaso{"Permitido", true, true, 1, -3, 1, false, 0},
                      NegativoCaso{"Negativo", false, false, 1, -3, 1, true, -3},
                      NegativoCaso{"Positivo", false, false, 1, 2, 1, false, 0},
                      NegativoCaso{"EmCaixas", false, false, 1, -24, 12, true, -2},
                      // A movement without packaging quantity is tested in base units, not skipped.
                      NegativoCaso{"SemFator", false, false, 1, -3, 0, true, -3},
                      NegativoCaso{"ContabilSemControle", false, false, 99, -3, 1, false, 0},
                      NegativoCaso{"ContabilControlado", false, true, 99, -3, 1, true, -3}),
    [](const ::testing::TestParamInfo<NegativoCaso>& info) { return std::string(info.param.Nome); });

// Two rows are listed but only warehouse 1 exists in the table, so the first save changes only its
// location and ignores the 50.
TEST_F(EstoqueTest, OnlyTheStorageLocationIsWritten) {
  Saldo(10, 11, 1, 24);
  auto estoques = zyl::NewCollection<TEstoques>();
  estoques->Carregar(10, 11, 12);
  estoques->GetItem(0).Endereco = "A-01";
  estoques->GetItem(0).EstDisponivel = 50;  // balances are never written to an existing row
  estoques->GetItem(1).EstDisponivel = 2;   // a row created for a location gets it in base units
  estoques->SalvarTodos();
  EXPECT_EQ(Contar("TEstProdutoEstoque"), 1);  // no location, no row
  estoques->GetItem(1).Endereco = "Z-99";
  estoques->SalvarTodos();
  // Warehouse 1 keeps its stored 24 despite the 50. The row created for 99 holds 2 × 12 = 24 base
  // units.
  EXPECT_EQ(Scalar("SELECT LIST(IdAlmox || ':' || Endereco || ':' || EstDisponivel, ' ') FROM "
                   "(SELECT * FROM TEstProdutoEstoque ORDER BY IdAlmox)")
                .AsString(),
            "1:A-01:24.0000 99:Z-99:24.0000");
}

// The product's save writes locations only while EstLocalProduto is on, so the same unsaved B-02
// appears only after the parameter is set.
TEST_F(EstoqueTest, TheProductSavesItsLocationsWhenTheCompanyKeepsThem) {
  InserirProduto(1, "PARAFUSO");
  auto produto = Carregar(1);
  produto->Estoques().GetItem(0).Endereco = "B-02";
  produto->Save();
  EXPECT_EQ(Contar("TEstProdutoEstoque"), 0);

  Parametro(TParametroEnum::EstLocalProduto, true);
  produto->Save();
  EXPECT_EQ(Scalar("SELECT Endereco FROM TEstProdutoEstoque WHERE IdProduto = 1 AND IdAlmox = 1").AsString(), "B-02");
}

}  // namespace
}  // namespace vexa
