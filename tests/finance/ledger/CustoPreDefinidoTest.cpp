/*
 * Tests the predefined cost split, the TCCUPredefinido rows, as a child of its owners: expense
 * types, financial operations, and a bare list keyed by document origin. The fixture seeds three
 * cost centres, two for company 1 and one for company 2, so that split lines can load a centre by
 * id. Custo builds one unsaved split line; owners collect lines through Adicionar and write them
 * when they are saved. Linhas renders company 1's rows of one owner column in id order, and Contar
 * counts rows by a free condition.
 */
#include "finance/ledger/CustoPreDefinido.h"
#include "finance/ledger/OperacaoFinanceira.h"
#include "finance/ledger/TipoDeDespesa.h"
#include "foundation/data/DatabaseErrors.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoTest;

class CustoPreDefinidoTest : public SessaoTest {
protected:
  void SetUp() override {
    SessaoTest::SetUp();
    Limpar({"TCCUPredefinido", "TPagDespesaTipo", "TCtaOperacao", "TCCUCentroCusto"});
    Exec("INSERT INTO TCCUCentroCusto (Empresa, IdCentroCusto, Descricao) VALUES (1, 1, 'COZINHA')");
    Exec("INSERT INTO TCCUCentroCusto (Empresa, IdCentroCusto, Descricao) VALUES (1, 2, 'SALAO')");
    Exec("INSERT INTO TCCUCentroCusto (Empresa, IdCentroCusto, Descricao) VALUES (2, 1, 'FILIAL')");
  }

  // Loads the centre by id before setting the account and percentage; the line is not saved here,
  // only when its owner is.
  static std::unique_ptr<TCustoPreDefinido> Custo(int centro, int planoConta, double percentual) {
    auto custo = zyl::NewRecord<TCustoPreDefinido>();
    custo->CentroCusto().Load(centro);
    custo->IdPlanoConta = planoConta;
    custo->Percentual = percentual;
    return custo;
  }
  // "<centre>:<account>:<percentage>:<user>" of the company-1 rows of the key, in id order.
  static std::string Linhas(const std::string& chave, int id) {
    return Scalar(
               "SELECT LIST(IdCentroCusto || ':' || COALESCE(IdPlanoConta, 0) || ':' || CAST(Percentual AS INTEGER) "
               "|| ':' || COALESCE(IdUsuario, 0), ' ') FROM (SELECT * FROM TCCUPredefinido WHERE Empresa = 1 AND " +
               chave + " = " + std::to_string(id) + " ORDER BY IdPredefinido)")
        .AsString();
  }
  // The condition is pasted into the SQL as written.
  static int Contar(const std::string& condicao) {
    return Scalar("SELECT COUNT(*) FROM TCCUPredefinido WHERE " + condicao).AsInteger();
  }
};

TEST_F(CustoPreDefinidoTest, AnExpenseTypesSplitIsRewrittenWholeOnEverySave) {
  // Type 4 has one split row of its own, to show that saving another type leaves that row alone.
  Exec("INSERT INTO TPagDespesaTipo (IdDespesaTipo, Descricao) VALUES (4, 'OUTRO')");
  Exec(
      "INSERT INTO TCCUPredefinido (Empresa, IdPredefinido, IdCentroCusto, Percentual, IdTipoDespesa) "
      "VALUES (1, 1, 1, 100, 4)");
  auto tipo = zyl::NewRecord<TTipoDeDespesa>();
  tipo->Descricao = "ENERGIA";
  tipo->CustoPredefinido = true;
  tipo->CustosPreDefinidos().Adicionar(Custo(1, 10, 70));
  tipo->CustosPreDefinidos().Adicionar(Custo(2, 20, 30));
  tipo->Save();
  // The new type takes 5, one past the highest existing id, 4.
  ASSERT_EQ(tipo->IdDespesaTipo, 5);
  // Each row reads centre:account:percentage:user, and 7 is the user id the rows are written with.
  EXPECT_EQ(Linhas("IdTipoDespesa", 5), "1:10:70:7 2:20:30:7");
  // A type's rows fill only IdTipoDespesa; the operation and document-origin columns stay null.
  EXPECT_EQ(Contar("IdTipoDespesa = 5 AND IdCtaOperacao IS NULL AND IdOrigemDocumento IS NULL"), 2);

  // Another company's split of the type is not this company's to rewrite.
  Exec(
      "INSERT INTO TCCUPredefinido (Empresa, IdPredefinido, IdCentroCusto, Percentual, IdTipoDespesa) "
      "VALUES (2, 1, 1, 100, 5)");
  // A row the type no longer has, written by another program: the save replaces the whole split.
  Exec(
      "INSERT INTO TCCUPredefinido (Empresa, IdPredefinido, IdCentroCusto, Percentual, IdTipoDespesa) "
      "VALUES (1, 10, 1, 5, 5)");
  tipo->Descricao = "LUZ";
  // The second save drops company 1's rows of type 5, foreign row 10 included, and writes the two
  // in-memory lines again. Company 2's row and type 4's row stay.
  tipo->Save();
  EXPECT_EQ(Linhas("IdTipoDespesa", 5), "1:10:70:7 2:20:30:7");
  // Company 2's row of the same type survives the rewrite.
  EXPECT_EQ(Contar("Empresa = 2"), 1);
  EXPECT_EQ(Linhas("IdTipoDespesa", 4), "1:0:100:0");  // the other type's split
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TPagDespesaTipo WHERE IdDespesaTipo = 5 AND Descricao = 'LUZ'").AsInteger(),
            1);
}

