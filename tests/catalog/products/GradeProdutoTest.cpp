/*
 * Tests TGradeProduto, the grid of variations under a principal product, and TAtributoGrade, the
 * attributes whose values tell the variations apart. The fixture builds principal 100 with two
 * variations, each linked by one size row and one colour row in TEstProdutoGrade. The tests load
 * the principal, change Grade(*produto).Itens, call Salvar and check the products, links, prices,
 * stock movements and events that were written. Items are matched by ChaveValores, so values that
 * differ only in case or spaces count as the same variation. Salvar rolls back only the
 * transaction it opened itself.
 */
#include "catalog/products/AtributoGrade.h"
#include "catalog/products/GradeProduto.h"
#include "catalog/products/Produto.h"
#include "tests/catalog/CatalogoTeste.h"
#include "tests/catalog/stock/EstoqueProdutoTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using test::TEventosCapturados;

// Size (M 1, G 2) and colour (Azul 3, Verde 4); the shirt 100 has the variations 101 (M, Azul) and 102 (G, Azul).
class GradeProdutoTest : public test::EstoqueProdutoTeste {
protected:
  // Attribute 1 is the size and attribute 2 the colour. Value ids 1 to 4 are numbered across both
  // attributes.
  void SetUp() override {
    EstoqueProdutoTeste::SetUp();
    Exec("INSERT INTO TEstAtributoGrade (IdAtributo, IdEmpresa, Descricao) VALUES (1, 1, 'TAMANHO')");
    Exec("INSERT INTO TEstAtributoGrade (IdAtributo, IdEmpresa, Descricao) VALUES (2, 1, 'COR')");
    Valor(1, 1, "M");
    Valor(2, 1, "G");
    Valor(3, 2, "Azul");
    Valor(4, 2, "Verde");
    // The principal carries IdGradeModelo 1 and price 50. Its variations are written at 60 and
    // without a grid model.
    InserirProduto(100, "CAMISA", 0, ", IdTributacao, VarejoPreco, PrecoVenda, IdGradeModelo", ", 600, 50, 50, 1");
    Variacao(101, "CAMISA - M - Azul", 1, 3, 10);
    Variacao(102, "CAMISA - G - Azul", 2, 3, 20);
  }

  static void Valor(int id, int atributo, const std::string& descricao) {
    Exec("INSERT INTO TEstAtributoGradeValor (IdAtributoValor, IdAtributo, Descricao) VALUES (" + std::to_string(id) +
         ", " + std::to_string(atributo) + ", '" + descricao + "')");
  }
  // Each variation gets two link rows: idGrade for its size and idGrade + 1 for its colour. For
  // example, 101 gets row 10 (1:1) and row 11 (2:3).
  static void Variacao(int id, const std::string& descricao, int tamanho, int cor, int idGrade) {
    InserirProduto(id, descricao, 100, ", IdTributacao, VarejoPreco, PrecoVenda", ", 600, 60, 60");
    for (auto [atributo, valor, deslocamento] : {std::tuple{1, tamanho, 0}, std::tuple{2, cor, 1}})
      Exec(
          "INSERT INTO TEstProdutoGrade (IdProdutoGrade, IdProdutoPrincipal, IdProdutoVariacao, IdAtributo, "
          "IdAtributoValor) VALUES (" +
          std::to_string(idGrade + deslocamento) + ", 100, " + std::to_string(id) + ", " + std::to_string(atributo) +
          ", " + std::to_string(valor) + ")");
  }
  // Values are added in attribute order. A variation id of 0 marks an item that has no product
  // yet.
  static RItemGrade Item(const std::string& tamanho, int idTamanho, const std::string& cor, int idCor,
                         int32_t variacao = 0) {
    RItemGrade item;
    item.IdProdutoVariacao = variacao;
    item.AdicionarValor(1, idTamanho, tamanho);
    item.AdicionarValor(2, idCor, cor);
    return item;
  }
  // The dynamic_cast on a reference throws std::bad_cast if the grid is of another type.
  static TGradeProduto& Grade(TProduto& produto) { return dynamic_cast<TGradeProduto&>(produto.Grade()); }
  // Yields text such as "100S 101S 102N": each id followed by its Ativo flag, in id order.
  static std::string Ativos() {
    return Scalar("SELECT LIST(IdProduto || Ativo, ' ') FROM (SELECT * FROM TEstProduto ORDER BY IdProduto)")
        .AsString();
  }
  static std::string Ligacoes(int variacao) {
    return Scalar(
               "SELECT LIST(IdAtributo || ':' || IdAtributoValor, ' ') FROM (SELECT * FROM TEstProdutoGrade WHERE "
               "IdProdutoVariacao = " +
               std::to_string(variacao) + " ORDER BY IdAtributo)")
        .AsString();
  }
};

