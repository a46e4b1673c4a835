/*
 * Tests TOperacaoFinanceira: its text form, the reset that Load(0) performs, saving and reloading
 * under a per-company id, deleting together with its predefined cost split, and copying. Operacao
 * and Custo seed operation rows and split rows by hand. TodasAsMarcas sets all nine flags at once,
 * so that saving and loading every flag column can be checked in one pass.
 */
#include "finance/ledger/OperacaoFinanceira.h"
#include "foundation/data/DatabaseErrors.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class OperacaoFinanceiraTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TCCUPredefinido", "TCtaOperacao", "TCCUCentroCusto"});
    Exec("INSERT INTO TCCUCentroCusto (Empresa, IdCentroCusto, Descricao) VALUES (1, 1, 'COZINHA')");
  }

  static void Operacao(int empresa, int id) {
    Exec("INSERT INTO TCtaOperacao (Empresa, IdOperacao, Descricao) VALUES (" + std::to_string(empresa) + ", " +
         std::to_string(id) + ", 'OP')");
  }
  static void Custo(int id, int operacao) {
    Exec("INSERT INTO TCCUPredefinido (Empresa, IdPredefinido, IdCentroCusto, Percentual, IdCtaOperacao) VALUES (1, " +
         std::to_string(id) + ", 1, 100, " + std::to_string(operacao) + ")");
  }
  static void TodasAsMarcas(TOperacaoFinanceira& operacao, bool valor) {
    operacao.PossuiConciliacao = operacao.Registradora = operacao.PossuiVencimento = operacao.PermiteAlterarCusto =
        operacao.PermiteAlterarTipoCusto = operacao.Colaborador = operacao.ImprimeRecibo = operacao.CustoPredefinido =
            operacao.Ativa = valor;
  }
};

TEST_F(OperacaoFinanceiraTest, AnOperationReadsAsItsThreeDigitIdAndDescription) {
  auto operacao = zyl::NewRecord<TOperacaoFinanceira>();
  operacao->SetIdOperacao(4);
  operacao->Descricao = "Juros";
  // The id is padded to three digits and joined to the description by a dash.
  EXPECT_EQ(operacao->ToString(), "004-Juros");
}

TEST_F(OperacaoFinanceiraTest, LimparResetsAllButFourFlagsAndMakesTheOperationNew) {
  Operacao(1, 6);
  Custo(1, 6);
  auto operacao = zyl::NewRecord<TOperacaoFinanceira>();
  operacao->Load(6);
  ASSERT_EQ(operacao->GetCustosPreDefinidos().Count(), 1u);
  operacao->DebitoCredito = 'D';
  operacao->TipoOperacao = kOperacaoTransferenciaPix;
  TodasAsMarcas(*operacao, true);
  operacao->Ativa = false;

  // Load(0) acts as a reset: id 0, an empty description, 'C' for DebitoCredito, kOperacaoNormal,
  // and an emptied split.
  operacao->Load(0);
  EXPECT_EQ(operacao->IdOperacao(), 0);
  EXPECT_EQ(operacao->Descricao, "");
  EXPECT_EQ(operacao->DebitoCredito, 'C');
  EXPECT_EQ(operacao->TipoOperacao, kOperacaoNormal);
  // Registradora, Colaborador, PossuiConciliacao and PossuiVencimento come back false; the other
  // five flags come back true, Ativa included even though it was set false.
  EXPECT_FALSE(operacao->Registradora);
  EXPECT_FALSE(operacao->Colaborador);
  EXPECT_FALSE(operacao->PossuiConciliacao);
  EXPECT_FALSE(operacao->PossuiVencimento);
  EXPECT_TRUE(operacao->Ativa);
  EXPECT_TRUE(operacao->PermiteAlterarCusto);
  EXPECT_TRUE(operacao->PermiteAlterarTipoCusto);
  EXPECT_TRUE(operacao->ImprimeRecibo);
  EXPECT_TRUE(operacao->CustoPredefinido);
  EXPECT_EQ(operacao->GetCustosPreDefinidos().Count(), 0u);

  // Saved after the reset: a new operation, operation 6 untouched.
  operacao->Descricao = "NOVA";
  operacao->Save();
  // The next id after 6 is 7, so the reset record is inserted as a new one instead of overwriting
  // operation 6.
  EXPECT_EQ(operacao->IdOperacao(), 7);
  EXPECT_EQ(Scalar("SELECT Descricao FROM TCtaOperacao WHERE IdOperacao = 6").AsString(), "OP");
}

