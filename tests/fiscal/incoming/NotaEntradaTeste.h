/*
 * TNotaFalsa implements INotaFiscalEntrada through public fields that its getters return. It has
 * fixed answers elsewhere: both states are MT and the operation is never interstate.
 * NotaEntradaTeste inserts suite-wide rows once in SetUpTestSuite. Before each test it swaps in
 * the product services, sets a normal-regime company and allows negative stock. It also makes
 * product 999 the generic product and points nota_ at invoice 50 of supplier 30. Item builds items
 * bound to nota_, so whatever an item asks its invoice is answered from those fields.
 */
#pragma once

// What the incoming-invoice tests share: the catalogue's product fixture with CFOPs, NCMs, an ICMS group of
// substitution, a supplier and the generic product, and a small invoice that answers its items' questions.

#include "catalog/RegistroServicosProduto.h"
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/incoming/InterfacesNotaEntrada.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "foundation/util/Exception.h"
#include "tests/catalog/products/ProdutoTeste.h"

#include <memory>
#include <string>

namespace vexa::test {

// An invoice of the tests: every answer is a field the test sets.
class TNotaFalsa : public INotaFiscalEntrada {
public:
  int32_t IdNota = 0;
  TSituacaoNotaEntrada Situacao = TSituacaoNotaEntrada::Aberta;
  bool Saida = false;
  // Day 46000 at midnight, the same day the other incoming tests fix their clock to at noon.
  zyl::TDateTime DataChegada{46000.0};
  int32_t IdFornecedor = 0;
  int32_t IdDestinatario = 0;
  int32_t IdAlmoxarifado = 1;
  bool Movimenta = true;
  bool MovimentaContabil = false;
  TFinalidadeNotaEntrada Finalidade = TFinalidadeNotaEntrada::fnNormal;

  int32_t GetIdNota() const override { return IdNota; }
  // The invoice number answers with the id as well, so a test only has to set IdNota.
  int32_t GetNota() const override { return IdNota; }
  TSituacaoNotaEntrada GetSituacao() const override { return Situacao; }
  int32_t GetOrigem() const override { return 0; }
  bool GetEntradaSaida() const override { return Saida; }
  zyl::TDateTime GetDataChegada() const override { return DataChegada; }
  // Getters that return a related object by reference throw instead, so a test that reaches one
  // fails with a message naming what is missing.
  TNaturezaOperacaoEnt& GetNatureza() override { throw zyl::ZylException("sem natureza"); }
  TGrupoPisCofinsColecao& GetGrupoPisCofins() override { throw zyl::ZylException("sem grupos"); }
  int32_t GetIdFornecedor() const override { return IdFornecedor; }
  int32_t GetIdDestinatario() const override { return IdDestinatario; }
  TFornecedor& GetFornecedor() override { throw zyl::ZylException("sem fornecedor"); }
  TCliente& GetDestinatario() override { throw zyl::ZylException("sem destinatario"); }
  int32_t GetIdAlmoxarifado() const override { return IdAlmoxarifado; }
  bool MovimentaEstoque() override { return Movimenta; }
  bool MovimentaEstoqueContabil() override { return MovimentaContabil; }
  bool GetIPIIncluso() const override { return false; }
  bool GetFreteNotaInclusoICMS() const override { return false; }
  bool GetSeguroIncluso() const override { return false; }
  std::string UFEmpresa() override { return "MT"; }
  std::string UFFornecedor() override { return "MT"; }
  bool CreditoOutorgado() override { return false; }
  TContribuinte& Contribuinte() override { throw zyl::ZylException("sem contribuinte"); }
  bool OperacaoInterestadual() override { return false; }
  TFinalidadeNotaEntrada GetFinalidade() const override { return Finalidade; }
  // Does nothing, so an item asking its invoice to recalculate leaves the test's values as they
  // were set.
  void Recalcular() override {}
};

class NotaEntradaTeste : public ProdutoTeste {
public:
  // Runs once per suite, after the product fixture's own setup. CFOPs 1102 and 5102 move stock and
  // 1910 does not. NCM 22021000 points to ICMS group 610 with CEST 0300700, and supplier 30 is
  // created.
  static void SetUpTestSuite() {
    ProdutoTeste::SetUpTestSuite();
    Exec("INSERT INTO TGerCFOP (Codigo, Descricao, MovimentaEstoque) VALUES ('1102', 'COMPRA', 'S')");
    Exec("INSERT INTO TGerCFOP (Codigo, Descricao, MovimentaEstoque) VALUES ('1910', 'BONIFICACAO', 'N')");
    Exec("INSERT INTO TGerCFOP (Codigo, Descricao, MovimentaEstoque) VALUES ('5102', 'VENDA', 'S')");
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao, Tipo) VALUES (610, 'SUBSTITUICAO', 2)");
    Exec("INSERT INTO TEstNcm (Codigo, Excecao, Descricao, IdGrupoICMS) VALUES ('21069090', 0, 'PREPARACOES', 600)");
    Exec("INSERT INTO TEstNcm (Codigo, Excecao, Descricao, IdGrupoICMS) VALUES ('22021000', 0, 'REFRIGERANTES', 610)");
    Exec("INSERT INTO TEstCEST (CEST, NCM, Descricao) VALUES ('0300700', '22021000', 'REFRIGERANTE')");
    Exec("INSERT INTO TPagFornecedor (IdFornecedor, Nome) VALUES (30, 'DISTRIBUIDORA')");
  }

protected:
  // The product services are saved before RegistrarServicosProduto replaces them, and TearDown
  // restores them and clears the company data. The item, movement tax and lot tables are emptied
  // so that counts in one test do not include another test's rows.
  void SetUp() override {
    ProdutoTeste::SetUp();
    anteriores_ = ServicosProduto();
    RegistrarServicosProduto();
    Limpar({"TNFNProduto", "TEstProdutoMovimentoTributos", "TEstProdutoMovimentoLote", "TEstProdutoLote"});
    TDadosEmpresaAtual dados;
    dados.CRT = nfe::TRegimeTributario::crtRegimeNormal;
    SetDadosEmpresaAtual(dados);
    Parametro(zyl::TParametroEnum::VdaProdutoGenerico, 999);
    Parametro(zyl::TParametroEnum::GerEstoqueNegativo, true);
    InserirProduto(999, "PRODUTO GENERICO");
    nota_.IdNota = 50;
    nota_.IdFornecedor = 30;
  }
  void TearDown() override {
    SetDadosEmpresaAtual(std::nullopt);
    ServicosProduto() = anteriores_;
    ProdutoTeste::TearDown();
  }

  // An item of the product, quantity and gross value, bound to the test's invoice.
  std::unique_ptr<TItemNFEntrada> Item(int idProduto, double quantidade, double bruto,
                                       const std::string& cfop = "1102") {
    auto item = zyl::NewRecord<TItemNFEntrada>();
    item->SetNota(&nota_);
    item->Numero = 1;
    item->Load(idProduto);
    item->SetQuantidade(quantidade);
    item->SetTotalBruto(bruto);
    // The unit value is bruto / quantidade, and 0 when the quantity is zero, so there is no
    // division by zero.
    item->ValorUnitario = quantidade != 0 ? bruto / quantidade : 0;
    item->SetCFOP(cfop);
    item->TributacaoICMS.CST = "00";
    return item;
  }

  TNotaFalsa nota_;

private:
  TServicosProduto anteriores_;
};

}  // namespace vexa::test
