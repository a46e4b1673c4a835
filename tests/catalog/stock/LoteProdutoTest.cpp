/*
 * Tests batch records, batch lists and batch movements for product 1, which the fixture adds with
 * batch control. Batch rows and balances are written directly. The Movimento helper saves a
 * movement of batch L1, and that save moves the batch balance. The tests cover the movement a
 * deleted batch prepares, which batches are listed and in what order, saving a batch row, a grid
 * row's round trip, returns counted against their movement, validation and company filtering on
 * load, and the round trip of origin and status codes.
 */
#include "catalog/stock/LoteProduto.h"
#include "catalog/stock/MovimentoLote.h"
#include "foundation/data/ClientDataSet.h"
#include "foundation/data/DatabaseErrors.h"
#include "foundation/util/ValueErrors.h"
#include "tests/catalog/stock/EstoqueProdutoTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using O = TOrigemMovimentoLote;

class LoteProdutoTest : public test::EstoqueProdutoTeste {
protected:
  void SetUp() override {
    EstoqueProdutoTeste::SetUp();
    InserirProduto(1, "DIPIRONA", 0, ", ControlaLote", ", 'S'");
  }

  // A movement of batch L1 of product 1, saved.
  static std::unique_ptr<TMovimentoLote> Movimento(double qtde, O origem = O::MVT, int32_t idOrigem = 0,
                                                   int32_t idMovimento = 40) {
    // The save happens here, so each call already moves L1's balance and returns the record with
    // its IdMovimentoLote. An IdMovimento of 40 by default groups these movements under one stock
    // movement.
    auto movimento = TMovimentoLote::CreateComLote(TLote{"L1", {}, {}, 0});
    movimento->IdProduto = 1;
    movimento->Qtde = qtde;
    movimento->Origem = origem;
    movimento->IdMovimentoLoteOrigem = idOrigem;
    movimento->IdMovimento = idMovimento;
    movimento->Save();
    return movimento;
  }
  // The quantity returned so far against a movement, read from its row.
  static double Devolvida(int32_t idMovimentoLote) {
    return Scalar("SELECT QtdeDevolvida FROM TEstProdutoMovimentoLote WHERE IdMovimentoLote = " +
                  std::to_string(idMovimentoLote))
        .AsFloat();
  }
};

// ---- batches ---------------------------------------------------------------------------------------------

TEST_F(LoteProdutoTest, ADeletedBatchTakesItsWholeBalanceOut) {
  // A deleted batch prepares a movement of minus its whole balance of 7, ignores the 2 set before
  // and resets its quantity to 0.
  InserirLote(1, "L1", 7);
  auto lote = zyl::NewRecord<TLoteProduto>();
  lote->CarregarPorLote(1, "L1");
  lote->Quantidade = 2;
  lote->SetDeletado(true);
  lote->PrepararMovimento();

  EXPECT_FALSE(lote->Novo);
  EXPECT_EQ(lote->Quantidade, 0);
  EXPECT_EQ(lote->Movimento().Qtde, -7);
  EXPECT_EQ(lote->Movimento().Lote.Numero, "L1");
  EXPECT_EQ(lote->Movimento().Lote.SaldoAtual, 7);
}

// Only company 1's product 1 is listed, and only non-zero balances, so the −1 batch stays while
// ZERO, OUTRO and EMPRESA2 are dropped. The order is by expiry: March, June, then 2026.
// SomaSaldoNovo gives 2 + 3 − 1 = 4.
TEST_F(LoteProdutoTest, OnlyBatchesWithABalanceAreListedEarliestExpiryFirst) {
  InserirLote(1, "ZERO", 0, "2025-01-01");
  InserirLote(1, "JUNHO", 3, "2025-06-01");
  InserirLote(1, "MARCO", 2, "2025-03-01");
  InserirLote(1, "DEVEDOR", -1, "2026-01-01");
  InserirLote(2, "OUTRO", 5, "2024-01-01");
  Exec("INSERT INTO TEstProdutoLote (Empresa, IdProdutoPrincipal, Lote, Saldo) VALUES (2, 1, 'EMPRESA2', 9)");

  TLotesProduto lotes;
  lotes.CarregarComSaldo(1, 1);

  std::vector<std::string> numeros;
  for (const auto& lote : lotes) numeros.push_back(lote->Numero);
  EXPECT_EQ(numeros, (std::vector<std::string>{"MARCO", "JUNHO", "DEVEDOR"}));
  EXPECT_EQ(lotes.GetLote(1).SaldoAtual(), 3);
  EXPECT_EQ(lotes.SomaSaldoNovo(), 4);
}

