#pragma once

// Order lines need products as well as the order's registers: groups of goods (1) and services (2) with
// their sub-groups, ICMS group 600, warehouse 1, the catalogue's own services in the product's registry, an
// order of TPedidoTeste whose lines the tests use, and the audit trail in memory.

#include "catalog/RegistroServicosProduto.h"
#include "catalog/products/Produto.h"
#include "catalog/products/ServicosProduto.h"
#include "orders/Auditoria.h"
#include "orders/items/ItemPedido.h"
#include "orders/items/ItensPedido.h"
#include "orders/items/PromocaoProduto.h"
#include "tests/orders/kinds/PedidoTeste.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

class ItemPedidoTest : public PedidoTest {
protected:
  static constexpr int kGrupoServicos = 2;

  void SetUp() override {
    PedidoTest::SetUp();
    anteriores_ = ServicosProduto();
    RegistrarServicosProduto();
    Limpar({"TEstProdutoMovimentoLote", "TEstProdutoLote", "TEstProdutoNumSerie", "TEstProdutoComposicao",
            "TEstProdutoEstoque", "TEstProdutoEmpresa", "TEstProduto", "TEstSubGrupo", "TEstGrupo", "TEstTributacao",
            "TEstAlmoxarifado", "TEstClasse", "TEstProdutoPromocao", "TEstProdutoCatalogoItem",
            "TVdaProdutoComissionado", "TVdaItemPedidoDefensivo", "TCliPrecoDiferenciado"});
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (1, 'GERAL', 0, 'REV')");
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (2, 'SERVICOS', 1, 'SER')");
    Exec("INSERT INTO TEstGrupo (IdGrupo, Descricao, tipo_produto, Tipo) VALUES (3, 'AGRO', 9, 'REV')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (1, 1, 'GERAL')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (2, 2, 'MAO DE OBRA')");
    Exec("INSERT INTO TEstSubGrupo (IdSubGrupo, IdGrupo, Descricao) VALUES (3, 3, 'DEFENSIVOS')");
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (600, 'TRIBUTADO', 0)");
    // The products' PIS/COFINS group (the default of every product): taxed at the basic rates.
    Exec("DELETE FROM TEstGrupoPisCofins");
    Exec(
        "INSERT INTO TEstGrupoPisCofins (Empresa, IdGrupoPisCofins, Descricao, saida_pis_cst, saida_pis_aliq, "
        "saida_cofins_cst, saida_cofins_aliq) VALUES (1, 1, 'TRIBUTADO', '01', 1.65, '01', 7.6)");
    Exec("INSERT INTO TEstAlmoxarifado (Empresa, IdAlmox, Descricao, Ativo) VALUES (1, 1, 'LOJA', 'S')");
    Parametro(zyl::TParametroEnum::EstAlmoxPadrao, 1);
    Parametro(zyl::TParametroEnum::GerEstoqueNegativo, true);
    ServicosFinanceiros().RegistrarAuditoria = [this](const std::string& texto) { Auditoria.push_back(texto); };
    NovoPedidoComItens();
  }
  void TearDown() override {
    itens_ = nullptr;
    pedido_.reset();
    SetBuscaPromocao(nullptr);
    ServicosProduto() = anteriores_;
    while (Main().InTransaction()) Main().Rollback({0, zyl::TIsolationLevel::RepeatableRead});
    PedidoTest::TearDown();
  }

  // A product row of sub-group 1 (another with subGrupo), ICMS group 600, with further columns.
  static void Produto(int id, const std::string& descricao, double preco, const std::string& colunas = {},
                      const std::string& valores = {}, int subGrupo = 1) {
    Exec(
        "INSERT INTO TEstProduto (IdProduto, IdProdutoPrincipal, DescComum, Descricao, IdSubGrupo, CodNCM, "
        "IdTributacao, Embalagem, QtdeEmbalagem, VarejoPreco, PrecoVenda" +
        colunas + ") VALUES (" + std::to_string(id) + ", " + std::to_string(id) + ", '" + descricao + "', '" +
        descricao + "', " + std::to_string(subGrupo) + ", '21069090', 600, 'UN', 1, " + std::to_string(preco) + ", " +
        std::to_string(preco) + valores + ")");
  }
  static void Saldo(int produto, double disponivel) {
    Exec("INSERT INTO TEstProdutoEstoque (Empresa, IdProdutoPrincipal, IdProduto, IdAlmox, EstDisponivel) VALUES (1, " +
         std::to_string(produto) + ", " + std::to_string(produto) + ", 1, " + std::to_string(disponivel) + ")");
  }
  // Nature 1 becomes that operation type and price kind.
  static void Natureza(int tipoOperacao, const std::string& preco = "PV", bool movimentaEstoque = true) {
    Exec("UPDATE TEstNatureza SET TipoOperacao = " + std::to_string(tipoOperacao) + ", PrecoUtilizado = '" + preco +
         "', MovimentaEstoque = '" + (movimentaEstoque ? "S" : "N") + "' WHERE IdNatureza = 1");
  }
  static std::unique_ptr<TProduto> CarregarProduto(int id) {
    std::unique_ptr<TProduto> produto = zyl::NewRecord<TProduto>();
    produto->Load(id);
    return produto;
  }
  static double Coluna(const std::string& coluna, int idMovimento) {
    return Scalar("SELECT " + coluna +
                  " FROM TEstProdutoMovimento WHERE Empresa = 1 AND IdMovimento = " + std::to_string(idMovimento))
        .AsFloat();
  }
  static std::string Texto(const std::string& coluna, int idMovimento) {
    return Scalar("SELECT " + coluna +
                  " FROM TEstProdutoMovimento WHERE Empresa = 1 AND IdMovimento = " + std::to_string(idMovimento))
        .AsString();
  }
  static std::string MensagemDe(const std::function<void()>& acao) {
    try {
      acao();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(nada)";
  }

  // A line of the product and quantity, bound to the test's collection (not added).
  std::unique_ptr<TItemPedido> Linha(int idProduto, double qtde) {
    std::unique_ptr<TItemPedido> item = TItemPedido::Criar(CarregarProduto(idProduto), qtde);
    item->SetItens(itens_);
    return item;
  }
  // A fresh order and collection, reading the registers as they are now.
  void NovoPedidoComItens() {
    itens_ = nullptr;
    pedido_ = NovoPedido();
    itens_ = &pedido_->Itens();
  }
  // The order saved as a header, so its lines have an order id.
  void GravarPedido() { pedido_->Save(); }

  std::unique_ptr<TPedidoTeste> pedido_;
  TItensPedido* itens_ = nullptr;  // the order's
  std::vector<std::string> Auditoria;

private:
  TServicosProduto anteriores_;
};

}  // namespace vexa::test
