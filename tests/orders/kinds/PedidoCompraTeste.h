#pragma once

// Purchase kinds over the sales order's fixture: nature 11 (a purchase from a supplier that moves finance
// and stock), supplier 30 with a trade name and credit, products 10 and 11, and the purchase fakes of
// finance and of the fiscal documents.

#include "orders/kinds/ItemPedidoCompra.h"
#include "orders/kinds/PedidoCompra.h"
#include "tests/orders/ServicosComprasFalsos.h"
#include "tests/orders/kinds/PedidoVendaTeste.h"

#include <memory>
#include <string>

namespace vexa::test {

class CompraTest : public PedidoVendaTest {
protected:
  static constexpr int kFornecedor = 30;
  static constexpr int kNaturezaCompra = 11;

  void SetUp() override {
    PedidoVendaTest::SetUp();
    Limpar({"TEstSolicitacao"});
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, EntradaSaida, TipoOperacao, Destinatario, "
        "MovimentaFinanceiro, MovimentaEstoque) VALUES (11, 'COMPRA', 'E', 11, 2, 'S', 'S')");
    compras_.Fornecedores[kFornecedor] = {"DISTRIBUIDORA ALFA LTDA", "ALFA", zyl::Currency::FromDouble(12.5)};
    // The same supplier for finance's own, which reads its row.
    Limpar({"TPagFornecedor"});
    Exec(
        "INSERT INTO TPagFornecedor (IdFornecedor, Empresa, Nome, Fantasia, CreditoSaldo) VALUES (30, 1, "
        "'DISTRIBUIDORA ALFA LTDA', 'ALFA', 12.5)");
    Produto(10, "ARROZ", 10);
    Produto(11, "FEIJAO", 8);
  }

  // The purchase nature's operation type and finance flag.
  static void NaturezaCompra(int tipoOperacao, bool movimentaFinanceiro) {
    Exec("UPDATE TEstNatureza SET TipoOperacao = " + std::to_string(tipoOperacao) + ", MovimentaFinanceiro = '" +
         (movimentaFinanceiro ? "S" : "N") + "' WHERE IdNatureza = 11");
  }
  // A purchase order from supplier 30.
  static std::unique_ptr<TPedidoCompra> NovaCompra() {
    std::unique_ptr<TPedidoCompra> compra = zyl::NewRecord<TPedidoCompra>();
    compra->SetIdFornecedor(kFornecedor);
    return compra;
  }
  // A line of the product, attending the request of that id (0: none), added to the order.
  void AdicionarLinha(TPedido& pedido, int produto, double qtde, int idSolicitacao = 0) {
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, true);
    std::unique_ptr<TItemPedidoCompra> item = TItemPedido::Criar<TItemPedidoCompra>(CarregarProduto(produto), qtde);
    if (idSolicitacao > 0) item->Solicitacao().Load(idSolicitacao);
    item->SetItens(&pedido.Itens());
    pedido.AdicionarItem(std::move(item));
    Parametro(zyl::TParametroEnum::VdaRepetirMesmoItem, false);
  }
  // A request of company 1 for the product, saved; its id.
  static int Solicitacao(int produto, double quantidade, const std::string& descricao = "PEDIR") {
    std::unique_ptr<TSolicitacaoCompra> solicitacao = zyl::NewRecord<TSolicitacaoCompra>();
    solicitacao->IdProduto = produto;
    solicitacao->Quantidade = quantidade;
    solicitacao->IdVendedor = 5;
    solicitacao->Descricao = descricao;
    solicitacao->Save();
    return solicitacao->IdSolicitacao;
  }

  TServicosComprasFalsos compras_;
};

}  // namespace vexa::test
