/*
 * Exercises the saving of stock movements against a test database that already holds product 1,
 * "AGUA". Each test builds a movement with the fixture's `Movimento` helper, saves it, and reads
 * back two things: the four balance columns written on the movement row, and the running balance
 * per product and warehouse. The tests also cover the refusals raised before any statement runs,
 * the negative-stock check and retries on write conflicts. The conflict tests run
 * `ExecutarComRetentativa` directly, or let a second connection hold the balance row.
 */
#include "catalog/stock/Estoque.h"
#include "catalog/stock/MovimentoProduto.h"
#include "foundation/data/DatabaseErrors.h"
#include "tests/catalog/products/ProdutoTeste.h"
#include "tests/support/InsercaoConcorrente.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vexa {
namespace {

using std::chrono::milliseconds;
using T = TTipoMovimentoProduto;
using zyl::TParametroEnum;

class MovimentoProdutoTest : public test::ProdutoTeste {
protected:
  void SetUp() override {
    ProdutoTeste::SetUp();
    InserirProduto(1, "AGUA");
  }

  // Builds a movement that passes the origin check, because `IdInventario` is 7. By default it
  // uses product 1 and warehouse 1. Tests that need another origin first set `IdInventario` back
  // to 0.
  static std::unique_ptr<TMovimentoProduto> Movimento(T tipo, double qtde, int almox = 1) {
    auto movimento = zyl::NewRecord<TMovimentoProduto>(tipo);
    movimento->IdProduto = 1;
    movimento->IdProdutoPrincipal = 1;
    movimento->Descricao = "AGUA";
    movimento->IdAlmox = almox;
    movimento->Qtde = qtde;
    movimento->QtdeEmbalagem = 1;
    movimento->IdInventario = 7;
    // Replaces the retry pause with a no-op so that conflict retries in these tests do not sleep;
    // a test that wants to see the waits swaps in its own recorder.
    movimento->Esperar = [](milliseconds) {};
    return movimento;
  }
  // Joins the available, reserved, conditional and ordered columns of one movement row with '|',
  // so one string comparison checks all four, e.g. "-3.0000|3.0000|0.0000|0.0000" for a sale of 3.
  static std::string Colunas(int idMovimento) {
    return Scalar(
               "SELECT EstDisponivel || '|' || EstReservado || '|' || EstCondicional || '|' || EstPedido FROM "
               "TEstProdutoMovimento WHERE IdMovimento = " +
               std::to_string(idMovimento))
        .AsString();
  }
  // Reads the same four columns from the product's balance row in the given warehouse; the result
  // is empty when that warehouse has no balance row yet.
  static std::string Balanco(int almox = 1) {
    return Scalar(
               "SELECT EstDisponivel || '|' || EstReservado || '|' || EstCondicional || '|' || EstPedido FROM "
               "TEstProdutoEstoque WHERE IdProduto = 1 AND IdAlmox = " +
               std::to_string(almox))
        .AsString();
  }
  // Reads the movement generator with an increment of 0, which does not advance it, so comparing
  // two readings shows whether a save consumed an id.
  static int64_t Gerador() { return Scalar("SELECT GEN_ID(TEstProdutoMovimento_Gen, 0) FROM RDB$DATABASE").AsInt64(); }
  // Turns the outcome of a save into text, so a test can compare an expected error message or
  // "(gravou)" in one assertion.
  static std::string Mensagem(TMovimentoProduto& movimento) {
    try {
      movimento.Save();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(gravou)";
  }
};

// ---- what each kind moves --------------------------------------------------------------------------------------

struct TipoCaso {
  T Tipo;
  const char* Nome;
  int Almox;
  const char* Linha;  // available|reserved|conditional|ordered written on the row, for a quantity of 3
};

class MovimentoTipoTest : public MovimentoProdutoTest, public ::testing::WithParamInterface<TipoCaso> {};

// One run per movement kind and warehouse, always with a quantity of 3. Both the movement row and
// the warehouse balance must carry the expected four columns.
TEST_P(MovimentoTipoTest, EachKindWritesItsBalanceColumnsAndTheBalanceFollows) {
  auto movimento = Movimento(GetParam().Tipo, 3, GetParam().Almox);
  movimento->Save();
  EXPECT_GE(movimento->GetIdMovimento(), 1);
  EXPECT_EQ(Colunas(movimento->GetIdMovimento()), GetParam().Linha);
  const std::string balanco = Balanco(GetParam().Almox);
  // A kind that moves nothing may leave no balance row, so an empty read is treated as all zeros
  // before comparing.
  EXPECT_EQ(balanco.empty() ? "0.0000|0.0000|0.0000|0.0000" : balanco, GetParam().Linha);
}

// Each kind gets two cases. Warehouse 1 uses `Almox1`. Warehouse 99 uses `Almox99` when set and
// otherwise falls back to `Almox1`, so only sales and service orders differ there: -3 available
// and nothing reserved.
std::vector<TipoCaso> CasosDeTipo() {
  struct Linha {
    T Tipo;
    const char* Nome;
    const char* Almox1;
    const char* Almox99;  // nothing is reserved in the accounting stock
  };
  const Linha linhas[] = {
      {T::tmNaoIdentificado, "NaoIdentificado", "0.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmVenda, "Venda", "-3.0000|3.0000|0.0000|0.0000", "-3.0000|0.0000|0.0000|0.0000"},
      {T::tmOrcamento, "Orcamento", "0.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmCondicional, "Condicional", "-3.0000|0.0000|3.0000|0.0000", nullptr},
      {T::tmEntregaFutura, "EntregaFutura", "0.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmDevolucaoVenda, "DevolucaoVenda", "3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmInventario, "Inventario", "3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmTransferencia, "Transferencia", "-3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmOrdemServico, "OrdemServico", "-3.0000|3.0000|0.0000|0.0000", "-3.0000|0.0000|0.0000|0.0000"},
      {T::tmCompra, "Compra", "3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmTransfAlmoxarifado, "TransfAlmoxarifado", "3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmDevolucaoCompra, "DevolucaoCompra", "-3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmRemessa, "Remessa", "-3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmCompraCancelamento, "CompraCancelamento", "3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmCompra2, "Compra2", "0.0000|0.0000|0.0000|3.0000", nullptr},
      {T::tmCompraEstorno, "CompraEstorno", "3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmEntregaFuturaExpedicao, "EntregaFuturaExpedicao", "-3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmComposicao, "Composicao", "3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmFaturamentoCondicional, "FaturamentoCondicional", "0.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmRetornoDeProdutoLocado, "RetornoDeProdutoLocado", "3.0000|0.0000|0.0000|0.0000", nullptr},
      {T::tmDevolucaoCondicional, "DevolucaoCondicional", "0.0000|0.0000|0.0000|0.0000", nullptr},
  };
  std::vector<TipoCaso> casos;
  for (const Linha& linha : linhas) {
    casos.push_back({linha.Tipo, linha.Nome, 1, linha.Almox1});
    casos.push_back({linha.Tipo, linha.Nome, 99, linha.Almox99 ? linha.Almox99 : linha.Almox1});
  }
  return casos;
}

// Names each case from its kind and warehouse, e.g. "Venda_Almox99", so a failure points at the
// row of the table.
INSTANTIATE_TEST_SUITE_P(Tipos, MovimentoTipoTest, ::testing::ValuesIn(CasosDeTipo()),
                         [](const ::testing::TestParamInfo<TipoCaso>& info) {
                           return std::string(info.param.Nome) + "_Almox" + std::to_string(info.param.Almox);
                         });

// ---- refusals before anything is written ---------------------------------------------------------------------

TEST_F(MovimentoProdutoTest, AMovementWithoutOriginIsRefusedBeforeAnyStatement) {
  // Read before the save, so that the later equality proves the refused save consumed no id.
  const int64_t gerador = Gerador();
  auto movimento = Movimento(T::tmCompra, 3);
  movimento->IdInventario = 0;
  EXPECT_EQ(Mensagem(*movimento), "Nenhuma origem definida para o movimento do produto 1!");
  EXPECT_THROW(movimento->Save(), EMovimentoEstoqueInvalido);
  EXPECT_EQ(Gerador(), gerador);
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 0);

  // Each of the five other origin fields, set alone to 3, is enough for a save to succeed. The
  // five rows written here are the only ones in the table.
  for (int32_t TMovimentoProduto::*origem :
       {&TMovimentoProduto::IdNotaEntrada, &TMovimentoProduto::IdNotaEletronica, &TMovimentoProduto::IdTransfAlmox,
        &TMovimentoProduto::IdProducao, &TMovimentoProduto::IdRetorno}) {
    auto comOrigem = Movimento(T::tmCompra, 1);
    comOrigem->IdInventario = 0;
    (*comOrigem).*origem = 3;
    comOrigem->Save();
  }
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 5);
}

// Product 1 gets variation 2 linked to it, so 1 becomes a principal with a grid. An inventory
// movement of the principal is refused before any id is taken.
TEST_F(MovimentoProdutoTest, APrincipalWithAGridMovesOnlyInAGridDistribution) {
  InserirProduto(2, "AGUA 500", 1);
  LigarVariacao(1, 1, 2);
  const int64_t gerador = Gerador();
  auto movimento = Movimento(T::tmInventario, 3);
  EXPECT_EQ(Mensagem(*movimento), "Produto 1 possui grade. Movimente uma variação do produto.");
  EXPECT_EQ(Gerador(), gerador);
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 0);

  // Inventory 7, the helper's origin, is marked as a grid distribution. This lets the principal
  // move. Two other movements also pass: one that does not move stock, and one of the variation
  // itself.
  Exec("INSERT INTO TEstInventario (Empresa, IdInventario, Obs) VALUES (1, 7, 'DISTRIBUICAO_GRADE')");
  EXPECT_NO_THROW(Movimento(T::tmInventario, -3)->Save());
  auto semEstoque = Movimento(T::tmVenda, 1);
  semEstoque->IdInventario = 0;
  semEstoque->IdNotaEletronica = 4;
  semEstoque->MovimentaEstoque = false;
  EXPECT_NO_THROW(semEstoque->Save());
  auto variacao = Movimento(T::tmVenda, 1);
  variacao->IdProduto = 2;
  variacao->IdInventario = 0;
  variacao->IdNotaEletronica = 4;
  EXPECT_NO_THROW(variacao->Save());
}

// ---- the negative-stock test ---------------------------------------------------------------------------------

TEST_F(MovimentoProdutoTest, AMovementThatLeavesTheBalanceNegativeIsWrittenAndReported) {
  // The parameter set to false turns the negative-stock check on. Setting it to true turns the
  // check off, as the next test shows.
  Parametro(TParametroEnum::GerEstoqueNegativo, false);
  Saldo(1, 1, 1, 2);
  Main().StartTransaction({0, zyl::TIsolationLevel::ReadCommitted});
  auto ajuste = Movimento(T::tmInventario, -5);
  // The starting balance is 2, so an adjustment of -5 leaves 2 - 5 = -3. The message reports that
  // result with a comma as the decimal separator.
  EXPECT_EQ(Mensagem(*ajuste), "Produto com estoque negativo !!!\r\nProduto.: 000001 - AGUA\r\nQtde Negativa: -3,0000");
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 1);  // the caller's transaction decides
  // Rolling back the caller's transaction is what removes the row written by the reported save.
  Main().Rollback({0, zyl::TIsolationLevel::ReadCommitted});
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 0);

