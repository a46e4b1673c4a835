/*
 * Tests the static queries of TNotaFiscalServicos over TNFeNota rows inserted directly. They cover
 * an order's invoice number, numbers inside a range, voiding a number, the reversal check and
 * locating an order's document. Inserir turns a TLinha into one INSERT, and zero IdPedido or
 * RefNF_Id become NULL. TearDown clears the NumeroNotaDoPedido hook, which one test fills through
 * registration.
 */
#include "finance/receivables/Boleto.h"
#include "fiscal/RegistroServicosFiscais.h"
#include "fiscal/documents/NotaFiscalServicos.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class NotaFiscalServicosTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TNFeNota", "TEstProdutoMovimento"});
  }
  void TearDown() override {
    NumeroNotaDoPedido() = nullptr;
    SessaoTest::TearDown();
  }

  // Defaults give company 1, status G, model 55, series 1 and finality 1. The key is written as
  // CHAVE plus the id, so document 1 has CHAVE1.
  struct TLinha {
    int Empresa = 1;
    int IdNota = 0;
    int nNF = 0;
    const char* Status = "G";
    int IdPedido = 0;
    int Modelo = 55;
    int Serie = 1;
    int RefNF_Id = 0;
    const char* Finalidade = "1";
  };
  static void Inserir(const TLinha& l) {
    Exec(zyl::Format("INSERT INTO TNFeNota (Empresa, IdNota, nNF, Status, IdPedido, Modelo, Serie, RefNF_Id, "
                     "Finalidade, Chave) VALUES (%d, %d, %d, '%s', %s, %d, %d, %s, '%s', 'CHAVE%d')",
                     l.Empresa, l.IdNota, l.nNF, l.Status, l.IdPedido ? std::to_string(l.IdPedido) : "NULL",
                     l.Modelo, l.Serie, l.RefNF_Id ? std::to_string(l.RefNF_Id) : "NULL", l.Finalidade, l.IdNota));
  }
  static void InserirMovimento(int id, int idNota, int almox) {
    Exec(zyl::Format("INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdAlmox, IdNotaEletronica, "
                     "MovimentaEstoque, MovimentaEstoqueContabil) VALUES (1, %d, %d, %d, 1, 1)",
                     id, almox, idNota));
  }
};

// Order 12 of company 1 has only a rejected (R) row, so the answer is 0. Rows with status P and Z
// count. Company 2's row for order 12 answers 99, so the lookup is scoped by company.
TEST_F(NotaFiscalServicosTest, TheOrdersInvoiceNumberIsThatOfItsFinishedDocumentAndReachesTheBankSlips) {
  Inserir({.IdNota = 1, .nNF = 10, .Status = "R", .IdPedido = 12});  // rejected: not counted
  Inserir({.IdNota = 2, .nNF = 11, .Status = "P", .IdPedido = 13});
  Inserir({.IdNota = 3, .nNF = 12, .Status = "Z", .IdPedido = 14});
  Inserir({.Empresa = 2, .IdNota = 4, .nNF = 99, .Status = "P", .IdPedido = 12});

  EXPECT_EQ(TNotaFiscalServicos::NumeroNotaDoPedido(1, 12), 0);
  EXPECT_EQ(TNotaFiscalServicos::NumeroNotaDoPedido(1, 13), 11);
  EXPECT_EQ(TNotaFiscalServicos::NumeroNotaDoPedido(1, 14), 12);
  EXPECT_EQ(TNotaFiscalServicos::NumeroNotaDoPedido(2, 12), 99);

  // With the hook cleared first, the ASSERT shows that RegistrarServicosFiscais installs it, and
  // it answers like the static call.
  NumeroNotaDoPedido() = nullptr;
  RegistrarServicosFiscais();
  ASSERT_TRUE(NumeroNotaDoPedido());
  EXPECT_EQ(NumeroNotaDoPedido()(1, 13), 11);
}

TEST_F(NotaFiscalServicosTest, NumbersInARangeAndDocumentsOutsideTheGivenSituations) {
  Inserir({.IdNota = 1, .nNF = 7, .Status = "P"});
  Inserir({.IdNota = 2, .nNF = 5, .Status = "Z"});
  Inserir({.IdNota = 3, .nNF = 9, .Status = "P", .Modelo = 65});
  Inserir({.IdNota = 4, .nNF = 6, .Status = "C", .Serie = 2});

  // Only rows of model 55 and series 1 qualify, so documents 3 and 4 drop out. Numbers 7 and 5
  // come back in insertion order, not sorted.
  EXPECT_EQ(TNotaFiscalServicos::NumerosNaFaixa(1, 55, 1, 5, 8), (std::vector<int32_t>{7, 5}));
  // Numbers 7 and 5 lie in 5..8. An empty situation list and {5, 6} both report a document, {2, 6}
  // does not, and 8..20 holds neither number.
  EXPECT_TRUE(TNotaFiscalServicos::ExisteNotaNaFaixa(1, 1, 55, 5, 8, {}));
  EXPECT_TRUE(TNotaFiscalServicos::ExisteNotaNaFaixa(1, 1, 55, 5, 8, {5, 6}));
  EXPECT_FALSE(TNotaFiscalServicos::ExisteNotaNaFaixa(1, 1, 55, 5, 8, {2, 6}));
  EXPECT_FALSE(TNotaFiscalServicos::ExisteNotaNaFaixa(1, 1, 55, 8, 20, {}));
}

