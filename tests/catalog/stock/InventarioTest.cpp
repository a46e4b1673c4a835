/*
 * Tests the stock inventory. A header is saved once together with its items, and each item writes
 * a movement of type 6 in the header's warehouse and moves the product's balance. Batch items also
 * write batch movements and serial numbers are added to the product. The fixture adds a plain
 * product 1 and a batch-controlled product 2, and reads movements back as compact strings. The
 * suites cover refusing a second save, batch balances that must match the new stock, initial stock
 * and batches a new product saves, current stock in sale units, and loading headers.
 */
#include "catalog/stock/Inventario.h"
#include "catalog/stock/NumerosSerieProduto.h"
#include "foundation/data/DatabaseErrors.h"
#include "tests/catalog/CatalogoTeste.h"
#include "tests/catalog/stock/EstoqueProdutoTeste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using test::TEventosCapturados;

class InventarioTest : public test::EstoqueProdutoTeste {
protected:
  void SetUp() override {
    EstoqueProdutoTeste::SetUp();
    InserirProduto(1, "AGUA", 0, ", VarejoPreco", ", 2.5");
    InserirProduto(2, "DIPIRONA", 0, ", ControlaLote, VarejoPreco", ", 'S', 8");
  }

  // Adds an item, loads its product and sets the quantity counted as an adjustment, with negatives
  // reducing stock. Tests read IdMovimento from the returned reference after the save.
  static TItemInventario& Item(TInventario& inventario, int idProduto, double qtde) {
    TItemInventario& item = inventario.Itens().Adicionar();
    item.Load(idProduto);
    item.Qtde = qtde;
    return item;
  }
  // Every movement in id order as product:qtde:type:warehouse:inventory, separated by spaces, with
  // quantities printed to four decimals, so one string compares the whole table.
  static std::string Movimentos() {
    return Scalar(
               "SELECT LIST(IdProduto || ':' || Qtde || ':' || IdTipoMovimento || ':' || IdAlmox || ':' || "
               "IdInventario, ' ') FROM (SELECT * FROM TEstProdutoMovimento ORDER BY IdMovimento)")
        .AsString();
  }
  // The same for batch movements: batch:qtde:origin:status:inventory:type.
  static std::string MovimentosLote() {
    return Scalar(
               "SELECT LIST(Lote || ':' || Qtde || ':' || Origem || ':' || Status || ':' || IdInventario || ':' || "
               "TipoMovimento, ' ') FROM (SELECT * FROM TEstProdutoMovimentoLote ORDER BY IdMovimentoLote)")
        .AsString();
  }
};

// The header in warehouse 5 gets situation ABERTO, type AJU, the current user with id 7, an
// 8-character opening time and the save's date. Water's movement is valued 1 × 2.5 = 2.5,
// warehouse 5 ends with 4, and one update event is raised per item, in item order.
TEST_F(InventarioTest, TwoItemsWriteOneHeaderTwoMovementsAndTwoEvents) {
  InserirProduto(3, "SABAO");
  TEventosCapturados<TProdutoAtualizado> eventos;
  auto inventario = TInventario::Create(5, TTipoMovimentoProduto::tmInventario);
  inventario->Obs = "CONTAGEM";
  TItemInventario& agua = Item(*inventario, 1, 4);
  Item(*inventario, 3, -1.5);
  inventario->Save();

  EXPECT_EQ(inventario->IdInventario, 1);
  EXPECT_EQ(Contar("TEstInventario"), 1);
  EXPECT_EQ(Scalar("SELECT IdAlmox || '|' || Situacao || '|' || Tipo || '|' || Obs || '|' || Usuario || '|' || "
                   "IdUsuario || '|' || BloqueiaProduto || '|' || CHAR_LENGTH(AberturaHora) || '|' || "
                   "IIF(AberturaData = CAST(DataHora AS DATE), 'S', 'N') FROM TEstInventario")
                .AsString(),
            "5|ABERTO|AJU|CONTAGEM|Caixa Sete|7|N|8|S");
  EXPECT_EQ(Movimentos(), "1:4.0000:6:5:1 3:-1.5000:6:5:1");
  EXPECT_EQ(Scalar("SELECT Descricao || '|' || QtdeEmbalagem || '|' || PrVenda || '|' || Valor FROM "
                   "TEstProdutoMovimento WHERE IdProduto = 1")
                .AsString(),
            "AGUA|1.0000|2.5000|2.5000");
  // The item receives the id of the movement written for it.
  EXPECT_EQ(agua.IdMovimento, Scalar("SELECT IdMovimento FROM TEstProdutoMovimento WHERE IdProduto = 1").AsInteger());
  EXPECT_EQ(SaldoProduto(1, 5), 4);
  ASSERT_EQ(eventos.Eventos.size(), 2u);
  EXPECT_EQ(eventos.Eventos[0].IdProduto, 1);
  EXPECT_EQ(eventos.Eventos[1].IdProduto, 3);
}