  // After the rollback the balance is 2 again. A sale of 1236.5 gives 2 - 1236.5 = -1234.5, which
  // the message shows with a dot for thousands.
  auto venda = Movimento(T::tmVenda, 1236.5);
  EXPECT_EQ(Mensagem(*venda),
            "Produto com estoque negativo !!!\r\nProduto.: 000001 - AGUA\r\nQtde Negativa: -1.234,5000");
}

// The starting balance is already -4, yet three saves pass. The first has quantity 0. The second
// is `Compra2`, which only moves the ordered column. The third is a purchase return, a kind
// without the check. A sale passes only once the parameter turns the check off.
TEST_F(MovimentoProdutoTest, KindsWithoutTheTestOrWithoutQuantityAreNotTested) {
  Parametro(TParametroEnum::GerEstoqueNegativo, false);
  Saldo(1, 1, 1, -4);
  EXPECT_EQ(Mensagem(*Movimento(T::tmInventario, 0)), "(gravou)");
  EXPECT_EQ(Mensagem(*Movimento(T::tmCompra2, 3)), "(gravou)");
  EXPECT_EQ(Mensagem(*Movimento(T::tmDevolucaoCompra, 1)), "(gravou)");
  Parametro(TParametroEnum::GerEstoqueNegativo, true);
  EXPECT_EQ(Mensagem(*Movimento(T::tmVenda, 1)), "(gravou)");
}

