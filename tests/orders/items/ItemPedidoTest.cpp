/*
 * Tests how an order line becomes a stock movement row. A parameterized table checks which signed
 * stock columns each movement kind and order status writes. A second test checks that
 * CortarDecimais truncates without losing a cent to binary error. The fixture tests save lines
 * built by Linha against an order that GravarPedido stores first, then read the movement table
 * back through Coluna and Texto. They cover refusals, kits and their components, re-saves, removal
 * with its audit line, batches, prescriptions and serial numbers.
 */
#include "catalog/stock/MovimentoLote.h"
#include "orders/items/ItemPedido.h"
#include "tests/orders/FinanceiroDosTestes.h"
#include "tests/orders/items/ItemPedidoTeste.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {
namespace {

using T = TTipoMovimentoProduto;

// ---- the stock columns by movement kind ----------------------------------------------------------------

struct CasoColunas {
  const char* Text;
  TTipoMovimentoProduto Tipo;
  uint8_t Status;
  TColunasEstoqueItem Esperado;
};

// Each case gives a movement kind, an order status and the expected signed triple. The status
// changes the result only for sales and service orders, where status 3 drops the middle +1.
class ColunasEstoqueItemTest : public ::testing::TestWithParam<CasoColunas> {};

TEST_P(ColunasEstoqueItemTest, WritesTheKindsColumnsSigned) {
  EXPECT_EQ(ColunasEstoqueItem(GetParam().Tipo, GetParam().Status), GetParam().Esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, ColunasEstoqueItemTest,
    ::testing::Values(CasoColunas{"sale of a pending unregistered order", T::tmVenda, 2, {-1, +1, 0}},
                      CasoColunas{"sale of a registered order", T::tmVenda, 3, {-1, 0, 0}},
                      CasoColunas{"service order pending", T::tmOrdemServico, 1, {-1, +1, 0}},
                      CasoColunas{"service order registered", T::tmOrdemServico, 3, {-1, 0, 0}},
                      CasoColunas{"transfer", T::tmTransferencia, 2, {-1, 0, 0}},
                      CasoColunas{"future delivery dispatch", T::tmEntregaFuturaExpedicao, 2, {-1, 0, 0}},
                      CasoColunas{"purchase", T::tmCompra, 2, {+1, 0, 0}},
                      CasoColunas{"composition", T::tmComposicao, 1, {+1, 0, 0}},
                      CasoColunas{"on order", T::tmCompra2, 1, {0, 0, +1}},
                      CasoColunas{"conditional has no columns", T::tmCondicional, 2, {0, 0, 0}},
                      CasoColunas{"quote has no columns", T::tmOrcamento, 2, {0, 0, 0}}),
    mardo::test::CaseNameOfText{});

TEST(CortarDecimaisTest, CutsWithoutLosingACentToBinaryNoise) {
  struct Caso {
    double x;
    int decimais;
    double esperado;
  };
  // 0.29 x 100 lands just under 29 in binary, so a plain cut would give 28.99; the expected 29
  // needs that noise absorbed first. The 2.675 case shows digits past the cut are dropped, not
  // rounded.
  const Caso casos[] = {
      {0.29 / 1 * 100, 2, 29},                        // 28.999999999999996 in binary
      {1.0 / 3 * 100, 2, 33.33},                      // a real fraction is cut
      {2.675, 2, 2.67},                               // cut, never rounded
      {-12.3456789, 4, -12.3456}, {0.3 * 3, 2, 0.9},  // 0.8999999999999999
  };
  for (const Caso& c : casos) EXPECT_DOUBLE_EQ(CortarDecimais(c.decimais, c.x), c.esperado) << c.x;
}

// ---- the movement ----------------------------------------------------------------------------------------

class MovimentoItemTest : public ItemPedidoTest {};

// The order was never saved, so the line has no order id, and the refusal comes before any
// movement row is written.
TEST_F(MovimentoItemTest, ALineWithoutOrderIdIsRefused) {
  Produto(10, "ARROZ", 5);
  std::unique_ptr<TItemPedido> item = Linha(10, 1);
  EXPECT_EQ(MensagemDe([&] { item->Save(); }), "Id do Pedido não está definido!");
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 0);
}

// 3 units at 5 give a gross of 15. A pending sale takes 3 from available stock and adds 3 to
// reserved, as in the table's first row.
TEST_F(MovimentoItemTest, ASaleOfAPendingOrderTakesOutAndReserves) {
  Produto(10, "ARROZ", 5);
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(10, 3);
  item->Save();
  ASSERT_GT(item->IdMovimento, 0);
  EXPECT_EQ(item->IdTipoMovimento, T::tmVenda);
  EXPECT_DOUBLE_EQ(Coluna("EstDisponivel", item->IdMovimento), -3);
  EXPECT_DOUBLE_EQ(Coluna("EstReservado", item->IdMovimento), 3);
  EXPECT_DOUBLE_EQ(Coluna("EstPedido", item->IdMovimento), 0);
  EXPECT_DOUBLE_EQ(Coluna("TotalBruto", item->IdMovimento), 15);
  EXPECT_DOUBLE_EQ(Coluna("IdPedido", item->IdMovimento), pedido_->IdPedido);
  EXPECT_EQ(Texto("MovimentaFinanceiro", item->IdMovimento), "S");
  EXPECT_DOUBLE_EQ(Coluna("MovimentaEstoque", item->IdMovimento), 1);
}

// Natureza(11) makes nature 1 a purchase, so the same kind of line adds 4 to available stock and
// reserves nothing.
TEST_F(MovimentoItemTest, APurchaseLinePutsInAndNothingElse) {
  Produto(10, "ARROZ", 5);
  Natureza(11);
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(10, 4);
  item->Save();
  EXPECT_EQ(item->IdTipoMovimento, T::tmCompra);
  EXPECT_DOUBLE_EQ(Coluna("EstDisponivel", item->IdMovimento), 4);
  EXPECT_DOUBLE_EQ(Coluna("EstReservado", item->IdMovimento), 0);
}

// With negative stock forbidden, ARROZ without a balance is refused. The message pads its code to
// six digits and writes the quantity with a comma and four decimals. Product 20 in sub-group 2 and
// generic product 30 save without error.
TEST_F(MovimentoItemTest, NegativeStockIsRefusedWithItsTextUnlessServiceOrGeneric) {
  Parametro(zyl::TParametroEnum::GerEstoqueNegativo, false);
  Produto(10, "ARROZ", 5);
  Produto(20, "FRETE", 5, {}, {}, 2);
  Produto(30, "DIVERSOS", 5, ", Generico", ", 'S'");
  GravarPedido();
  std::unique_ptr<TItemPedido> arroz = Linha(10, 2);
  EXPECT_EQ(MensagemDe([&] { arroz->Save(); }),
            "Produto com estoque negativo !!!\r\nProduto.: 000010 - ARROZ\r\nQtde Negativa: -2,0000");
  for (int id : {20, 30}) {
    std::unique_ptr<TItemPedido> item = Linha(id, 2);
    EXPECT_EQ(MensagemDe([&] { item->Save(); }), "(nada)") << id;
  }
}

// The serial is trimmed and replaces the product code in the text only when ControlaNumSerie is
// set.
TEST_F(MovimentoItemTest, ToStringNamesTheSerialOnlyForSerialControlledProducts) {
  Produto(10, "ARROZ", 5);
  Produto(11, "CELULAR", 900, ", ControlaNumSerie", ", 'S'");
  std::unique_ptr<TItemPedido> arroz = Linha(10, 1);
  EXPECT_EQ(arroz->ToString(), "10 - ARROZ");
  std::unique_ptr<TItemPedido> celular = Linha(11, 1);
  celular->NumeroDeSerie = " SN-1 ";
  EXPECT_EQ(celular->ToString(), "CELULAR (SN-1)");
}

// ---- kits -------------------------------------------------------------------------------------------------

TEST_F(MovimentoItemTest, AKitIsSavedBeforeItsComponentsWhichPointToIt) {
  // Composition type 5 with components of 2 and 1 per kit; 3 kits give 6 of the first component.
  Produto(40, "KIT CHURRASCO", 50, ", TipoComposicao", ", 5");
  Produto(41, "CARVAO", 10);
  Produto(42, "SAL GROSSO", 3);
  Exec("INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde) VALUES (40, 41, 2)");
  Exec("INSERT INTO TEstProdutoComposicao (IdProdutoPrincipal, IdProduto, Qtde) VALUES (40, 42, 1)");
  GravarPedido();
  std::unique_ptr<TItemPedido> kit = Linha(40, 3);
  ASSERT_EQ(kit->Composicao().Count(), 2);
  EXPECT_DOUBLE_EQ(kit->Composicao().GetItem(0).Qtde, 6);
  kit->Save();
  // Components get larger movement ids than the kit and point back through IdMovimentoOrigem.
  // Reloading rebuilds a single line holding both components.
  const int componente = kit->Composicao().GetItem(0).IdMovimento;
  EXPECT_GT(componente, kit->IdMovimento);
  EXPECT_DOUBLE_EQ(Coluna("IdMovimentoOrigem", componente), kit->IdMovimento);
  EXPECT_EQ(Texto("Componente", componente), "S");
  // The kit itself moves no stock; its components do.
  EXPECT_DOUBLE_EQ(Coluna("MovimentaEstoque", kit->IdMovimento), 0);

  itens_->Carregar(pedido_->IdPedido);
  ASSERT_EQ(itens_->Count(), 1);
  ASSERT_TRUE(itens_->GetItem(0).TemComposicao());
  EXPECT_EQ(itens_->GetItem(0).Composicao().Count(), 2);
}

TEST_F(MovimentoItemTest, AComponentWithoutItsKitStopsTheLoad) {
  Produto(41, "CARVAO", 10);
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(41, 1);
  // Pointing the line at the nonexistent movement 777 as a component saves fine, but the next load
  // throws with that id.
  item->Componente = true;
  item->IdMovimentoOrigem = 777;
  item->Save();
  EXPECT_EQ(MensagemDe([&] { itens_->Carregar(pedido_->IdPedido); }), "Item não encontrado! IdMovimento 777");
}

// ---- re-saving, removing, batches, prescriptions -----------------------------------------------------------

TEST_F(MovimentoItemTest, AReSaveKeepsTheReturnedAndCancelledQuantities) {
  Produto(10, "ARROZ", 5);
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(10, 5);
  item->Save();
  // Returned and cancelled quantities are set directly in the table. The reload reads them, and
  // the second save writes them back unchanged.
  Exec("UPDATE TEstProdutoMovimento SET QtdeDevolvida = 2, QtdeCancelada = 1 WHERE IdMovimento = " +
       std::to_string(item->IdMovimento));
  itens_->Carregar(pedido_->IdPedido);
  ASSERT_EQ(itens_->Count(), 1);
  EXPECT_DOUBLE_EQ(itens_->GetItem(0).QtdeDevolvidaLida, 2);
  itens_->GetItem(0).Save();
  EXPECT_DOUBLE_EQ(Coluna("QtdeDevolvida", item->IdMovimento), 2);
  EXPECT_DOUBLE_EQ(Coluna("QtdeCancelada", item->IdMovimento), 1);
}

TEST_F(MovimentoItemTest, RemovingALineDeletesItsRowsAndWritesOneAuditLine) {
  Produto(10, "ARROZ", 5);
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(10, 1);
  item->Comissoes().Add(TComissionado::BuscarPorId(5));
  item->Save();
  ASSERT_EQ(Contar("TVdaProdutoComissionado"), 1);
  // ExcluirRegistro deletes the movement row and its salesperson rows and pushes exactly one entry
  // to the fixture's in-memory audit list.
  item->ExcluirRegistro();
  EXPECT_EQ(Contar("TVdaProdutoComissionado"), 0);
  EXPECT_EQ(Contar("TEstProdutoMovimento"), 0);
  ASSERT_EQ(Auditoria.size(), 1u);
  EXPECT_EQ(Auditoria[0], "Item \"10 - ARROZ\" removido (" + pedido_->ToString() + ")");
}

TEST_F(MovimentoItemTest, TheRemovalsAuditLineReachesTheRealTrail) {
  // With the real financial services installed, the audit line goes to TGerAuditoria with the
  // session's user and company 1 instead of the list.
  InstalarFinanceiro(TFinanceiroTeste::Real);
  Exec("DELETE FROM TGerAuditoria");
  Produto(10, "ARROZ", 5);
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(10, 1);
  item->Save();
  item->ExcluirRegistro();
  // The item's double quotes are stored as single quotes, as the desktop programs store them.
  EXPECT_EQ(Scalar("SELECT descricao || '|' || usuario || '|' || idempresa FROM TGerAuditoria").AsString(),
            "Item '10 - ARROZ' removido (" + pedido_->ToString() + ")|Caixa Sete|1");
}

TEST_F(MovimentoItemTest, ConsumedBatchesStayOutgoingWhenSavedTwice) {
  Produto(50, "VACINA", 20, ", ControlaLote", ", 'S'");
  Exec("INSERT INTO TEstProdutoLote (Empresa, IdProdutoPrincipal, Lote, Saldo) VALUES (1, 50, 'L1', 10)");
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(50, 3);
  TLote lote;
  lote.Numero = "L1";
  std::unique_ptr<TMovimentoLote> movimento = TMovimentoLote::CreateComLote(lote);
  movimento->Qtde = 3;
  item->LotesUtilizados().Add(std::move(movimento));
  // The second save must not repeat the batch outflow: the batch rows still sum to -3, and the
  // balance drops once, from 10 to 7.
  item->Save();
  item->Save();
  EXPECT_DOUBLE_EQ(Scalar("SELECT SUM(Qtde) FROM TEstProdutoMovimentoLote").AsFloat(), -3);
  EXPECT_EQ(Scalar("SELECT MAX(Origem) || MAX(Status) FROM TEstProdutoMovimentoLote").AsString(), "MVTR");
  EXPECT_DOUBLE_EQ(Scalar("SELECT Saldo FROM TEstProdutoLote WHERE Lote = 'L1'").AsFloat(), 7);
}

TEST_F(MovimentoItemTest, PrescriptionsAreRewrittenWithTheCpfAsDigits) {
  // The formatted CPF is stored as digits only, and the second save rewrites the single row
  // instead of adding another.
  Produto(60, "HERBICIDA", 80, {}, {}, 3);
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(60, 1);
  TItemPedidoDefensivo& receita = item->Defensivos().Adicionar();
  receita.NReceituario = "R-99";
  receita.CPFRespTec = "123.456.789-09";
  item->Save();
  item->Save();
  EXPECT_EQ(Scalar("SELECT COUNT(*) || ':' || MAX(NReceituario) || ':' || MAX(CPFRespTec) FROM "
                   "TVdaItemPedidoDefensivo WHERE IdMovimento = " +
                   std::to_string(item->IdMovimento))
                .AsString(),
            "1:R-99:12345678909");
  TItemPedidoDefensivos lidos;
  lidos.Carregar(item->IdMovimento);
  ASSERT_EQ(lidos.Count(), 1);
  EXPECT_EQ(lidos.GetItem(0).NReceituario, "R-99");
}

TEST_F(MovimentoItemTest, ASerialLeavesTheAvailableList) {
  Produto(11, "CELULAR", 900, ", ControlaNumSerie", ", 'S'");
  // The first serial holds a single quote, doubled in the SQL literal; saving the line removes
  // exactly that serial from the list.
  Exec("INSERT INTO TEstProdutoNumSerie (IdProduto, NumeroSerie) VALUES (11, 'SN''1')");
  Exec("INSERT INTO TEstProdutoNumSerie (IdProduto, NumeroSerie) VALUES (11, 'SN2')");
  GravarPedido();
  std::unique_ptr<TItemPedido> item = Linha(11, 1);
  item->NumeroDeSerie = "SN'1";
  item->Save();
  EXPECT_EQ(Scalar("SELECT LIST(NumeroSerie) FROM TEstProdutoNumSerie").AsString(), "SN2");
}

}  // namespace
}  // namespace vexa::test