// A saved inventory is refused on a second save with EErroInventario, and the movement count and
// balance of 4 stay unchanged.
TEST_F(InventarioTest, ASecondSaveIsRefusedAndMovesNothingMore) {
  auto inventario = TInventario::Create(1, TTipoMovimentoProduto::tmInventario);
  Item(*inventario, 1, 4);
  inventario->Save();
  EXPECT_EQ(MensagemDe([&] { inventario->Save(); }),
            "O inventário 1 já foi gravado; gravá-lo outra vez repetiria os movimentos de estoque.");
  EXPECT_THROW(inventario->Save(), EErroInventario);

  // A header loaded from the database counts as saved as well, so adding an item does not allow it
  // to be saved again.
  auto lido = zyl::NewRecord<TInventario>();
  lido->Load(1);
  Item(*lido, 1, 4);
  EXPECT_THROW(lido->Save(), EErroInventario);
  EXPECT_EQ(Contar("TEstInventario"), 1);
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 1);
  EXPECT_EQ(SaldoProduto(1), 4);
}

// The counted stock is 10 − 3 = 7. L1 goes from 5 to 2, so with L2 at 5 the sum is 7 and the save
// passes. With L2 at 4 the sum is 6 and the whole save is refused.
struct LoteConferenciaCaso {
  const char* Nome;
  double SaldoL2;  // the second batch's balance; L1 holds 5 and takes the −3
  const char* Mensagem;
};

class InventarioLoteTest : public InventarioTest, public ::testing::WithParamInterface<LoteConferenciaCaso> {};