// The number is looked up in its plain form, two saves leave one row, and the stored balance of 6
// is not overwritten. Loading an unknown number resets the record to a new one with id and balance
// 0.
TEST_F(LoteProdutoTest, ABatchRowIsWrittenOnceWithItsNumberBoundAndNeverItsBalance) {
  InserirLote(1, "L''01", 6);  // the test writes the quote doubled itself
  auto lote = zyl::NewRecord<TLoteProduto>();
  lote->CarregarPorLote(1, "L'01");
  ASSERT_FALSE(lote->Novo);
  lote->Vencimento = zyl::EncodeDate(2030, 5, 1);
  lote->Save();
  lote->Save();

  EXPECT_EQ(Contar("TEstProdutoLote"), 1);
  EXPECT_EQ(Scalar("SELECT Vencimento || '|' || Saldo FROM TEstProdutoLote WHERE Lote = 'L''01'").AsString(),
            "2030-05-01|6.0000");

  lote->CarregarPorLote(1, "SEM LINHA");
  EXPECT_TRUE(lote->Novo);
  EXPECT_EQ(lote->IdProdutoPrincipal, 0);
  EXPECT_EQ(lote->SaldoAtual(), 0);
}

// 2 from the first batch's quantity and 3 from the second's movement give 5. The deleted batch's 5
// and 4 are left out.
TEST_F(LoteProdutoTest, UsedBatchesCountTheirQuantityOrTheirMovementsAndSkipDeletedOnes) {
  TLotesUtilizados lotes;
  lotes.Adicionar().Quantidade = 2;
  lotes.Adicionar().Movimento().Qtde = 3;
  TLoteProduto& deletado = lotes.Adicionar();
  deletado.Quantidade = 5;
  deletado.Movimento().Qtde = 4;
  deletado.SetDeletado(true);

  EXPECT_EQ(lotes.QuantidadeTotal(), 5);
  lotes.DefinirIdProdutoPrincipal(8);
  for (const auto& lote : lotes) EXPECT_EQ(lote->IdProdutoPrincipal, 8);
}

// The EstoqueAtual column carries the loaded balance of 7. Reading the row back restores the
// number, the product, the movement and the Deletado flag.
TEST_F(LoteProdutoTest, AnEditingGridRowGoesInAndComesBack) {
  InserirLote(1, "L1", 7);
  zyl::TClientDataSet grade;
  grade.CreateDataSet({{"IdProduto", zyl::TFieldKind::Integer},
                       {"IdProdutoPrincipal", zyl::TFieldKind::Integer},
                       {"Lote", zyl::TFieldKind::String, 30},
                       {"Fabricacao", zyl::TFieldKind::DateTime},
                       {"Vencimento", zyl::TFieldKind::DateTime},
                       {"EstoqueAtual", zyl::TFieldKind::Float},
                       {"Qtde", zyl::TFieldKind::Float},
                       {"Deletado", zyl::TFieldKind::Boolean}});
  auto lote = zyl::NewRecord<TLoteProduto>();
  lote->CarregarPorLote(1, "L1");
  lote->Movimento().IdProduto = 1;
  lote->Movimento().Qtde = 2.5;
  grade.Append();
  lote->GravarNoDataSet(grade);
  grade.Post();
  EXPECT_EQ(grade.GetFieldValue("EstoqueAtual").AsFloat(), 7);

  grade.SetFieldValue("Deletado", zyl::Variant(true));
  auto lido = zyl::NewRecord<TLoteProduto>();
  lido->LerDoDataSet(grade);
  EXPECT_EQ(lido->Numero, "L1");
  EXPECT_EQ(lido->IdProdutoPrincipal, 1);
  EXPECT_EQ(lido->Movimento().IdProduto, 1);
  EXPECT_EQ(lido->Movimento().Qtde, 2.5);
  EXPECT_TRUE(lido->Deletado());
}

// ---- batch movements -------------------------------------------------------------------------------------

