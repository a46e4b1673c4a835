/*
 * Tests TClasseProduto persistence and the commission grids per class and per product. The tests
 * cover ids, a NULL parent, rounding, complements written back only after being read, and the grid
 * saved together with its class. SetUp clears the tables and registers salespeople differently in
 * two companies. The grid tests use that to show every load, save and lookup limited to the
 * session's company.
 */
#include "catalog/products/ClasseProduto.h"
#include "catalog/sales/GradeDeComissao.h"
#include "foundation/data/ClientDataSet.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class ClasseProdutoTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    // Salespeople are registered differently per company, so grids can be seen to filter by both
    // company and registration.
    Limpar(
        {"TEstClasse", "TEstClasseGradeComissao", "TEstProdutoGradeComissao", "TVdaComissionado", "TMrdComplemento"});
    // Salesperson 1 in both companies, 2 only in company 1, 3 only in company 2.
    for (const char* linha : {"1, 1, 'ANA'", "1, 2, 'BIA'", "2, 1, 'ANA DOIS'", "2, 3, 'CAIO'"})
      Exec(std::string("INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome) VALUES (") + linha + ")");
  }

  // std::to_string writes doubles with six decimals, which SQL accepts as numeric literals.
  static void InserirLinhaDaClasse(int empresa, int classe, int comissionado, double vista, double prazo) {
    Exec("INSERT INTO TEstClasseGradeComissao (Empresa, IdClasse, IdComissionado, AVista, APrazo) VALUES (" +
         std::to_string(empresa) + ", " + std::to_string(classe) + ", " + std::to_string(comissionado) + ", " +
         std::to_string(vista) + ", " + std::to_string(prazo) + ")");
  }

  // Builds an unsaved grid row. Nome is left for loads to fill.
  static std::unique_ptr<TComissaoDaGrade> Linha(int comissionado, double vista, double prazo) {
    auto linha = zyl::NewRecord<TComissaoDaGrade>();
    linha->IdComissionado = comissionado;
    linha->ComissaoVista = vista;
    linha->ComissaoPrazo = prazo;
    return linha;
  }

  // Ids in the grid's order, so tests compare both membership and order.
  static std::vector<int> Comissionados(const TGradeDeComissao& grade) {
    std::vector<int> ids;
    for (const TComissaoDaGrade& linha : grade) ids.push_back(linha.IdComissionado);
    return ids;
  }
};

// ---- classes ----------------------------------------------------------------------------------------------

TEST_F(ClasseProdutoTest, NewClassWithoutParentSavesNullParentAndItsColumns) {
  // With class 4 already stored, the new class is expected to receive id 5.
  Exec("INSERT INTO TEstClasse (IdClasse, Descricao) VALUES (4, 'BEBIDAS')");
  auto classe = zyl::NewRecord<TClasseProduto>();
  classe->Descricao = "PIZZAS";
  classe->Desconto = true;
  classe->DescontoPercentual = zyl::Currency::FromDouble(12.5);
  classe->MargemLucro = 35.12345;
  classe->Imagem = 7;
  // A first save writes IdClassePai and IdsComplementos as NULL, Mobile 'S', Ajuste 'N', and the
  // session's user name in Usuario.
  classe->Save();
  EXPECT_EQ(classe->IdClasse, 5);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstClasse WHERE IdClasse = 5 AND IdClassePai IS NULL "
                   "AND IdsComplementos IS NULL AND Mobile = 'S' AND Desconto = 'S' AND Ajuste = 'N' "
                   "AND DescontoPercentual = 12.5 AND Imagem = 7 AND Usuario = 'Caixa Sete'")
                .AsInteger(),
            1);

  // The second save updates the same row.
  classe->IdClassePai = 4;
  classe->Save();
  EXPECT_EQ(Scalar("SELECT IdClassePai FROM TEstClasse WHERE IdClasse = 5").AsInteger(), 4);

  auto lida = zyl::NewRecord<TClasseProduto>();
  lida->Load(5);
  EXPECT_EQ(lida->Descricao, "PIZZAS");
  EXPECT_TRUE(lida->Desconto);
  EXPECT_TRUE(lida->Mobile);
  EXPECT_DOUBLE_EQ(lida->MargemLucro, 35.1235);  // four decimals
  EXPECT_EQ(lida->IdClassePai, 4);
  // ToString pads the id to three digits: 5 gives "005-PIZZAS".
  EXPECT_EQ(lida->ToString(), "005-PIZZAS");

  // Loading the id already held skips the read, so the direct UPDATE is not seen.
  Exec("UPDATE TEstClasse SET Descricao = 'MUDOU' WHERE IdClasse = 5");
  lida->Load(5);
  EXPECT_EQ(lida->Descricao, "PIZZAS");  // the id held is not read again
  // Load(0) resets to an empty record, with Imagem -1.
  lida->Load(0);
  EXPECT_EQ(lida->IdClasse, 0);
  EXPECT_EQ(lida->Imagem, -1);
  // A missing id raises ERecordNotFound, with the id in the message.
  try {
    lida->Load(6);
    FAIL() << "loaded";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Classe não encontrada! (ID: 6)");
  }
}