// Stock 10, adjustment −3: the batches' new balances must add to 7.
TEST_P(InventarioLoteTest, TheBatchesMustHoldTheNewQuantity) {
  Saldo(2, 2, 1, 10);
  InserirLote(2, "L1", 5, "2030-01-01");
  InserirLote(2, "L2", GetParam().SaldoL2, "2031-01-01");
  auto inventario = TInventario::Create(1, TTipoMovimentoProduto::tmInventario);
  Item(*inventario, 1, 1);
  TItemInventario& item = Item(*inventario, 2, -3);
  // Product 2's two batches with a balance are loaded into the item, and only L1 is given the −3.
  ASSERT_EQ(item.LotesDoItem().Count(), 2);
  item.LotesDoItem().GetLote(0).Quantidade = -3;

  EXPECT_EQ(MensagemDe([&] { inventario->Save(); }), GetParam().Mensagem);
  // Only L1 writes a batch movement. Product 1 has no batches and writes a plain movement only.
  if (std::string(GetParam().Mensagem) == "(nada)") {
    EXPECT_EQ(Movimentos(), "1:1.0000:6:1:1 2:-3.0000:6:1:1");
    EXPECT_EQ(MovimentosLote(), "L1:-3.0000:AJU:V:1:6");
    EXPECT_EQ(SaldoLote(2, "L1"), 2);
  } else {
    // A refusal leaves no header and no movement of either kind, so nothing was saved in part.
    EXPECT_EQ(Contar("TEstInventario"), 0);
    EXPECT_EQ(Contar("TEstProdutoMovimento"), 0);
    EXPECT_EQ(Contar("TEstProdutoMovimentoLote"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Lotes, InventarioLoteTest,
                         ::testing::Values(LoteConferenciaCaso{"AddingToSeven", 5, "(nada)"},
                                           LoteConferenciaCaso{"AddingToSix", 4,
                                                               "Informe o lote de validade do item 002"}),
                         [](const ::testing::TestParamInfo<LoteConferenciaCaso>& info) { return info.param.Nome; });

// The deleted L1 writes −4 under the item's movement and ends at 0. The new L2 with no quantity
// gets a batch row but no movement.
TEST_F(InventarioTest, ADeletedBatchIsEmptiedAndAnUntouchedNewBatchMovesNothing) {
  Saldo(2, 2, 1, 4);
  InserirLote(2, "L1", 4);
  auto inventario = TInventario::Create(1, TTipoMovimentoProduto::tmInventario);
  TItemInventario& item = Item(*inventario, 2, -4);
  item.LotesDoItem().GetLote(0).SetDeletado(true);
  TLoteProduto& novo = item.LotesDoItem().Adicionar();
  novo.Numero = "L2";
  inventario->Save();

  EXPECT_EQ(MovimentosLote(), "L1:-4.0000:AJU:V:1:6");
  EXPECT_EQ(Scalar("SELECT IdMovimento FROM TEstProdutoMovimentoLote").AsInteger(), item.IdMovimento);
  EXPECT_EQ(SaldoLote(2, "L1"), 0);
  EXPECT_EQ(Contar("TEstProdutoLote", "Lote = 'L2' AND IdProdutoPrincipal = 2"), 1);
}

// The counted serial numbers are added beside the existing A1, and the quote in C'3 is stored as
// written.
TEST_F(InventarioTest, CountedSerialNumbersJoinTheProducts) {
  Exec("INSERT INTO TEstProdutoNumSerie (IdProduto, NumeroSerie) VALUES (1, 'A1')");
  auto inventario = TInventario::Create(1, TTipoMovimentoProduto::tmInventario);
  Item(*inventario, 1, 2).NumerosSerie = {"B2", "C'3"};
  inventario->Save();
  EXPECT_EQ(Scalar("SELECT LIST(NumeroSerie, ',') FROM (SELECT NumeroSerie FROM TEstProdutoNumSerie WHERE "
                   "IdProduto = 1 ORDER BY NumeroSerie)")
                .AsString(),
            "A1,B2,C'3");
}

// A new product's initial stock of 5 is saved as an inventory in warehouse 1, with a movement of
// type 6.
TEST_F(InventarioTest, ANewProductsInitialStockIsSavedThroughTheProduct) {
  auto produto = NovoProduto("CAFE", 12);
  produto->EstoqueInicial = 5;
  produto->Save();
  EXPECT_EQ(Contar("TEstInventario", "IdAlmox = 1"), 1);
  EXPECT_EQ(Movimentos(), std::to_string(produto->IdProduto) + ":5.0000:6:1:1");
  EXPECT_EQ(SaldoProduto(produto->IdProduto), 5);

  // Saved again, the product writes no second inventory.
  produto->Save();
  EXPECT_EQ(Contar("TEstInventario"), 1);
}

// The new batch's 3 units become both the product's inventory movement and an AJU batch movement
// of L9.
TEST_F(InventarioTest, ANewBatchProductsBatchesAreSavedThroughTheProduct) {
  auto produto = NovoProduto("AMOXICILINA", 30);
  produto->ControlaLote = true;
  produto->EstoqueInicial = 3;
  TLoteProduto& lote = ComoLotesProduto(produto->GetLotes()).Adicionar();
  lote.Numero = "L9";
  lote.Vencimento = zyl::EncodeDate(2030, 1, 1);
  lote.Quantidade = 3;
  produto->Save();

  EXPECT_EQ(Movimentos(), std::to_string(produto->IdProduto) + ":3.0000:6:1:1");
  EXPECT_EQ(MovimentosLote(), "L9:3.0000:AJU:V:1:6");
  EXPECT_EQ(SaldoLote(produto->IdProduto, "L9"), 3);

  // The product holds what was moved: saved again it moves nothing, and units moved between batches are
  // checked against the stock the first save left.
  produto->Save();
  EXPECT_EQ(Contar("TEstProdutoMovimentoLote"), 1);
  TLotesProduto& lotes = ComoLotesProduto(produto->GetLotes());
  ASSERT_EQ(lotes.Count(), 1);
  // Moving one unit from L9 to L10 nets to 0: the batches end at 2 and 1 and the product stays at
  // 3.
  lotes.GetLote(0).Quantidade = -1;
  TLoteProduto& segundo = lotes.Adicionar();
  segundo.Numero = "L10";
  segundo.Quantidade = 1;
  produto->Save();
  EXPECT_EQ(SaldoLote(produto->IdProduto, "L9"), 2);
  EXPECT_EQ(SaldoLote(produto->IdProduto, "L10"), 1);
  EXPECT_EQ(SaldoProduto(produto->IdProduto), 3);
}

struct EstoqueAtualCaso {
  const char* Nome;
  double Disponivel;  // base units
  int QtdeUnidade;
  bool Fracionado;
  double Esperado;
};

class InventarioEstoqueAtualTest : public InventarioTest, public ::testing::WithParamInterface<EstoqueAtualCaso> {};

// EstoqueAtual converts base units by the unit quantity and cuts decimals unless the item is
// fractional, so 30 / 12 = 2.5 gives 2. A unit of zero or less gives 0. NovaQuantidade is the
// current stock plus Qtde.
TEST_P(InventarioEstoqueAtualTest, CurrentStockIsInSaleUnits) {
  auto item = zyl::NewRecord<TItemInventario>();
  item->Estoque().EstDisponivel = GetParam().Disponivel;
  item->UnidadeMedida.Quantidade = GetParam().QtdeUnidade;
  item->Fracionado = GetParam().Fracionado;
  item->Qtde = 1;
  EXPECT_DOUBLE_EQ(item->EstoqueAtual(), GetParam().Esperado);
  EXPECT_DOUBLE_EQ(item->NovaQuantidade(), GetParam().Esperado + 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, InventarioEstoqueAtualTest,
                         ::testing::Values(EstoqueAtualCaso{"WholeUnitsCut", 10.7, 1, false, 10},
                                           EstoqueAtualCaso{"FractionalKept", 10.7, 1, true, 10.7},
                                           EstoqueAtualCaso{"BoxesOfTwelve", 30, 12, false, 2},
                                           EstoqueAtualCaso{"UnitOfZero", 30, 0, false, 0},
                                           EstoqueAtualCaso{"NegativeUnit", 30, -1, true, 0}),
                         [](const ::testing::TestParamInfo<EstoqueAtualCaso>& info) { return info.param.Nome; });

// Items added before Load are cleared, because only the header is read. The texts map to their
// enum values and 'S' to true.
TEST_F(InventarioTest, AHeaderIsReadWithoutItsItems) {
  Exec(
      "INSERT INTO TEstInventario (Empresa, IdInventario, IdAlmox, Situacao, Tipo, Obs, BloqueiaProduto) VALUES "
      "(1, 4, 2, 'EFETIVADO', 'INV', 'X', 'S')");
  auto inventario = zyl::NewRecord<TInventario>();
  Item(*inventario, 1, 1);
  inventario->Load(4);
  EXPECT_EQ(inventario->IdAlmox, 2);
  EXPECT_EQ(inventario->Situacao, TSituacaoInventario::EFETIVADO);
  EXPECT_EQ(inventario->Tipo, TTipoInventario::INV);
  EXPECT_TRUE(inventario->BloqueiaProduto);
  EXPECT_EQ(inventario->Itens().Count(), 0);

  // A code with no header is refused with this message.
  EXPECT_EQ(MensagemDe([&] { inventario->Load(5); }), "Inventário de estoque não econtrado para código: 5");
}

struct TextoInvalidoCaso {
  const char* Nome;
  const char* Situacao;
  const char* Tipo;
  const char* Mensagem;
};

class InventarioTextoTest : public InventarioTest, public ::testing::WithParamInterface<TextoInvalidoCaso> {};

// A situation or type text outside the known values is refused on load with the converter's
// message.
TEST_P(InventarioTextoTest, AnUnknownTextIsRefused) {
  Exec(std::string("INSERT INTO TEstInventario (Empresa, IdInventario, Situacao, Tipo) VALUES (1, 4, '") +
       GetParam().Situacao + "', '" + GetParam().Tipo + "')");
  auto inventario = zyl::NewRecord<TInventario>();
  EXPECT_EQ(MensagemDe([&] { inventario->Load(4); }), GetParam().Mensagem);
}

INSTANTIATE_TEST_SUITE_P(
    Textos, InventarioTextoTest,
    ::testing::Values(
        TextoInvalidoCaso{"Situacao", "FECHADO", "AJU",
                          "StrToStatusInventario: Conversão falhou!\r\nValor (FECHADO) recebido não é válido"},
        TextoInvalidoCaso{"Tipo", "ABERTO", "XYZ",
                          "StrToTipoInventario: Conversão falhou!\r\nValor (XYZ) recebido não é válido"}),
    [](const ::testing::TestParamInfo<TextoInvalidoCaso>& info) { return info.param.Nome; });

}  // namespace
}  // namespace vexa