TEST_F(LoteProdutoTest, AMovementMovesItsBatchBalanceUnlessCancelled) {
  // A sale of −4 takes L1 from 10 to 6 and stores company 1, status V, QtdeSngpc equal to Qtde,
  // user 7 and no order. Cancelling it with status C gives the 4 back and updates the same row.
  InserirLote(1, "L1", 10);
  auto venda = Movimento(-4);
  EXPECT_EQ(SaldoLote(1, "L1"), 6);
  EXPECT_EQ(Scalar("SELECT Empresa || '|' || Origem || '|' || Status || '|' || QtdeSngpc || '|' || IdUsuario || '|' "
                   "|| IdMovimento || '|' || COALESCE(IdPedido, -1) FROM TEstProdutoMovimentoLote")
                .AsString(),
            "1|MVT|V|-4.0000|7|40|-1");

  venda->Status = TStatusMovimentoLote::C;
  venda->Save();
  EXPECT_EQ(SaldoLote(1, "L1"), 10);
  EXPECT_EQ(Contar("TEstProdutoMovimentoLote"), 1);
}

// The returns 2 + 3 add up to the sale's 5. Saving one again is not counted twice. A further 1
// would make 6 > 5, so it is refused without a row and L1 stays at 10 − 5 + 5 = 10.
TEST_F(LoteProdutoTest, ReturnsAddUpAgainstTheMovementAndNeverPassIt) {
  InserirLote(1, "L1", 10);
  auto venda = Movimento(-5);
  auto primeira = Movimento(2, O::DEV, venda->IdMovimentoLote);
  EXPECT_EQ(Devolvida(venda->IdMovimentoLote), 2);
  auto segunda = Movimento(3, O::DEV, venda->IdMovimentoLote);
  EXPECT_EQ(Devolvida(venda->IdMovimentoLote), 5);
  // Saving a return again gives back nothing more.
  segunda->Save();
  EXPECT_EQ(Devolvida(venda->IdMovimentoLote), 5);

  const std::string mensagem = MensagemDe([&] { Movimento(1, O::DEV, venda->IdMovimentoLote); });
  EXPECT_EQ(mensagem, "A quantidade devolvida (6) excede a quantidade do movimento de lote 1 (5).");
  EXPECT_EQ(Contar("TEstProdutoMovimentoLote"), 3);
  EXPECT_EQ(Devolvida(venda->IdMovimentoLote), 5);
  EXPECT_EQ(SaldoLote(1, "L1"), 10);
}

// The balance read back is 10 − 2.5 + 1.25 = 8.75.
TEST_F(LoteProdutoTest, QuantitiesKeepTheirDecimalsThroughASaveAndALoad) {
  InserirLote(1, "L1", 10);
  auto venda = Movimento(-2.5);
  Movimento(1.25, O::DEV, venda->IdMovimentoLote);

  auto lido = zyl::NewRecord<TMovimentoLote>();
  lido->Load(venda->IdMovimentoLote);
  EXPECT_EQ(lido->Qtde, -2.5);
  EXPECT_EQ(lido->QtdeDevolvida, 1.25);
  EXPECT_EQ(lido->Lote.SaldoAtual, 8.75);
  lido->Save();
  EXPECT_EQ(Scalar("SELECT Qtde FROM TEstProdutoMovimentoLote WHERE IdMovimentoLote = 1").AsFloat(), -2.5);
}

// Both reasons are reported in one message, joined by CRLF, and nothing is written.
TEST_F(LoteProdutoTest, AnInvalidMovementIsRefusedWithEveryReason) {
  auto movimento = zyl::NewRecord<TMovimentoLote>();
  EXPECT_EQ(MensagemDe([&] { movimento->Save(); }),
            "É necesssário definir para qual lote será a movimentação\r\nÉ necessário definir a quantidade movimentada "
            "do lote");
  EXPECT_THROW(movimento->Save(), zyl::EValidationError);
  EXPECT_EQ(Contar("TEstProdutoMovimentoLote"), 0);
}

// Only movements of company 1 are found, so movement 9 of company 2 reads as not found.
TEST_F(LoteProdutoTest, OnlyTheCurrentCompanysMovementIsLoaded) {
  InserirLote(1, "L1", 10);
  Exec("INSERT INTO TEstProdutoLote (Empresa, IdProdutoPrincipal, Lote) VALUES (2, 1, 'L1')");
  Exec(
      "INSERT INTO TEstProdutoMovimentoLote (Empresa, IdMovimentoLote, IdProduto, Lote, Qtde) VALUES (2, 9, 1, "
      "'L1', 1)");
  auto movimento = zyl::NewRecord<TMovimentoLote>();
  EXPECT_EQ(MensagemDe([&] { movimento->Load(9); }), "Movimento de lote de código 9 não encontrado.");
  EXPECT_THROW(movimento->Load(9), zyl::ERecordNotFound);
}