// ---- the balances follow the rows ------------------------------------------------------------------------------

TEST_F(MovimentoProdutoTest, ASavedAgainMovementMovesOnlyTheDifference) {
  // Saving the same movement again updates its one row. The balance moves only by the difference,
  // 5 - 3 = 2, so it ends at -5/5 and not -8/8.
  auto venda = Movimento(T::tmVenda, 3);
  venda->Save();
  venda->Qtde = 5;
  venda->Save();
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 1);
  EXPECT_EQ(Balanco(), "-5.0000|5.0000|0.0000|0.0000");

  // An invalid movement, or one that does not move stock, contributes nothing. Restoring both
  // flags brings the full -5/5 back.
  venda->Valido = false;
  venda->Save();
  EXPECT_EQ(Balanco(), "0.0000|0.0000|0.0000|0.0000");
  venda->Valido = true;
  venda->MovimentaEstoque = false;
  venda->Save();
  EXPECT_EQ(Balanco(), "0.0000|0.0000|0.0000|0.0000");
  venda->MovimentaEstoque = true;
  venda->Save();
  EXPECT_EQ(Balanco(), "-5.0000|5.0000|0.0000|0.0000");

  // Deleting the rows directly, outside any record, also brings the balance back to zero.
  Exec("DELETE FROM TEstProdutoMovimento");
  EXPECT_EQ(Balanco(), "0.0000|0.0000|0.0000|0.0000");
}