TEST_F(ClasseProdutoTest, ComplementsAreWrittenOnlyWhenRead) {
  Exec("INSERT INTO TMrdComplemento (IdComplemento, descricao) VALUES (1, 'GELO')");
  Exec("INSERT INTO TMrdComplemento (IdComplemento, descricao) VALUES (2, 'LIMAO')");
  // The stored text names a complement that is gone: untouched while the list is never read.
  Exec("INSERT INTO TEstClasse (IdClasse, Descricao, IdsComplementos) VALUES (1, 'SUCOS', '2,1,9')");
  auto classe = zyl::NewRecord<TClasseProduto>();
  // Load and Save without touching Complementos leave the stored text as it was, including the
  // missing 9.
  classe->Load(1);
  classe->Descricao = "SUCOS NATURAIS";
  classe->Save();
  EXPECT_EQ(Scalar("SELECT IdsComplementos FROM TEstClasse").AsString(), "2,1,9");

  // Reading the list resolves only existing complements: 2 of the 3 ids.
  EXPECT_EQ(classe->Complementos().Count(), 2);
  // After the list has been read, Save rewrites the text from it in the order read, each id
  // followed by ", ".
  classe->Save();
  EXPECT_EQ(Scalar("SELECT IdsComplementos FROM TEstClasse").AsString(), "2, 1, ");

  // A copy takes the complements read, not the stored text.
  auto copia = zyl::NewRecord<TClasseProduto>();
  // Assign copies the complement list but not the IdsComplementos text, which keeps "7, ".
  copia->IdsComplementos = "7, ";
  copia->Assign(*classe);
  EXPECT_EQ(copia->IdsComplementos, "7, ");
  EXPECT_EQ(copia->Complementos().IdsTexto(), "2, 1, ");
}

TEST_F(ClasseProdutoTest, ClassGridIsSavedWithTheClass) {
  InserirLinhaDaClasse(1, 3, 1, 1, 2);
  InserirLinhaDaClasse(2, 3, 1, 9, 9);  // another company's grid of the same class
  Exec("INSERT INTO TEstClasse (IdClasse, Descricao) VALUES (3, 'DOCES')");
  auto classe = zyl::NewRecord<TClasseProduto>();
  classe->Load(3);
  // Only company 1's row is loaded for the class.
  ASSERT_EQ(classe->GradeComissao().Count(), 1);
  classe->GradeComissao().Add(Linha(2, 4.5, 5.5));
  classe->Save();
  // Both rows are written in company 1, sorted here by salesperson, with six decimals shown in
  // Firebird's double-to-text form.
  EXPECT_EQ(Scalar("SELECT LIST(IdComissionado || ':' || AVista || ':' || APrazo, ' ') FROM "
                   "(SELECT * FROM TEstClasseGradeComissao WHERE Empresa = 1 AND IdClasse = 3 ORDER BY 3)")
                .AsString(),
            "1:1.000000000000000:2.000000000000000 2:4.500000000000000:5.500000000000000");
  EXPECT_EQ(Scalar("SELECT AVista FROM TEstClasseGradeComissao WHERE Empresa = 2").AsInteger(), 9);

  // A new class's grid is saved under the new id.
  auto nova = zyl::NewRecord<TClasseProduto>();
  nova->Descricao = "NOVA";
  nova->GradeComissao().Add(Linha(1, 3, 3));
  nova->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstClasseGradeComissao WHERE IdClasse = 4").AsInteger(), 1);
}

