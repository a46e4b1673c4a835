/*
 * Checks that TItemNota::CreateDeItem, given an order item read back from the database, copies the
 * item's values and lots. These include the order id, quantity, unit price, discount and
 * surcharge. The surcharge lands in vOutro, the gross is 3 × 20 = 60, the product code is
 * zero-padded to six digits, and the lot controlled by product 50 is copied with its quantity.
 */
#include "catalog/stock/MovimentoLote.h"
#include "fiscal/items/ItemNota.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"

#include <gtest/gtest.h>

#include <memory>

namespace vexa::test {
namespace {

class ItemNotaPedidoTest : public PedidoVendaTest {};

TEST_F(ItemNotaPedidoTest, ItemOfASavedOrderTakesItsScaledValuesAndLots) {
  // Product 50 controls lots, and lot L1 has a balance of 10, which covers the 3 units used below.
  Produto(50, "VACINA", 20, ", ControlaLote", ", 'S'");
  Exec("INSERT INTO TEstProdutoLote (Empresa, IdProdutoPrincipal, Lote, Saldo) VALUES (1, 50, 'L1', 10)");
  Adicionar(*venda_, {{50, 3}});
  TItemPedido& linha = venda_->Itens().GetItem(0);
  linha.SetDesconto(zyl::Currency::FromDouble(6.25));
  linha.SetAcrescimo(zyl::Currency::FromDouble(1.5));
  TLote lote;
  lote.Numero = "L1";
  std::unique_ptr<TMovimentoLote> movimento = TMovimentoLote::CreateComLote(lote);
  movimento->Qtde = 3;
  linha.LotesUtilizados().Add(std::move(movimento));
  venda_->Save();

  auto lida = zyl::NewRecord<TPedidoVenda>();
  lida->Load(venda_->IdPedido);
  ASSERT_EQ(lida->Itens().Count(), 1);
  // The item is created without a document (nullptr), only from the order line that was reloaded.
  std::unique_ptr<TItemNota> item = TItemNota::CreateDeItem(nullptr, lida->Itens().GetItem(0));
  EXPECT_EQ(item->IdPedido, venda_->IdPedido);
  EXPECT_EQ(item->Qtde, 3);
  EXPECT_EQ(item->Unitario, 20);
  EXPECT_EQ(item->Desconto, 6.25);
  EXPECT_EQ(item->vOutro, 1.5);
  EXPECT_EQ(item->TotalBruto, 60);
  EXPECT_EQ(item->CodigoProduto, "000050");
  EXPECT_TRUE(item->ControlaLote);
  ASSERT_EQ(item->Lotes.GetCount(), 1u);
  EXPECT_EQ(item->Lotes.GetItem(0).nLote, "L1");
  EXPECT_EQ(item->Lotes.GetItem(0).qLote, 3);
}

}  // namespace
}  // namespace vexa::test
