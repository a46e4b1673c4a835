#pragma once

// Orders need the registers they link to: the default customer 1, condition 1,
// nature 1 (a sale that moves finance and stock), salesperson 5, the current company in MT, and finance in
// memory. TPedidoTeste is an order kind that makes a fake receipt as its financial record.

#include "catalog/parties/Cliente.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "foundation/data/DatabaseSchema.h"
#include "orders/kinds/Pedido.h"
#include "tests/catalog/parties/CadastroFixture.h"
#include "tests/orders/ServicosFinanceirosFalsos.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vexa::test {

class TPedidoTeste : public TPedido {
public:
  using TPedido::TPedido;
  // Makes the save fail after the header and the dependent deletes.
  bool FalharAposCabecalho = false;
  // Called where the kind deletes its own rows.
  std::function<void()> AoExcluirComplementos;
  // Called where the kind writes its own rows, after the items.
  std::function<void()> AoGravarComplementos;
  // The net total as a header value, without spreading a discount.
  void DefinirTotalLiquido(double valor) { totalLiquido_ = valor; }

  std::unique_ptr<IFinanceiro> CriarFinanceiro() override {
    return ServicoFinanceiro(ServicosFinanceiros().CriarRecebimento, "CriarRecebimento")(1);
  }
  void GravarFinanceiro() override {
    if (FalharAposCabecalho) throw zyl::ZylException("falha injetada");
  }
  void ExcluirComplementos() override {
    if (AoExcluirComplementos) AoExcluirComplementos();
  }
  void GravarComplementos() override {
    if (AoGravarComplementos) AoGravarComplementos();
  }
};

class PedidoTest : public CadastroTest {
protected:
  static constexpr int kClientePadrao = 1;

  void SetUp() override {
    CadastroTest::SetUp();
    Limpar({"TVdaPedido", "TVDAPEDIDORELACIONADO", "TVdaComissaoLiberada", "TVdaPedidoComissao",
            "TEstProdutoMovimentoTributos", "TVdaPedidoForma", "TGerControleFidelidade", "TVdaPedidoLocacaoItem",
            "TEstProdutoMovimento", "TRegRegistro", "TVdaPedidoEndereco", "TVdaConsumidor", "TVdaCondicaoParcela",
            "TVdaCondicao", "TEstNaturezaTipoOperacao", "TEstNatureza", "TVdaComissionado"});
    zyl::SetGenerator("TVDAPEDIDO_EMPRESA_1_GEN", 0);
    TDadosEmpresaAtual empresa;
    empresa.Endereco.IdCidade = kCuiaba;
    empresa.UF = "MT";
    SetDadosEmpresaAtual(empresa);
    Parametro(zyl::TParametroEnum::VdaClienteConsumidor, kClientePadrao);
    Parametro(zyl::TParametroEnum::VdaCondicaoPadrao, 1);
    Parametro(zyl::TParametroEnum::VdaNaturezaPadrao, 1);
    Parametro(zyl::TParametroEnum::VdaVendedorPadrao, 0);
    Cliente(kClientePadrao, "CONSUMIDOR FINAL");
    Exec("INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, QtdeParcela) VALUES (1, 'A VISTA', 0, 1)");
    Exec(
        "INSERT INTO TEstNatureza (IdNatureza, Descricao, TipoOperacao, MovimentaFinanceiro, MovimentaEstoque, "
        "MovimentaEstatistica) VALUES (1, 'VENDA', 1, 'S', 'S', 'N')");
    Exec("INSERT INTO TVdaComissionado (Empresa, IdComissionado, Nome, Ativo) VALUES (1, 5, 'JOANA', 'S')");
  }
  void TearDown() override {
    SetDadosEmpresaAtual(std::nullopt);
    CadastroTest::TearDown();
  }

  static int Cliente(int id, const std::string& nome, bool preCadastro = false, bool ativo = true) {
    std::unique_ptr<TCliente> cliente = zyl::NewRecord<TCliente>();
    cliente->IdCliente = id;
    cliente->Nome = nome;
    cliente->PreCadastro = preCadastro;
    cliente->Ativo = ativo;
    cliente->EnderecoPrincipal().SetIdCidade(kCuiaba);
    cliente->Save();
    return cliente->IdCliente;
  }
  static std::unique_ptr<TPedidoTeste> NovoPedido() { return zyl::NewRecord<TPedidoTeste>(); }
  static std::unique_ptr<TPedidoTeste> Carregado(int id) {
    std::unique_ptr<TPedidoTeste> pedido = NovoPedido();
    pedido->Load(id);
    return pedido;
  }
  static zyl::Variant Valor(const std::string& sql) { return Scalar(sql); }

  TServicosFinanceirosFalsos financeiro_;
};

}  // namespace vexa::test