// ---- grids ------------------------------------------------------------------------------------------------

TEST_F(ClasseProdutoTest, ClassGridListsOnlyRowsAndSalespeopleOfTheCurrentCompany) {
  InserirLinhaDaClasse(1, 3, 2, 1.5, 2.5);
  InserirLinhaDaClasse(1, 3, 1, 1, 2);
  InserirLinhaDaClasse(1, 3, 3, 7, 7);  // salesperson 3 is not registered in company 1
  InserirLinhaDaClasse(2, 3, 1, 8, 8);  // company 2's row of a salesperson both companies have
  // CarregarPorClasse keeps only rows of the current company whose salesperson is registered
  // there, ordered by salesperson, and drops salesperson 3.
  auto grade = zyl::NewCollection<TGradeDeComissaoPorClasse>();
  grade->CarregarPorClasse(3);
  EXPECT_EQ(Comissionados(*grade), (std::vector<int>{1, 2}));
  EXPECT_EQ(grade->IdProprietario, 3);
  // Nome comes from the current company's salesperson registration.
  EXPECT_EQ(grade->GetItem(0).Nome, "ANA");
  EXPECT_DOUBLE_EQ(grade->GetItem(1).ComissaoVista, 1.5);
  EXPECT_DOUBLE_EQ(grade->GetItem(1).ComissaoPrazo, 2.5);

  // After the company switch, the same class shows company 2's row and names.
  sessao_->Empresa = 2;
  grade->CarregarPorClasse(3);
  ASSERT_EQ(Comissionados(*grade), (std::vector<int>{1}));
  EXPECT_EQ(grade->GetItem(0).Nome, "ANA DOIS");
  EXPECT_DOUBLE_EQ(grade->GetItem(0).ComissaoVista, 8);
}

TEST_F(ClasseProdutoTest, SavingAnEmptyGridDeletesTheOwnersRowsInThisCompanyOnly) {
  InserirLinhaDaClasse(1, 3, 1, 1, 1);
  InserirLinhaDaClasse(1, 4, 1, 1, 1);
  InserirLinhaDaClasse(2, 3, 1, 1, 1);
  auto grade = zyl::NewCollection<TGradeDeComissaoPorClasse>();
  grade->IdProprietario = 3;
  // An empty grid deletes only company 1's rows of owner 3, so "1/4,2/3" remain.
  grade->SalvarPorClasse();
  EXPECT_EQ(Scalar("SELECT LIST(Empresa || '/' || IdClasse) FROM TEstClasseGradeComissao").AsString(), "1/4,2/3");

  Exec("INSERT INTO TEstProdutoGradeComissao (Empresa, IdProdutoPrincipal, IdComissionado) VALUES (1, 8, 1)");
  Exec("INSERT INTO TEstProdutoGradeComissao (Empresa, IdProdutoPrincipal, IdComissionado) VALUES (2, 8, 1)");
  auto produto = zyl::NewCollection<TGradeDeComissaoPorProduto>();
  produto->IdProprietario = 8;
  produto->Add(Linha(2, 1.25, 0));
  // The product grid replaces company 1's rows with salesperson 2 and stamps the user. Company 2's
  // row keeps its NULL user.
  produto->SalvarPorProduto();
  EXPECT_EQ(Scalar("SELECT LIST(Empresa || '/' || IdComissionado || '/' || COALESCE(Usuario, '')) FROM "
                   "(SELECT * FROM TEstProdutoGradeComissao ORDER BY Empresa)")
                .AsString(),
            "1/2/Caixa Sete,2/1/");
}

