/*
 * Checks `TNumerosSerieProduto`, the serial numbers of a product. A list is loaded from one
 * product's rows, edited with `Add` and `Delete`, and written with `Salvar`. `Numeros` reads a
 * product's numbers back in sorted order. A second test checks that a new product's numbers are
 * written under the id its `Save` assigns.
 */
#include "catalog/stock/NumerosSerieProduto.h"
#include "tests/catalog/stock/EstoqueProdutoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

class NumerosSerieProdutoTest : public test::EstoqueProdutoTeste {
protected:
  // Sorts before `LIST`, so the comparison does not depend on row order.
  static std::string Numeros(int idProduto) {
    return Scalar("SELECT LIST(NumeroSerie, ',') FROM (SELECT NumeroSerie FROM TEstProdutoNumSerie WHERE IdProduto = " +
                  std::to_string(idProduto) + " ORDER BY NumeroSerie)")
        .AsString();
  }
};

// Only the 'A1' of product 1 is loaded, though product 2 has the same number. Saving twice adds no
// duplicate, and the quote in "B'2" is stored as written. Deleting index 0 removes product 1's
// 'A1' and leaves product 2's untouched.
TEST_F(NumerosSerieProdutoTest, SavedTwiceEachNumberIsOneRowAndARemovedOneLosesItsRow) {
  InserirProduto(1, "FURADEIRA");
  Exec("INSERT INTO TEstProdutoNumSerie (IdProduto, NumeroSerie) VALUES (1, 'A1')");
  Exec("INSERT INTO TEstProdutoNumSerie (IdProduto, NumeroSerie) VALUES (2, 'A1')");
  auto produto = Carregar(1);
  TNumerosSerieProduto numeros(*produto);
  ASSERT_EQ(numeros.Quantidade(), 1);
  numeros.Add("B'2");
  numeros.Add("C3");
  numeros.Salvar();
  numeros.Salvar();
  EXPECT_EQ(Numeros(1), "A1,B'2,C3");

  numeros.Delete(0);
  numeros.Salvar();
  EXPECT_EQ(Numeros(1), "B'2,C3");
  EXPECT_EQ(Numeros(2), "A1");
}

// The numbers are added before the product has an id; after `Save` they are found under the id it
// was given.
TEST_F(NumerosSerieProdutoTest, ANewProductsNumbersAreWrittenUnderItsNewIdByItsSave) {
  auto produto = NovoProduto("SERRA");
  produto->ControlaNumSerie = true;
  produto->Estoque().EstDisponivel = 2;
  auto& numeros = dynamic_cast<TNumerosSerieProduto&>(produto->NumerosSerie());
  numeros.Add("S1");
  numeros.Add("S2");
  produto->Save();
  EXPECT_EQ(Numeros(produto->IdProduto), "S1,S2");
}

}  // namespace
}  // namespace vexa