// ---- write conflicts ------------------------------------------------------------------------------------------

TEST(RetentativaTest, ConflictsAreRetriedWithGrowingWaits) {
  std::vector<milliseconds> esperas;
  int execucoes = 0;
  ExecutarComRetentativa(
      [&] {
        // Fails with a deadlock on the first two runs and succeeds on the third. Each of the two
        // failures is followed by one recorded wait, 300 ms and then 0 ms.
        if (++execucoes <= 2) throw zyl::EFirebirdDeadlock("UPDATE X");
      },
      [&](milliseconds espera) { esperas.push_back(espera); });
  EXPECT_EQ(execucoes, 3);
  EXPECT_EQ(esperas, (std::vector<milliseconds>{milliseconds(300), milliseconds(0)}));

  execucoes = 0;
  esperas.clear();
  // An exception that is not a conflict propagates from the first run, with no wait and no retry.
  EXPECT_THROW(ExecutarComRetentativa(
                   [&] {
                     ++execucoes;
                     throw zyl::ZylException("outra falha");
                   },
                   [&](milliseconds espera) { esperas.push_back(espera); }),
               zyl::ZylException);
  EXPECT_EQ(execucoes, 1);
  EXPECT_TRUE(esperas.empty());
}

// Six runs that all conflict: the first plus five retries, with the waits recorded below. The
// sixth failure is rethrown with the attempt count appended to its message.
TEST_F(MovimentoProdutoTest, TheSixthConflictRollsBackTheTransactionAndGivesUp) {
  std::vector<milliseconds> esperas;
  int execucoes = 0;
  Main().StartTransaction({0, zyl::TIsolationLevel::ReadCommitted});
  // Written inside the transaction, so the zero count at the end proves that giving up rolled the
  // transaction back.
  Exec("INSERT INTO TEstInventario (Empresa, IdInventario) VALUES (1, 1)");
  const zyl::EFirebirdDeadlock conflito("UPDATE TEstProdutoEstoque");
  try {
    ExecutarComRetentativa(
        [&] {
          ++execucoes;
          throw conflito;
        },
        [&](milliseconds espera) { esperas.push_back(espera); });
    FAIL() << "no failure";
  } catch (const zyl::EFirebirdDeadlock& e) {
    EXPECT_EQ(std::string(e.what()), std::string(conflito.what()) + "\r\n\r\nOperação falhou após 5 tentativas.");
  }
  EXPECT_EQ(execucoes, 6);
  EXPECT_EQ(esperas, (std::vector<milliseconds>{milliseconds(300), milliseconds(0), milliseconds(300),
                                                milliseconds(1200), milliseconds(2700)}));
  EXPECT_FALSE(Main().InTransaction());
  EXPECT_EQ(Contar("TEstInventario"), 0);
}

// Another connection holds the balance row: the movement waits for it, meets the conflict when it commits,
// and writes its row once on the next try.
TEST_F(MovimentoProdutoTest, ABalanceRowHeldByAnotherConnectionIsRetriedAndWrittenOnce) {
  // Starts with a balance of 0. The other connection adds 10 to the row and holds it uncommitted
  // for a second.
  Saldo(1, 1, 1, 0);
  // Held for a second, so the sale meets the row still uncommitted even on a loaded machine.
  mardo::test::TInsercaoConcorrente outra(Path(), "UPDATE TEstProdutoEstoque SET EstDisponivel = EstDisponivel + 10",
                                          milliseconds(1000));

  std::vector<milliseconds> esperas;
  auto venda = Movimento(T::tmVenda, 3);
  venda->Esperar = [&](milliseconds espera) { esperas.push_back(espera); };
  Main().StartTransaction({0, zyl::TIsolationLevel::ReadCommitted});
  venda->Save();
  Main().Commit({0, zyl::TIsolationLevel::ReadCommitted});
  outra.Terminar();

  // Only one wait, so the first retry succeeds. The balance is 0 + 10 from the other connection -
  // 3 for the sale = 7 available, with 3 reserved.
  EXPECT_EQ(esperas, (std::vector<milliseconds>{milliseconds(300)}));
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 1);
  EXPECT_EQ(Balanco(), "7.0000|3.0000|0.0000|0.0000");
}

}  // namespace
}  // namespace vexa