TEST_F(ClasseProdutoTest, ASalespersonWithoutARowGivesNoneAndLeavesTheGridAsItWas) {
  InserirLinhaDaClasse(1, 3, 1, 1.5, 2);
  InserirLinhaDaClasse(2, 3, 2, 9, 9);
  Exec(
      "INSERT INTO TEstProdutoGradeComissao (Empresa, IdProdutoPrincipal, IdComissionado, AVista, APrazo) "
      "VALUES (1, 8, 2, 3, 4)");
  auto grade = zyl::NewCollection<TGradeDeComissaoPorClasse>();
  grade->CarregarPorClasse(3);
  // ComissaoDoComissionado returns an empty pointer when the current company has no row for that
  // salesperson.
  EXPECT_FALSE(grade->ComissaoDoComissionado(3, 2));  // company 2's row does not count
  // Looking up a salesperson leaves the loaded grid unchanged.
  EXPECT_EQ(Comissionados(*grade), (std::vector<int>{1}));

  std::unique_ptr<TComissaoDaGrade> linha = grade->ComissaoDoComissionado(3, 1);
  ASSERT_TRUE(linha);
  EXPECT_DOUBLE_EQ(linha->ComissaoVista, 1.5);
  EXPECT_DOUBLE_EQ(linha->ComissaoPrazo, 2);

  // On an empty product grid, the lookup reads the table and sets IdProprietario, yet adds nothing
  // to the collection.
  auto produto = zyl::NewCollection<TGradeDeComissaoPorProduto>();
  EXPECT_FALSE(produto->ComissaoDoComissionado(8, 1));
  linha = produto->ComissaoDoComissionado(8, 2);
  ASSERT_TRUE(linha);
  EXPECT_EQ(linha->IdComissionado, 2);
  EXPECT_DOUBLE_EQ(linha->ComissaoPrazo, 4);
  EXPECT_EQ(produto->IdProprietario, 8);
  EXPECT_EQ(produto->Count(), 0);
}

TEST_F(ClasseProdutoTest, GridGoesToAClientDataSetAndComesBack) {
  auto grade = zyl::NewCollection<TGradeDeComissaoPorProduto>();
  grade->Add(Linha(1, 1.5, 2.5));
  // Nome is set after Add and must survive the round trip through the dataset.
  grade->GetItem(0).Nome = "ANA";
  grade->Add(Linha(2, 3, 4));
  zyl::TClientDataSet dados;
  dados.CreateDataSet({{"IdComissionado", zyl::TFieldKind::Integer},
                       {"Nome", zyl::TFieldKind::String, 60},
                       {"ComissaoVista", zyl::TFieldKind::Float},
                       {"ComissaoPrazo", zyl::TFieldKind::Float}});
  // The blank record appended here is removed by SaveToDataSet, so only the two grid rows remain.
  dados.Append();  // emptied before the rows go in
  grade->SaveToDataSet(dados);
  EXPECT_EQ(dados.RecordCount(), 2);

  dados.Next();  // loading starts from the first row wherever the dataset stands
  auto copia = zyl::NewCollection<TGradeDeComissaoPorProduto>();
  copia->LoadFromDataSet(dados);
  ASSERT_EQ(Comissionados(*copia), (std::vector<int>{1, 2}));
  EXPECT_EQ(copia->GetItem(0).Nome, "ANA");
  EXPECT_DOUBLE_EQ(copia->GetItem(1).ComissaoPrazo, 4);
}

}  // namespace
}  // namespace vexa
