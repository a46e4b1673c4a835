/*
 * Tests the flavour record, a product's flavour collection and the nutrition-facts record against
 * the database. The fixture empties the three tables before each test, and its helpers write
 * flavour and link rows directly, so each test sets up the state it reads back. The tests cover
 * ordering, duplicates, links to missing rows, a save of an empty list, insert, update and delete,
 * and how nutrition values are loaded, rounded and parsed.
 */
#include "catalog/products/InfoNutricionais.h"
#include "catalog/products/Sabor.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class SaborTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TEstSabor", "TEstProdutoSabor", "TEstProdutoInfoNutri"});
  }

  static void InserirSabor(int id, const std::string& descricao) {
    Exec("INSERT INTO TEstSabor (IdSabor, Descricao) VALUES (" + std::to_string(id) + ", '" + descricao + "')");
  }
  static void LigarSabor(int produto, int sabor) {
    Exec("INSERT INTO TEstProdutoSabor (IdProduto, IdSabor) VALUES (" + std::to_string(produto) + ", " +
         std::to_string(sabor) + ")");
  }
  // Keeps the collection's own order, so the test can compare it as sorted.
  static std::vector<std::string> Descricoes(const TSaboresDoProduto& sabores) {
    std::vector<std::string> descricoes;
    for (const TSabor& sabor : sabores) descricoes.push_back(sabor.Descricao);
    return descricoes;
  }
};

// ---- flavours ---------------------------------------------------------------------------------------------

TEST_F(SaborTest, FlavoursComeBackInDescriptionOrderAndAMissingOneHasNoDescription) {
  InserirSabor(1, "UVA");
  InserirSabor(2, "LARANJA");
  InserirSabor(3, "ABACAXI");
  auto sabores = zyl::NewCollection<TSaboresDoProduto>();
  sabores->IdProduto = 10;
  // Four flavours are added, but id 1 appears twice, so only three link rows are expected, each
  // carrying the session user.
  for (int id : {1, 2, 3, 1}) {  // the same flavour twice is written once
    auto sabor = zyl::NewRecord<TSabor>();
    sabor->Load(id);
    sabores->Add(std::move(sabor));
  }
  sabores->Salvar();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstProdutoSabor WHERE IdProduto = 10 AND Usuario = 'Caixa Sete'").AsInteger(),
            3);

  // The link points at flavour 9, which has no TEstSabor row, so only the link exists.
  LigarSabor(10, 9);  // a flavour whose row is gone
  auto lidos = zyl::NewCollection<TSaboresDoProduto>();
  lidos->Carregar(10);
  EXPECT_EQ(lidos->IdProduto, 10);
  // The missing flavour loads with an empty description, which sorts before the others, so it
  // comes first and is item 0 with IdSabor 9.
  EXPECT_EQ(Descricoes(*lidos), (std::vector<std::string>{"", "ABACAXI", "LARANJA", "UVA"}));
  EXPECT_EQ(lidos->GetItem(0).IdSabor, 9);
}

TEST_F(SaborTest, AnEmptyListDeletesEveryRowOfTheProductOnly) {
  LigarSabor(10, 1);
  LigarSabor(10, 2);
  LigarSabor(11, 1);
  auto sabores = zyl::NewCollection<TSaboresDoProduto>();
  sabores->Carregar(10);
  sabores->Clear();
  // Saving an empty collection removes product 10's links only; product 11's link is untouched, so
  // LIST returns just "11".
  sabores->Salvar();
  EXPECT_EQ(Scalar("SELECT LIST(IdProduto) FROM TEstProdutoSabor").AsString(), "11");
}