TEST_F(OperacaoFinanceiraTest, ASavedOperationLoadsBackAndIsUpdatedUnderItsId) {
  Operacao(2, 3);  // another company's numbering
  auto operacao = zyl::NewRecord<TOperacaoFinanceira>();
  EXPECT_TRUE(operacao->Ativa);
  // A new record starts active but with DebitoCredito unset, unlike the 'C' that Load(0) gives.
  EXPECT_EQ(operacao->DebitoCredito, '\0');
  operacao->Descricao = "TARIFA";
  operacao->DebitoCredito = 'D';
  operacao->TipoOperacao = kOperacaoDepositoBancario;
  TodasAsMarcas(*operacao, true);
  operacao->Save();
  // Company 2's operation 3 is ignored, so company 1's numbering starts at 1.
  EXPECT_EQ(operacao->IdOperacao(), 1);
  EXPECT_EQ(Scalar("SELECT Usuario FROM TCtaOperacao WHERE Empresa = 1 AND IdOperacao = 1").AsString(), "Caixa Sete");

  auto lida = zyl::NewRecord<TOperacaoFinanceira>();
  lida->Load(1);
  EXPECT_EQ(lida->Descricao, "TARIFA");
  EXPECT_EQ(lida->DebitoCredito, 'D');
  EXPECT_EQ(lida->TipoOperacao, kOperacaoDepositoBancario);
  EXPECT_TRUE(lida->PossuiConciliacao && lida->Registradora && lida->PossuiVencimento && lida->PermiteAlterarCusto &&
              lida->PermiteAlterarTipoCusto && lida->Colaborador && lida->ImprimeRecibo && lida->CustoPredefinido &&
              lida->Ativa);
  TodasAsMarcas(*lida, false);
  lida->Save();
  // Still one row: the loaded record is updated under its id, 1.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TCtaOperacao WHERE Empresa = 1").AsInteger(), 1);
  // False flags are stored as 'N'.
  EXPECT_EQ(Scalar("SELECT PossuiConciliacao || Registradora || PossuiVencimento || PermiteAlterarCusto || "
                   "PermiteAlterarTipoCusto || Colaborador || ImprimeRecibo || CustoPredefinido || Ativa FROM "
                   "TCtaOperacao WHERE Empresa = 1 AND IdOperacao = 1")
                .AsString(),
            "NNNNNNNNN");

  try {
    lida->Load(42);
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Operação Financeira não encontrada!!! (Id Registro = 42)");
  }
  EXPECT_THROW(lida->Load(3), zyl::ERecordNotFound);  // another company's
}

TEST_F(OperacaoFinanceiraTest, DeletingAnOperationDeletesItsSplitFirst) {
  Operacao(1, 6);
  Operacao(1, 7);
  Custo(1, 6);
  Custo(2, 6);
  Custo(3, 7);
  auto operacao = zyl::NewRecord<TOperacaoFinanceira>();
  operacao->Load(6);
  operacao->State = zyl::TActiveRecord::StateDeleted;
  operacao->Save();  // the split's foreign key refuses the other order
  EXPECT_EQ(Scalar("SELECT LIST(IdOperacao) FROM TCtaOperacao").AsString(), "7");
  // Only operation 7's split row, 3, remains.
  EXPECT_EQ(Scalar("SELECT LIST(IdPredefinido) FROM TCCUPredefinido").AsString(), "3");
}

TEST_F(OperacaoFinanceiraTest, ChangingTheIdReadsTheSplitOfTheNewOne) {
  Operacao(1, 6);
  Operacao(1, 7);
  Custo(1, 6);
  Custo(2, 7);
  Custo(3, 7);
  auto operacao = zyl::NewRecord<TOperacaoFinanceira>();
  operacao->Load(6);
  EXPECT_EQ(operacao->GetCustosPreDefinidos().Count(), 1u);
  // Loading another id reloads the split: one line for operation 6, two for operation 7.
  operacao->Load(7);
  EXPECT_EQ(operacao->GetCustosPreDefinidos().Count(), 2u);

  auto copia = zyl::NewRecord<TOperacaoFinanceira>();
  // The copy's split list exists before AssignTo, and afterwards it holds operation 7's two lines.
  copia->GetCustosPreDefinidos();
  operacao->AssignTo(*copia);
  EXPECT_EQ(copia->IdOperacao(), 7);
  EXPECT_EQ(copia->GetCustosPreDefinidos().Count(), 2u);
}

}  // namespace
}  // namespace vexa
