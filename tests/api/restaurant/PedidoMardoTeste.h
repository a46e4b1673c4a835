#pragma once

// Restaurant orders need what a sale needs (customer, condition, nature, finance in memory) and a menu:
// group and sub-group 1 with its printers, ICMS group 600, attendant 5 with a 10% service commission, and
// products written as rows. Parameters 526, 548 and 549 start off.

#include "api/restaurant/PedidoMardo.h"
#include "api/restaurant/Pizza.h"
#include "foundation/util/Clock.h"
#include "tests/orders/kinds/PedidoTeste.h"

#include <memory>
#include <string>

namespace mardo::test {

class PedidoMardoTest : public vexa::test::PedidoTest {
protected:
  static constexpr int kAtendente = 5;

  void SetUp() override {
    PedidoTest::SetUp();
    Limpar({"TMrdAdicionalItem", "TMrdFilaImpressao", "TMrdProdutosConsumidos", "TMrdMesaCartao", "TMrdMovimentacao",
            "TRegRegistroForma", "TMRDPizzaSabor", "TMRDPizzaTamanho", "TEstProdutoPromocao", "TEstProdutoEmpresa",
            "TEstProduto", "TEstSubGrupo", "TEstGrupo", "TEstTributacao"});
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (1, 'GERAL', 0, 'REV')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao, IdsImpressoras) VALUES (1, 1, 'GERAL', '2,3')");
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (600, 'TRIBUTADO', 0)");
    Exec("UPDATE TVdaComissionado SET Produto1 = 10 WHERE IdComissionado = 5");
    Exec("INSERT INTO TGerUsuario (IdUsuario, Nome, Tipo, ADM) VALUES (7, 'CAIXA', 'U', 'N')");
    Parametro(zyl::TParametroEnum::MardoImprimeComanda, false);
    Parametro(zyl::TParametroEnum::MardoValorCouvert, 0);
    Parametro(zyl::TParametroEnum::MardoValorServicosFixo, 0);
    relogio_->Set(zyl::EncodeDateTime(2026, 12, 13, 20, 30, 0, 0));
  }
  void TearDown() override {
    Exec("DELETE FROM TGerUsuario WHERE IdUsuario = 7");
    PedidoTest::TearDown();
  }

  // A product row of sub-group 1 (printers 2 and 3) with printers 1 and 2 of its own.
  static void Produto(int id, const std::string& descricao, double preco, bool fracionado = false,
                      double meiaPorcao = 0) {
    Exec(zyl::Format(
        "INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, IdSubGrupo, CodNCM, "
        "IdTributacao, Embalagem, QtdeEmbalagem, VarejoPreco, PrecoVenda, Fracionado, VendeMeiaPorcao, "
        "ValorMeiaPorcao, IdsImpressoras) VALUES (%d, %d, '%s', '%s', 1, '21069090', 600, 'UN', 1, %.2f, %.2f, "
        "'%s', '%s', %.2f, '1,2')",
        id, id, descricao, descricao, preco, preco, fracionado ? "S" : "N", meiaPorcao > 0 ? "S" : "N", meiaPorcao));
  }
  // A pizza size whose product is idProduto, and one flavour product per price at that size.
  static void Tamanho(int id, const std::string& descricao, int sabores, int idProduto) {
    Produto(idProduto, "PIZZA " + descricao, 0.01, true);
    Exec(zyl::Format(
        "INSERT INTO TMRDPizzaTamanho (IdTamanho, Descricao, QTDESabores, QTDEPedacos, IdProduto) VALUES (%d, '%s', "
        "%d, 8, %d)",
        id, descricao, sabores, idProduto));
  }

  std::unique_ptr<TPedidoMardo> NovoPedido(int numero = 12) { return TPedidoMardo::Criar(numero, kAtendente); }
  static std::unique_ptr<TItemPedidoMardo> Item(int idProduto, double quantidade = 1) {
    std::unique_ptr<TItemPedidoMardo> item = TItemPedidoMardo::Criar(idProduto);
    item->Quantidade = quantidade;
    return item;
  }
  static zyl::Currency Dinheiro(double valor) { return zyl::Currency::FromDouble(valor); }

  std::shared_ptr<zyl::TFixedClock> relogio_ = std::make_shared<zyl::TFixedClock>();
  zyl::TClockOverride clock_{relogio_};
};

}  // namespace mardo::test