// Voiding number 30 of model 55 marks only document 1 Z, and the model 65 row with the same number
// stays G. Document 1's warehouse 99 movement becomes 0/0 and its warehouse 3 movement 1/0.
// Document 2's movement stays 1/1, and a number with no row changes nothing.
TEST_F(NotaFiscalServicosTest, AVoidedNumberMarksItsDocumentAndStopsItsMovementsByWarehouse) {
  Inserir({.IdNota = 1, .nNF = 30, .Status = "G"});
  Inserir({.IdNota = 2, .nNF = 30, .Status = "G", .Modelo = 65});
  InserirMovimento(1, 1, 99);
  InserirMovimento(2, 1, 3);
  InserirMovimento(3, 2, 99);

  TNotaFiscalServicos::MarcarNumeroInutilizado(1, 55, 1, 30);
  TNotaFiscalServicos::MarcarNumeroInutilizado(1, 55, 1, 31);  // no such number: nothing

  EXPECT_EQ(Coluna("SELECT Status FROM TNFeNota ORDER BY IdNota"), (std::vector<std::string>{"Z", "G"}));
  EXPECT_EQ(Coluna("SELECT MovimentaEstoque || '/' || MovimentaEstoqueContabil FROM TEstProdutoMovimento ORDER "
                   "BY IdMovimento"),
            (std::vector<std::string>{"0/0", "1/0", "1/1"}));
}

// A reversal pointing at document 1 through RefNF_Id raises the pending message while in G and a
// different message in P. Once it is C, the check passes.
TEST_F(NotaFiscalServicosTest, ALinkedReversalBlocksUntilCancelledOrVoided) {
  Inserir({.IdNota = 1, .nNF = 40, .Status = "P"});
  Inserir({.IdNota = 2, .nNF = 41, .Status = "G", .RefNF_Id = 1});
  auto mensagem = [] {
    try {
      TNotaFiscalServicos::VerificarNotaEstornoVinculada(1, 1);
    } catch (const zyl::ZylException& e) {
      return std::string(e.what());
    }
    return std::string("(nothing raised)");
  };
  EXPECT_EQ(mensagem(), "Existe nota de estorno pendente vinculada a esta NF-e !!!\r\nNota Nº 41\r\nID   Nº 2");
  Exec("UPDATE TNFeNota SET Status='P' WHERE IdNota=2");
  EXPECT_EQ(mensagem(), "Existe nota de estorno vinculada a esta NF-e !!!\r\nNota Nº 41\r\nID   Nº 2");
  Exec("UPDATE TNFeNota SET Status='C' WHERE IdNota=2");
  EXPECT_NO_THROW(TNotaFiscalServicos::VerificarNotaEstornoVinculada(1, 1));
}

// Both rows belong to order 8. Second argument 0 finds the finality 1 row and 3 finds the finality
// 4 row. With 2 as the third argument nothing matches, so the summary fields come back empty.
TEST_F(NotaFiscalServicosTest, TheOrdersDocumentOfAFinalityInTheSessionCompany) {
  Inserir({.IdNota = 1, .nNF = 50, .IdPedido = 8, .Modelo = 65, .Serie = 3, .Finalidade = "1"});
  Inserir({.IdNota = 2, .nNF = 51, .IdPedido = 8, .Finalidade = "4"});

  TResumoNotaFiscal normal = TNotaFiscalServicos::LocalizarNotaDoPedido(8, 0);
  EXPECT_EQ(normal.nNF, "50");
  EXPECT_EQ(normal.Modelo, 65);
  EXPECT_EQ(normal.Serie, "3");
  EXPECT_EQ(normal.Chave, "CHAVE1");
  EXPECT_EQ(TNotaFiscalServicos::LocalizarNotaDoPedido(8, 3, 1).nNF, "51");
  EXPECT_EQ(TNotaFiscalServicos::LocalizarNotaDoPedido(8, 3, 2).nNF, "");
}

}  // namespace
}  // namespace vexa
