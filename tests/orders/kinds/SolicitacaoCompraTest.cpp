/*
 * Tests purchase requests saved in TEstSolicitacao: defaults, ids numbered over the whole table,
 * loading limited to the session's company, deleting, attending and copying. A fixture empties the
 * table before each test and offers helpers that save a request for company 1, load one by id, and
 * read a column as text. A second connection inserts a competing id to show that a taken id is
 * skipped. A separate parameterised suite checks the code-to-letter mapping of
 * StatusSolicitacaoTexto.
 */
#include "foundation/data/DatabaseErrors.h"
#include "orders/kinds/SolicitacaoCompra.h"
#include "tests/support/CaseName.h"
#include "tests/support/InsercaoConcorrente.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::test {
namespace {

class SolicitacaoCompraTest : public mardo::test::SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TEstSolicitacao"});
  }
  // A request of company 1 for the product, saved.
  static std::unique_ptr<TSolicitacaoCompra> Nova(int idProduto, double quantidade = 2) {
    // Every request saved by the helper has salesperson 5 and description PAPEL A4, which later
    // checks rely on.
    std::unique_ptr<TSolicitacaoCompra> solicitacao = zyl::NewRecord<TSolicitacaoCompra>();
    solicitacao->IdProduto = idProduto;
    solicitacao->Quantidade = quantidade;
    solicitacao->IdVendedor = 5;
    solicitacao->Descricao = "PAPEL A4";
    solicitacao->Save();
    return solicitacao;
  }
  static std::unique_ptr<TSolicitacaoCompra> Carregada(int id) {
    std::unique_ptr<TSolicitacaoCompra> solicitacao = zyl::NewRecord<TSolicitacaoCompra>();
    solicitacao->Load(id);
    return solicitacao;
  }
  static std::string Coluna(const std::string& coluna, int id) {
    // COALESCE turns a null column into an empty string, so an unset IdPedido reads as "".
    return Scalar("SELECT COALESCE(" + coluna +
                  ", '') FROM TEstSolicitacao WHERE IdSolicitacao = " + std::to_string(id))
        .AsString();
  }
  static int Linhas() { return Scalar("SELECT COUNT(*) FROM TEstSolicitacao").AsInteger(); }
};

TEST_F(SolicitacaoCompraTest, ANewRequestIsOpenForOneUnit) {
  std::unique_ptr<TSolicitacaoCompra> solicitacao = zyl::NewRecord<TSolicitacaoCompra>();
  EXPECT_EQ(solicitacao->Status, "A");
  EXPECT_EQ(solicitacao->Quantidade, 1);
}

TEST_F(SolicitacaoCompraTest, SavedRequestsAreNumberedOverTheWholeTableAndReadBack) {
  // Another company's request holds id 7: ids are not per company.
  Exec("INSERT INTO TEstSolicitacao (IdSolicitacao, Empresa, IdProduto) VALUES (7, 2, 30)");
  std::unique_ptr<TSolicitacaoCompra> solicitacao = Nova(10, 3);
  // With 7 already taken by company 2, the next id is 8, the table's maximum plus one.
  EXPECT_EQ(solicitacao->IdSolicitacao, 8);
  EXPECT_EQ(Coluna("Empresa", 8), "1");

  std::unique_ptr<TSolicitacaoCompra> lida = Carregada(8);
  EXPECT_EQ(lida->IdProduto, 10);
  EXPECT_EQ(lida->Quantidade, 3);
  EXPECT_EQ(lida->IdVendedor, 5);
  EXPECT_EQ(lida->Descricao, "PAPEL A4");
  EXPECT_EQ(lida->Status, "A");

  lida->Quantidade = 4;
  lida->Observacao = "URGENTE";
  lida->Save();
  EXPECT_EQ(Linhas(), 2);
  // The quantity column reads back with four decimal places.
  EXPECT_EQ(Coluna("Quantidade", 8), "4.0000");
  EXPECT_EQ(Coluna("Observacao", 8), "URGENTE");
}

TEST_F(SolicitacaoCompraTest, AnIdTakenMeanwhileIsSkipped) {
  // A second connection inserts request 1 and commits while this one is about to take MAX + 1 = 1.
  mardo::test::TInsercaoConcorrente outra(Path(),
                                          "INSERT INTO TEstSolicitacao (IdSolicitacao, Empresa, IdProduto) VALUES "
                                          "(1, 2, 99)");
  std::unique_ptr<TSolicitacaoCompra> solicitacao = Nova(10);
  outra.Terminar();
  // Id 1 was committed by the other connection first, so the save took the next free id, 2.
  EXPECT_EQ(solicitacao->IdSolicitacao, 2);
  EXPECT_EQ(Coluna("IdProduto", 2), "10");
}