struct CodigoCaso {
  const char* Nome;
  const char* Coluna;
  const char* Valor;
};

class LoteCodigoTest : public LoteProdutoTest, public ::testing::WithParamInterface<CodigoCaso> {};

// An origin or status code the enum does not know is refused on load with EConvertError.
TEST_P(LoteCodigoTest, AnUnknownCodeIsRefusedOnLoad) {
  InserirLote(1, "L1", 10);
  Exec(std::string("INSERT INTO TEstProdutoMovimentoLote (Empresa, IdMovimentoLote, IdProduto, Lote, Qtde, ") +
       GetParam().Coluna + ") VALUES (1, 3, 1, 'L1', 1, '" + GetParam().Valor + "')");
  auto movimento = zyl::NewRecord<TMovimentoLote>();
  EXPECT_EQ(MensagemDe([&] { movimento->Load(3); }), "Falha na conversão. Elemento não encontrado no Enumerador!");
  EXPECT_THROW(movimento->Load(3), zyl::EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Codigos, LoteCodigoTest,
                         ::testing::Values(CodigoCaso{"Origem", "Origem", "XYZ"}, CodigoCaso{"Status", "Status", "Z"}),
                         [](const ::testing::TestParamInfo<CodigoCaso>& info) { return info.param.Nome; });

// Each origin and status code converts to its value and back to the same text.
TEST_F(LoteProdutoTest, TheCodesReadBackAsTheyAreWritten) {
  for (const char* codigo : {"MVT", "AJU", "GPC", "DEV"})
    EXPECT_EQ(CodigoOrigemMovimentoLote(OrigemMovimentoLoteDoCodigo(codigo)), codigo);
  for (const char* codigo : {"V", "R", "P", "C", "I", "D"})
    EXPECT_EQ(CodigoStatusMovimentoLote(StatusMovimentoLoteDoCodigo(codigo)), codigo);
}

// Loading by movement 40 returns the two batch movements of 40 and not the one of 41. L2's balance
// is 10 − 3 = 7. The used batches show the quantities as positive 2 and 3, while the movements
// keep −2 and −3.
TEST_F(LoteProdutoTest, AStockMovementsBatchesLoadWithTheirMovements) {
  InserirLote(1, "L1", 10, "2030-01-01");
  InserirLote(1, "L2", 10, "2031-01-01");
  Movimento(-2, O::MVT, 0, 40);
  auto outro = TMovimentoLote::CreateComLote(TLote{"L2", {}, {}, 0});
  outro->IdProduto = 1;
  outro->Qtde = -3;
  outro->IdMovimento = 40;
  outro->Tipo = 5;
  outro->Save();
  Movimento(-1, O::MVT, 0, 41);

  TLotesUtilizados usados;
  usados.CarregarPorMovimento(40);
  ASSERT_EQ(usados.Count(), 2);
  EXPECT_EQ(usados.GetLote(1).Numero, "L2");
  EXPECT_EQ(usados.GetLote(1).SaldoAtual(), 7);
  EXPECT_EQ(usados.GetMovimentoLote(0).Qtde, 2);
  EXPECT_EQ(usados.GetMovimentoLote(1).Qtde, 3);
  EXPECT_EQ(usados.QuantidadeTotal(), 5);

  auto movimentos = zyl::NewCollection<TMovimentosLote>();
  movimentos->CarregarMovimentosLote(40);
  ASSERT_EQ(movimentos->Count(), 2);
  EXPECT_EQ(movimentos->GetMovimentoLote(1).Qtde, -3);
  EXPECT_EQ(movimentos->GetMovimentoLote(1).Tipo, 5);
  auto copias = zyl::NewCollection<TMovimentosLote>();
  copias->AdicionarCopias(*movimentos);
  ASSERT_EQ(copias->Count(), 2);
  // A copy is the same movement of the same batch; the kind is the copy's own.
  EXPECT_EQ(copias->GetMovimentoLote(1).IdMovimentoLote, movimentos->GetMovimentoLote(1).IdMovimentoLote);
  EXPECT_EQ(copias->GetMovimentoLote(1).Lote.Numero, "L2");
  EXPECT_EQ(copias->GetMovimentoLote(1).Tipo, 0);
}

}  // namespace
}  // namespace vexa