TEST_F(CustoPreDefinidoTest, LoadingAnExpenseTypeLoadsItsSplitEveryTime) {
  Exec(
      "INSERT INTO TPagDespesaTipo (IdDespesaTipo, IdDespesaGrupo, Descricao, Ativo, ImprimeRecibo, "
      "PermiteAlterarTipoCusto, CustoPredefinido, IdFornecedor) VALUES (3, 2, 'ALUGUEL', 'N', 'S', 'S', 'S', 12)");
  Exec(
      "INSERT INTO TCCUPredefinido (Empresa, IdPredefinido, IdCentroCusto, IdPlanoConta, Percentual, IdTipoDespesa) "
      "VALUES (1, 8, 2, 20, 40, 3)");
  Exec(
      "INSERT INTO TCCUPredefinido (Empresa, IdPredefinido, IdCentroCusto, IdPlanoConta, Percentual, IdTipoDespesa) "
      "VALUES (1, 9, 1, 10, 60, 3)");
  // Company 2's row of type 3 must not be loaded into company 1's split.
  Exec(
      "INSERT INTO TCCUPredefinido (Empresa, IdPredefinido, IdCentroCusto, Percentual, IdTipoDespesa) "
      "VALUES (2, 1, 1, 100, 3)");

  auto tipo = zyl::NewRecord<TTipoDeDespesa>();
  // Loading twice must give two lines each time, not four, so each Load replaces the split instead
  // of adding to it.
  for (int vez = 1; vez <= 2; ++vez) {
    SCOPED_TRACE(vez);
    tipo->Load(3);
    EXPECT_EQ(tipo->Descricao, "ALUGUEL");
    EXPECT_EQ(tipo->IdDespesaGrupo, 2);
    EXPECT_FALSE(tipo->Ativo);
    EXPECT_TRUE(tipo->ImprimeRecibo);
    EXPECT_TRUE(tipo->PermiteAlterarTipoCusto);
    EXPECT_TRUE(tipo->CustoPredefinido);
    EXPECT_EQ(tipo->IdFornecedor, 12);
    TCustosPreDefinidos& custos = tipo->CustosPreDefinidos();
    ASSERT_EQ(custos.Count(), 2u);
    // Lines come in IdPredefinido order: row 8, centre 2, before row 9, centre 1.
    EXPECT_EQ(custos.GetItem(0).CentroCusto().Descricao, "SALAO");
    EXPECT_EQ(custos.GetItem(0).IdPlanoConta, 20);
    EXPECT_EQ(custos.GetItem(0).Percentual, 40);
    EXPECT_EQ(custos.GetItem(1).CentroCusto().Descricao, "COZINHA");
    EXPECT_EQ(custos.GetItem(1).Percentual, 60);
  }

  try {
    tipo->Load(99);
    FAIL() << "no error";
  } catch (const zyl::ERecordNotFound& e) {
    EXPECT_STREQ(e.what(), "Tipo de Despesa não encontrado !!!");
  }
  // Load(0) clears the type and leaves an empty split rather than throwing.
  tipo->Load(0);
  EXPECT_EQ(tipo->CustosPreDefinidos().Count(), 0u);
}

TEST_F(CustoPreDefinidoTest, AnOperationsSplitIsKeyedByItsOperation) {
  auto operacao = zyl::NewRecord<TOperacaoFinanceira>();
  operacao->Descricao = "MANUTENCAO";
  operacao->GetCustosPreDefinidos().Adicionar(Custo(2, 30, 100));
  operacao->Save();
  // Company 1's first operation takes id 1.
  ASSERT_EQ(operacao->IdOperacao(), 1);
  EXPECT_EQ(Linhas("IdCtaOperacao", 1), "2:30:100:7");
  // An operation's rows fill IdCtaOperacao and leave IdTipoDespesa null.
  EXPECT_EQ(Contar("IdTipoDespesa IS NULL"), 1);

  auto lida = zyl::NewRecord<TOperacaoFinanceira>();
  lida->Load(1);
  ASSERT_EQ(lida->GetCustosPreDefinidos().Count(), 1u);
  // Reading the operation back loads its split with the centre resolved.
  EXPECT_EQ(lida->GetCustosPreDefinidos().GetItem(0).CentroCusto().IdCentroCusto, 2);
}

TEST_F(CustoPreDefinidoTest, AnOwnerWithoutIdDeletesNoRows) {
  // Rows of document origin 0 exist only here, to show that no delete ran for it.
  Exec(
      "INSERT INTO TCCUPredefinido (Empresa, IdPredefinido, IdCentroCusto, Percentual, IdOrigemDocumento) "
      "VALUES (1, 1, 1, 100, 0)");
  auto custos = zyl::NewRecord<TCustosPreDefinidos>(nullptr, kChaveOrigemDocumento);
  // With no owner record, neither Excluir nor Save may remove the origin-0 row.
  custos->Excluir();
  custos->Save();
  EXPECT_EQ(Contar("IdOrigemDocumento = 0"), 1);
}

}  // namespace
}  // namespace vexa
