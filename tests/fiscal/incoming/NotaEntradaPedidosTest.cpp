/*
 * Tests how an incoming invoice works with the purchase orders it receives. The fixture seeds an
 * operation nature, stock nature 11 that moves finance and stock, a cash payment condition, three
 * products, and two orders of supplier 30. The orders are stored as TVdaPedido rows, each with
 * TEstProdutoMovimento lines carrying goods on order. Nota builds an invoice bound to both orders,
 * and the tests check the differences between received and ordered quantities. They also check how
 * saving, concluding and reopening the invoice change the orders' status and goods on order.
 */
#include "finance/RegistroServicosFinanceiros.h"
#include "fiscal/incoming/NotaFiscalEntrada.h"
#include "orders/ServicosFinanceiros.h"
#include "orders/kinds/Pedido.h"
#include "orders/kinds/PedidoFactory.h"
#include "tests/fiscal/incoming/NotaEntradaTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::test {
namespace {

// Two purchase orders of supplier 30 as the order module stores them: order 701 asks for 3 of product 40 and
// 2 of 41, order 702 for 2 of 40 and 1 of 43, each line with its goods on order.
class NotaEntradaPedidosTest : public NotaEntradaTeste {
protected:
  void SetUp() override {
    NotaEntradaTeste::SetUp();
    // The current financial services are kept before RegistrarServicosFinanceiros replaces them,
    // and TearDown puts them back; otherwise later tests would run with this suite's registration.
    anteriores_ = ServicosFinanceiros();
    RegistrarServicosFinanceiros();
    Limpar(
        {"TNFNNota", "TNFNPedidoDeCompra", "TNFNCompetencia", "TNFNOperacaoTributacao", "TNFNOperacao", "TVdaPedido"});
    Exec("INSERT INTO TNFNOperacao (IdOperacao, Descricao) VALUES (1, 'COMPRA')");
    Limpar({"TEstNatureza"});
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, EntradaSaida, TipoOperacao, Destinatario, "
        "MovimentaFinanceiro, MovimentaEstoque) VALUES (11, 'COMPRA', 'E', 11, 2, 'S', 'S')");
    Exec("INSERT INTO TEstNatureza (IdNatureza, Descricao, EntradaSaida, TipoOperacao) VALUES (1, 'VENDA', 'S', 1)");
    Limpar({"TVdaCondicao"});
    Exec("INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, FormaPrincipal) VALUES (1, 'A VISTA', 0, 'DINHEIRO')");
    InserirProduto(40, "SUCO");
    InserirProduto(41, "AGUA");
    InserirProduto(43, "CHA");
    Pedido(701, {{40, 3}, {41, 2}});
    Pedido(702, {{40, 2}, {43, 1}});
  }

  void TearDown() override {
    ServicosFinanceiros() = anteriores_;
    NotaEntradaTeste::TearDown();
  }

  // Inserts the order as type 11, status 1, of supplier 30 with nature 11. It then adds one
  // movement per line, with Qtde and EstPedido both set to the quantity, and movement type 9.
  static void Pedido(int id, std::initializer_list<std::pair<int, double>> linhas) {
    Exec("INSERT INTO TVdaPedido (Empresa, IdPedido, TipoVenda, Status, IdFornecedor, IdNatureza) VALUES (1, " +
         std::to_string(id) + ", 11, 1, 30, 11)");
    // The static counter keeps movement ids unique across every call in the process: the first
    // line gets 8001.
    static int movimento = 8000;
    for (const auto& [produto, qtde] : linhas)
      Exec(
          "INSERT INTO TEstProdutoMovimento (Empresa, IdMovimento, IdPedido, IdProduto, IdProdutoPrincipal, "
          "Descricao, Qtde, EstPedido, IdTipoMovimento) VALUES (1, " +
          std::to_string(++movimento) + ", " + std::to_string(id) + ", " + std::to_string(produto) + ", " +
          std::to_string(produto) + ", 'LINHA', " + std::to_string(qtde) + ", " + std::to_string(qtde) + ", 9)");
  }
  static int Status(int id) {
    return Scalar("SELECT Status FROM TVdaPedido WHERE IdPedido = " + std::to_string(id)).AsInteger();
  }
  // Sums goods still on order over all the order's lines; for order 701 this starts at 3 + 2 = 5.
  static double EstPedido(int id) {
    return Scalar("SELECT SUM(EstPedido) FROM TEstProdutoMovimento WHERE IdPedido = " + std::to_string(id)).AsFloat();
  }