TEST_F(SolicitacaoCompraTest, AnotherCompanysRequestIsNotFound) {
  Exec("INSERT INTO TEstSolicitacao (IdSolicitacao, Empresa, IdProduto) VALUES (3, 2, 10)");
  std::unique_ptr<TSolicitacaoCompra> solicitacao = zyl::NewRecord<TSolicitacaoCompra>();
  try {
    // Request 3 exists but belongs to company 2, so loading it from company 1 throws
    // ERecordNotFound.
    solicitacao->Load(3);
    FAIL() << "loaded another company's request";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Solicitação 3 não encontrado !!!");
  }
  // Id 0 reads nothing and leaves the id at 0 without throwing.
  solicitacao->Load(0);  // nothing asked, nothing read
  EXPECT_EQ(solicitacao->IdSolicitacao, 0);
}

TEST_F(SolicitacaoCompraTest, DeletingKeepsACancelledRowOnlyUnderParameter139) {
  for (const bool manter : {true, false}) {
    SCOPED_TRACE(manter);
    // With the parameter on, deleting only cancels the row (status C). With it off, the row is
    // removed.
    Parametro(zyl::TParametroEnum::EstSolicitacaoCompraAutomatica, manter);
    std::unique_ptr<TSolicitacaoCompra> solicitacao = Nova(10);
    const int id = solicitacao->IdSolicitacao;
    solicitacao->State = zyl::TActiveRecord::StateDeleted;
    solicitacao->Save();
    if (manter)
      EXPECT_EQ(Coluna("Status", id), "C");
    else
      EXPECT_TRUE(Scalar("SELECT 1 FROM TEstSolicitacao WHERE IdSolicitacao = " + std::to_string(id)).IsEmpty());
  }
}

TEST_F(SolicitacaoCompraTest, AttendingMarksTheRowOfThisProductOnly) {
  std::unique_ptr<TSolicitacaoCompra> solicitacao = Nova(10);
  const int id = solicitacao->IdSolicitacao;
  // Attending writes status B and the order id, 40, to the request's row.
  solicitacao->Atender(40);
  EXPECT_EQ(Coluna("Status", id), "B");
  EXPECT_EQ(Coluna("IdPedido", id), "40");

  // The row now holds another product: the request in memory no longer matches it.
  std::unique_ptr<TSolicitacaoCompra> outra = Nova(10);
  Exec("UPDATE TEstSolicitacao SET IdProduto = 11 WHERE IdSolicitacao = " + std::to_string(outra->IdSolicitacao));
  // The row's product no longer matches the one in memory, so only the in-memory status changes
  // and the row keeps A and no order.
  outra->Atender(41);
  EXPECT_EQ(outra->Status, "B");  // in memory
  EXPECT_EQ(Coluna("Status", outra->IdSolicitacao), "A");
  EXPECT_EQ(Coluna("IdPedido", outra->IdSolicitacao), "");  // none
}

TEST_F(SolicitacaoCompraTest, ACopyHoldsEveryField) {
  std::unique_ptr<TSolicitacaoCompra> solicitacao = Nova(10, 6);
  solicitacao->Observacao = "OBS";
  solicitacao->IdPedido = 9;
  std::unique_ptr<TSolicitacaoCompra> copia = zyl::NewRecord<TSolicitacaoCompra>();
  // AssignTo carries the id and every field set above, including the unsaved note and order id.
  solicitacao->AssignTo(*copia);
  EXPECT_EQ(copia->IdSolicitacao, solicitacao->IdSolicitacao);
  EXPECT_EQ(copia->IdProduto, 10);
  EXPECT_EQ(copia->Quantidade, 6);
  EXPECT_EQ(copia->IdVendedor, 5);
  EXPECT_EQ(copia->Descricao, "PAPEL A4");
  EXPECT_EQ(copia->Observacao, "OBS");
  EXPECT_EQ(copia->IdPedido, 9);
}

struct CasoStatus {
  const char* Text;
  uint8_t codigo;
  std::string esperado;
};

class StatusSolicitacaoTest : public ::testing::TestWithParam<CasoStatus> {};

TEST_P(StatusSolicitacaoTest, TheLetterOfEachCode) {
  // Starts from "?" so codes with no letter are seen to leave the text unchanged.
  std::string texto = "?";
  StatusSolicitacaoTexto(GetParam().codigo, texto);
  EXPECT_EQ(texto, GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(Codigos, StatusSolicitacaoTest,
                         ::testing::Values(CasoStatus{"open", 0, "A"}, CasoStatus{"pending", 1, "P"},
                                           // Codes without a letter leave the text alone.
                                           CasoStatus{"two", 2, "?"}, CasoStatus{"three", 3, "?"},
                                           CasoStatus{"cancelled", 4, "C"}, CasoStatus{"attended", 5, "B"},
                                           CasoStatus{"six", 6, "?"}),
                         mardo::test::CaseNameOfText());

}  // namespace
}  // namespace vexa::test