TEST_F(GradeProdutoTest, TheKeyIsTheTrimmedUpperCaseValuesSorted) {
  // Each value is trimmed and upper-cased, then the values are sorted and each is followed by "|".
  // Order, case and spaces therefore do not matter, and no values give the empty key.
  EXPECT_EQ(TGradeProduto::ChaveValores({"m", "Azul"}), "AZUL|M|");
  EXPECT_EQ(TGradeProduto::ChaveValores({" azul", "M "}), "AZUL|M|");
  EXPECT_EQ(TGradeProduto::ChaveValores({}), "");
}

TEST_F(GradeProdutoTest, TheGridLoadsOneItemPerVariationWithItsValuesInAttributeOrder) {
  // Deactivating 102 and giving it a bar code shows that the loaded item reads both from the
  // variation's own product row.
  Exec("UPDATE TEstProduto SET Ativo = 'N', CodBarras = '789' WHERE IdProduto = 102");
  auto produto = Carregar(100);
  const TGradeProduto& grade = Grade(*produto);
  ASSERT_EQ(grade.Quantidade(), 2);
  const RItemGrade& segundo = grade.Itens[1];
  EXPECT_EQ(segundo.IdProdutoVariacao, 102);
  EXPECT_EQ(segundo.IdProdutoGrade, 20);
  EXPECT_EQ(segundo.Descricoes, (std::vector<std::string>{"G", "Azul"}));
  EXPECT_EQ(segundo.Valores, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(segundo.DescricaoValor2, "Azul");
  EXPECT_EQ(segundo.CodigoBarra, "789");
  EXPECT_EQ(segundo.PrecoVenda, 60);
  EXPECT_TRUE(segundo.Inativo);
  EXPECT_FALSE(grade.Itens[0].Inativo);
}

TEST_F(GradeProdutoTest, AnUnchangedGridCreatesNoProductAndDeactivatesNothing) {
  auto produto = Carregar(100);
  Grade(*produto).Salvar(*produto);
  EXPECT_EQ(Contar("TEstProduto"), 3);
  EXPECT_EQ(Ativos(), "100S 101S 102S");
  EXPECT_EQ(Contar("TEstProdutoGrade"), 4);
  // Four link rows remain but none keeps its old id: Salvar rewrites the links under new ids with
  // the same attribute values.
  EXPECT_EQ(Contar("TEstProdutoGrade", "IdProdutoGrade IN (10, 11, 20, 21)"), 0);
  EXPECT_EQ(Ligacoes(101), "1:1 2:3");
}

TEST_F(GradeProdutoTest, TheSameValuesTwiceDeactivateTheSecondVariation) {
  auto produto = Carregar(100);
  TGradeProduto& grade = Grade(*produto);
  // Both items reduce to the key "AZUL|M|", so the second is taken as a repeat and product 102 is
  // deactivated.
  grade.Itens = {Item("M", 1, "Azul", 3, 101), Item("azul", 3, " m ", 1, 102)};
  grade.Salvar(*produto);
  EXPECT_EQ(Ativos(), "100S 101S 102N");
  EXPECT_TRUE(grade.Itens[1].Inativo);
}

TEST_F(GradeProdutoTest, AnItemWithoutPriceTakesThePrincipalsAndWritesIt) {
  auto produto = Carregar(100);
  TGradeProduto& grade = Grade(*produto);
  grade.Itens[0].PrecoVenda = 0;
  grade.Itens[1].PrecoVenda = 65;
  // A price of 0 is replaced by the principal's 50. The price written also fills PrecoPrazo and
  // VarejoPreco.
  grade.Salvar(*produto);
  EXPECT_EQ(grade.Itens[0].PrecoVenda, 50);
  EXPECT_EQ(Scalar("SELECT LIST(IdProduto || ':' || PrecoVenda || ':' || PrecoPrazo || ':' || VarejoPreco || ':' || "
                   "Descricao, ' ') FROM (SELECT * FROM TEstProduto WHERE IdProduto > 100 ORDER BY IdProduto)")
                .AsString(),
            "101:50.0000:50.0000:50.0000:CAMISA - M - Azul 102:65.0000:65.0000:65.0000:CAMISA - G - Azul");
}

TEST_F(GradeProdutoTest, AVariationMissingFromTheGridIsDeactivated) {
  auto produto = Carregar(100);
  TGradeProduto& grade = Grade(*produto);
  grade.Itens.pop_back();
  // Dropping 102 from Itens deactivates its product instead of deleting it.
  grade.Salvar(*produto);
  EXPECT_EQ(Ativos(), "100S 101S 102N");
}

TEST_F(GradeProdutoTest, ANewItemBecomesAVariationProductOfThePrincipal) {
  TEventosCapturados<TProdutoAtualizado> eventos;
  auto produto = Carregar(100);
  TGradeProduto& grade = Grade(*produto);
  grade.Itens.push_back(Item("G", 2, "Verde", 4));
  grade.Salvar(*produto);

  // The new product's id comes back in the item's IdProdutoVariacao.
  const int32_t nova = grade.Itens[2].IdProdutoVariacao;
  EXPECT_GT(nova, 102);
  EXPECT_EQ(Contar("TEstProduto"), 4);
  // The new description joins the principal's with the item's values. The product takes the
  // principal's retail price, has no grid model and is active.
  EXPECT_EQ(
      Scalar(
          "SELECT IdProdutoPrincipal || '|' || Descricao || '|' || VarejoPreco || '|' || COALESCE(IdGradeModelo, 0) || "
          "'|' || Ativo FROM TEstProduto WHERE IdProduto = " +
          std::to_string(nova))
          .AsString(),
      "100|CAMISA - G - Verde|50.0000|0|S");
  EXPECT_EQ(Ligacoes(nova), "1:2 2:4");
  // Only the new variation publishes TProdutoAtualizado.
  ASSERT_EQ(eventos.Eventos.size(), 1u);
  EXPECT_EQ(eventos.Eventos[0].IdProduto, nova);

  auto variacao = Carregar(nova);
  EXPECT_TRUE(variacao->EhVariacaoCarregada());
  EXPECT_EQ(variacao->GetIdProdutoPrincipal(), 100);
}

TEST_F(GradeProdutoTest, ThePrincipalsSaveSavesItsGrid) {
  auto produto = Carregar(100);
  // Save on the principal runs the grid's save, so dropping 102 deactivates it.
  Grade(*produto).Removidos.push_back(102);
  Grade(*produto).Itens.pop_back();
  produto->Save();
  EXPECT_EQ(Ativos(), "100S 101S 102N");
}

TEST_F(GradeProdutoTest, StockEnteredForAVariationMovesFromThePrincipal) {
  Saldo(100, 100, 1, 20);
  Saldo(100, 101, 1, 4);
  auto produto = Carregar(100);
  TGradeProduto& grade = Grade(*produto);
  // A balance of 10 is wanted against the variation's 4. Salvar therefore records an inventory
  // that moves 6 into 101 and takes 6 from 100, leaving balances of 10 and 14 (20 - 6).
  TGradeProduto::DefinirDistribuicao(grade.Itens[0], 1, 10);
  EXPECT_EQ(grade.Itens[0].QtdeDistribuir, 10);
  EXPECT_EQ(TGradeProduto::QtdeDistribuicao(grade.Itens[0], 1), 10);
  EXPECT_EQ(TGradeProduto::QtdeDistribuicao(grade.Itens[0], 2), 0);
  grade.Salvar(*produto);

  EXPECT_EQ(Scalar("SELECT Obs FROM TEstInventario").AsString(), "DISTRIBUICAO_GRADE");
  EXPECT_EQ(Scalar("SELECT LIST(IdProduto || ':' || Qtde, ' ') FROM (SELECT * FROM TEstProdutoMovimento ORDER BY "
                   "IdMovimento)")
                .AsString(),
            "101:6.0000 100:-6.0000");
  EXPECT_EQ(SaldoProduto(101), 10);
  EXPECT_EQ(SaldoProduto(100), 14);
}

TEST_F(GradeProdutoTest, NothingToDistributeWritesNoInventory) {
  auto produto = Carregar(100);
  TGradeProduto& grade = Grade(*produto);
  // A quantity as small as 0.0005 counts as nothing to distribute.
  grade.Itens[0].QtdeDistribuir = 0.0005;
  grade.Salvar(*produto);
  EXPECT_EQ(Contar("TEstInventario"), 0);
}

// The second variation's bar code is longer than its column: the save fails after the first was written.
TEST_F(GradeProdutoTest, AFailureUndoesTheGridsOwnTransaction) {
  // The new common description renames 101 first, and then the 30-character bar code of 102 fails
  // the write.
  auto produto = Carregar(100);
  produto->DescComum = "CAMISETA";
  TGradeProduto& grade = Grade(*produto);
  grade.Itens[1].CodigoBarra = std::string(30, '7');
  EXPECT_THROW(grade.Salvar(*produto), std::exception);
  EXPECT_FALSE(Main().InTransaction());
  // The grid's own transaction is rolled back, so 101 keeps its old description.
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstProduto WHERE IdProduto = 101").AsString(), "CAMISA - M - Azul");
}

TEST_F(GradeProdutoTest, AFailureLeavesTheCallersTransactionToTheCaller) {
  auto produto = Carregar(100);
  produto->DescComum = "CAMISETA";
  TGradeProduto& grade = Grade(*produto);
  grade.Itens[1].CodigoBarra = std::string(30, '7');
  zyl::StartTransaction();
  EXPECT_THROW(grade.Salvar(*produto), std::exception);
  ASSERT_TRUE(Main().InTransaction());
  // Inside a transaction begun by the caller, Salvar leaves that transaction open, and the rename
  // of 101 stays visible until the caller rolls back.
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstProduto WHERE IdProduto = 101").AsString(), "CAMISETA - M - Azul");
  zyl::Rollback();
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstProduto WHERE IdProduto = 101").AsString(), "CAMISA - M - Azul");
}

// ---- attributes ------------------------------------------------------------------------------------------

TEST_F(GradeProdutoTest, AnAttributeInUseKeepsItsNameButMayChangeItsCase) {
  auto atributo = zyl::NewRecord<TAtributoGrade>();
  atributo->Load(1);
  ASSERT_EQ(atributo->Valores().Count(), 2);
  atributo->Descricao = "TAM";
  // The refusal lists each variation linked to the attribute, 102 before 101, and the stored name
  // is unchanged.
  EXPECT_EQ(MensagemDe([&] { atributo->Save(); }),
            "Não é permitido renomear este atributo porque ele já está vinculado a produtos de grade.\r\n\r\n"
            "102 - CAMISA - G - Azul\r\n101 - CAMISA - M - Azul");
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstAtributoGrade WHERE IdAtributo = 1").AsString(), "TAMANHO");

  // A name that differs only in case and a leading space is accepted and stored as given,
  // untrimmed.
  atributo->Descricao = " Tamanho";
  atributo->Save();
  EXPECT_EQ(Scalar("SELECT Descricao FROM TEstAtributoGrade WHERE IdAtributo = 1").AsString(), " Tamanho");
}

TEST_F(GradeProdutoTest, ANewAttributeAndItsValuesTakeTheNextIds) {
  auto atributo = zyl::NewRecord<TAtributoGrade>();
  atributo->Descricao = "TECIDO";
  atributo->Valores().Adicionar("Algodão");
  atributo->Valores().Adicionar("Linho d'água");
  atributo->Save();
  // New ids follow the largest in use: attribute 3 after 2, and values 5 and 6 after 4. The
  // apostrophe is stored as typed, and the attribute gets company 1 and Ativo S.
  EXPECT_EQ(atributo->IdAtributo, 3);
  EXPECT_EQ(Scalar("SELECT LIST(IdAtributoValor || ':' || IdAtributo || ':' || Descricao, ' ') FROM (SELECT * FROM "
                   "TEstAtributoGradeValor WHERE IdAtributoValor > 4 ORDER BY IdAtributoValor)")
                .AsString(),
            "5:3:Algodão 6:3:Linho d'água");
  // Unused, it may be renamed.
  atributo->Descricao = "MALHA";
  atributo->Save();
  EXPECT_EQ(Scalar("SELECT Descricao || IdEmpresa || Ativo FROM TEstAtributoGrade WHERE IdAtributo = 3").AsString(),
            "MALHA1S");
}

}  // namespace
}  // namespace vexa