  // An invoice of supplier 30 receiving both orders: 4 of product 40 and 3 of 41.
  std::unique_ptr<TNotaFiscalEntrada> Nota(TSituacaoNotaEntrada situacao) {
    auto nota = zyl::NewRecord<TNotaFiscalEntrada>(0);
    nota->SetIdFornecedor(30);
    nota->Situacao = situacao;
    nota->IdAlmoxarifado = 1;
    for (const auto& [produto, qtde] : {std::pair{40, 4.0}, std::pair{41, 3.0}}) {
      auto item = zyl::NewRecord<TItemNFEntrada>();
      item->Load(produto);
      item->SetQuantidade(qtde);
      // The gross total is 10 per unit: 40 for product 40 and 30 for product 41.
      item->SetTotalBruto(qtde * 10);
      item->TributacaoICMS.CST = "00";
      nota->AdicionarItem(std::move(item));
    }
    // Both orders are loaded as type 11 through the factory and attached. This binding is what the
    // difference calculation and the saved order links work from.
    nota->Pedidos().Add(TPedidoFactory::CarregarPedidoDoTipo(701, 11));
    nota->Pedidos().Add(TPedidoFactory::CarregarPedidoDoTipo(702, 11));
    return nota;
  }

private:
  TServicosFinanceiros anteriores_;
};

// Ordered totals over both orders are 3 + 2 = 5 of product 40 against 4 received, and 1 of product
// 43 with none received. Product 41 has 2 ordered against 3 received, an excess, so it is not
// listed. The list holds 40 then 43.
TEST_F(NotaEntradaPedidosTest, LessThanOrderedAndMissingProductsAreDifferencesButAnExcessIsNot) {
  auto nota = Nota(TSituacaoNotaEntrada::Aberta);
  nota->CalcularDiferencas();
  TProdutosComDiferenca& diferencas = nota->ProdutosComDiferenca();
  ASSERT_EQ(diferencas.Count(), 2);
  EXPECT_EQ(diferencas.GetItem(0).IdProduto, 40);
  EXPECT_EQ(diferencas.GetItem(0).Descricao, "SUCO");
  EXPECT_DOUBLE_EQ(diferencas.GetItem(0).QtdeRecebida, 4);
  EXPECT_DOUBLE_EQ(diferencas.GetItem(0).QtdePedida, 5);
  EXPECT_EQ(diferencas.GetItem(1).IdProduto, 43);
  EXPECT_DOUBLE_EQ(diferencas.GetItem(1).QtdeRecebida, 0);
  EXPECT_DOUBLE_EQ(diferencas.GetItem(1).QtdePedida, 1);

  // Saved and loaded again, the invoice finds its orders and the same differences.
  nota->Save();
  auto lida = zyl::NewRecord<TNotaFiscalEntrada>();
  lida->Load(nota->IdNota);
  EXPECT_EQ(lida->Pedidos().GetCount(), 2);
  EXPECT_EQ(lida->ProdutosComDiferenca().Count(), 2);
}

// Saving an open invoice stores one TNFNPedidoDeCompra link per order but leaves order 701 at
// status 1 with 5 on order. Concluding moves both orders to status 5 and clears the goods on
// order. Reopening a loaded copy brings the orders back to status 1, restores order 702's 2 + 1 =
// 3, removes the links and marks the invoice ESTORNADA.
TEST_F(NotaEntradaPedidosTest, AConcludedInvoiceConcludesTheReceiptsAndReopeningUndoesThem) {
  auto aberta = Nota(TSituacaoNotaEntrada::Aberta);
  aberta->Save();
  EXPECT_EQ(Contar("TNFNPedidoDeCompra", "IdNota = " + std::to_string(aberta->IdNota)), 2);
  EXPECT_EQ(Status(701), 1);
  EXPECT_DOUBLE_EQ(EstPedido(701), 5);

  aberta->Situacao = TSituacaoNotaEntrada::Concluida;
  aberta->Save();
  EXPECT_EQ(Status(701), 5);
  EXPECT_EQ(Status(702), 5);
  EXPECT_DOUBLE_EQ(EstPedido(701), 0);

  auto lida = zyl::NewRecord<TNotaFiscalEntrada>();
  lida->Load(aberta->IdNota);
  lida->Reabrir();
  EXPECT_EQ(Status(701), 1);
  EXPECT_EQ(Status(702), 1);
  EXPECT_DOUBLE_EQ(EstPedido(702), 3);
  EXPECT_EQ(Contar("TNFNPedidoDeCompra"), 0);
  EXPECT_EQ(Scalar("SELECT Situacao FROM TNFNNota").AsString(), "ESTORNADA");
}

}  // namespace
}  // namespace vexa::test