TEST_F(SaborTest, FlavourIsSavedUpdatedAndDeleted) {
  InserirSabor(4, "MORANGO");
  auto sabor = zyl::NewRecord<TSabor>();
  sabor->Descricao = "MANGA";
  sabor->Save();
  // With row 4 already stored, the new id is 5, the next one above the highest.
  EXPECT_EQ(sabor->IdSabor, 5);
  EXPECT_EQ(Scalar("SELECT Descricao || '|' || Usuario FROM TEstSabor WHERE IdSabor = 5").AsString(),
            "MANGA|Caixa Sete");
  sabor->Descricao = "MANGA ROSA";
  sabor->Save();
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstSabor WHERE IdSabor = 5").AsString(), "MANGA ROSA");

  // A missing row leaves the description as it was.
  auto outro = zyl::NewRecord<TSabor>();
  outro->Descricao = "ANTES";
  // Loading a missing id sets IdSabor but leaves the other fields as they were, whereas loading id
  // 0 clears the description.
  outro->Load(9);
  EXPECT_EQ(outro->IdSabor, 9);
  EXPECT_EQ(outro->Descricao, "ANTES");
  outro->Load(0);
  EXPECT_EQ(outro->Descricao, "");

  sabor->State = zyl::TActiveRecord::StateDeleted;
  sabor->Save();
  // Only the MORANGO row inserted at the start is left.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstSabor").AsInteger(), 1);
}

// ---- nutrition facts --------------------------------------------------------------------------------------

TEST_F(SaborTest, NutritionFactsSavedTwiceLeaveOneRow) {
  auto info = zyl::NewRecord<TInfoNutricionais>();
  // Product 7 has no row yet; the first Save inserts it and the second updates it, so one row
  // results.
  info->Load(7);
  info->QtdPorcao = zyl::Currency::FromInt(200);
  info->UnidadePorcao = 2;
  info->Sodio = zyl::Currency::FromDouble(0.125);
  info->Save();
  info->Proteinas = zyl::Currency::FromDouble(3.5);
  info->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstProdutoInfoNutri").AsInteger(), 1);

  auto lida = zyl::NewRecord<TInfoNutricionais>();
  lida->Load(7);
  EXPECT_EQ(lida->IdProduto, 7);
  EXPECT_EQ(lida->QtdPorcao, zyl::Currency::FromInt(200));
  EXPECT_EQ(lida->UnidadePorcao, 2);
  EXPECT_EQ(lida->Sodio, zyl::Currency::FromDouble(0.125));
  EXPECT_EQ(lida->Proteinas, zyl::Currency::FromDouble(3.5));
  // The unit is read back from the column as the text "2".
  EXPECT_EQ(Scalar("SELECT UnidadePorcao FROM TEstProdutoInfoNutri").AsString(), "2");
}

TEST_F(SaborTest, NutritionFactsWithoutARowLoadZerosAndAUnitThatIsNoNumberReadsZero) {
  // The unit 'g' is no number and so loads as 0, and 1.23456 is kept to four decimals as 1.2346.
  Exec("INSERT INTO TEstProdutoInfoNutri (IdProduto, QTDPorcao, UnidadePorcao, Fibras) VALUES (7, 1.23456, 'g', 2)");
  // The spaces around the 3 are allowed, so the unit loads as 3.
  Exec("INSERT INTO TEstProdutoInfoNutri (IdProduto, UnidadePorcao) VALUES (8, ' 3 ')");
  auto info = zyl::NewRecord<TInfoNutricionais>();
  info->Load(7);
  EXPECT_EQ(info->UnidadePorcao, 0);
  EXPECT_EQ(info->QtdPorcao, zyl::Currency::FromDouble(1.2346));  // four decimals
  EXPECT_EQ(info->Fibras, zyl::Currency::FromInt(2));
  info->Load(8);
  EXPECT_EQ(info->UnidadePorcao, 3);
  // Row 8 has no Fibras, so it loads as a zero Currency rather than the 2 kept from product 7.
  EXPECT_EQ(info->Fibras, zyl::Currency());

  info->Load(9);  // no row: nothing of product 8 stays behind
  EXPECT_EQ(info->IdProduto, 9);
  EXPECT_EQ(info->UnidadePorcao, 0);
  // With no row, every value is reset for product 9, yet the state still reads as persisted.
  EXPECT_EQ(info->State, zyl::TActiveRecord::StatePersisted);
}

}  // namespace
}  // namespace vexa
