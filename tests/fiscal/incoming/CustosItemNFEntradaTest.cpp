/*
 * Tests the per-unit costs, sale price, margin and PMC (maximum consumer price) of an
 * incoming-invoice item, using a subclass that lets each test set the product's stock on hand
 * instead of reading it. Every item is built by the fixture's Item helper on the fixture's
 * invoice. The test then calls CalcularCustos, SetMargemLucro, SetPrecoVenda, PrepararPMC or
 * AtualizarPrecoProduto and checks the fields that call leaves. Costs are per unit: the gross
 * total and its charges divided by the quantity. The ABCFarma hook is set through a shared
 * accessor, so the test that sets it puts nullptr back.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "fiscal/incoming/ItemNFEntrada.h"
#include "tests/fiscal/incoming/NotaEntradaTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa::test {
namespace {

// An item whose product's stock on hand the test sets.
class TItemComSaldo : public TItemNFEntrada {
public:
  using TItemNFEntrada::TItemNFEntrada;
  // Stock returned by the override below; with 0 the item is the only stock, so each average
  // equals the new unit cost.
  double Saldo = 0;

protected:
  double SaldoEstoqueProduto() const override { return Saldo; }
};

class CustosItemNFEntradaTest : public NotaEntradaTeste {
protected:
  // Builds an item on the fixture's invoice with the given quantity, gross total and stock; its
  // unit cost is bruto / quantidade, e.g. 50 / 10 = 5.
  std::unique_ptr<TItemComSaldo> Item(double quantidade, double bruto, double saldo = 0) {
    auto item = zyl::NewRecord<TItemComSaldo>();
    item->SetNota(&nota_);
    item->SetQuantidade(quantidade);
    item->SetTotalBruto(bruto);
    item->Saldo = saldo;
    return item;
  }
};

TEST_F(CustosItemNFEntradaTest, AveragesWeighTheStockOnHand) {
  auto primeira = Item(10, 50);
  primeira->CalcularCustos();
  EXPECT_DOUBLE_EQ(primeira->Custos.Fabrica.Atual, 5);
  EXPECT_DOUBLE_EQ(primeira->Custos.Fabrica.MedioAtual, 5);

  // 10 units at 70 join 10 in stock whose costs were 5, so the new average is (10 x 5 + 10 x 7) /
  // 20 = 6, and the earlier costs move to Anterior.
  auto segunda = Item(10, 70, 10);
  segunda->CustosAtuais.FabricaAtual = 5;
  segunda->CustosAtuais.FabricaMedio = 5;
  segunda->CalcularCustos();
  EXPECT_DOUBLE_EQ(segunda->Custos.Fabrica.Atual, 7);
  EXPECT_DOUBLE_EQ(segunda->Custos.Fabrica.MedioAtual, 6);
  EXPECT_DOUBLE_EQ(segunda->Custos.Fabrica.Anterior, 5);
  EXPECT_DOUBLE_EQ(segunda->Custos.Fabrica.MedioAnterior, 5);

  // A negative stock counts as none.
  segunda->Saldo = -4;
  // With the stock taken as 0 the average is only the new unit cost, 70 / 10 = 7.
  segunda->CalcularCustos();
  EXPECT_DOUBLE_EQ(segunda->Custos.Fabrica.MedioAtual, 7);

  // A zero quantity gives zero unit costs instead of dividing 70 by 0.
  auto zero = Item(0, 70, 10);
  zero->CalcularCustos();
  EXPECT_DOUBLE_EQ(zero->Custos.Fabrica.Atual, 0);
  EXPECT_DOUBLE_EQ(zero->Custos.Nota.Atual, 0);
}

TEST_F(CustosItemNFEntradaTest, InvoiceAndReplacementCostsTakeTheirCharges) {
  auto item = Item(10, 100);
  item->FreteNota = 10;
  item->FreteExtra = 4;
  item->Seguro = 6;
  item->TributacaoIPI.Valor = 5;
  item->Outros = 3;
  item->Acrescimo = 2;
  item->Despesas = 1;
  item->TributacaoICMS.SubValor = 7;
  item->Desconto.EmValor = true;
  item->Desconto.Valor = 20;
  item->IcmsSubExtraRecolher = 8;
  // Both costs are per unit, so the totals in the comments below are divided by the 10 units: 107
  // / 10 = 10.7 and 126 / 10 = 12.6.
  item->CalcularCustos();
  // 100 + 10 + 5 + 3 + 2 + 7 - 20 (the insurance is not in the invoice)
  EXPECT_DOUBLE_EQ(item->Custos.Nota.Atual, 10.7);
  // + 4 + 6 + 8 + 1
  EXPECT_DOUBLE_EQ(item->Custos.Reposicao.Atual, 12.6);

  // ST to collect adds only when positive.
  item->IcmsSubExtraRecolher = -2;
  // Without the 8 of ST the replacement total is 126 - 8 = 118, so 11.8 per unit.
  item->CalcularCustos();
  EXPECT_DOUBLE_EQ(item->Custos.Reposicao.Atual, 11.8);
}

TEST_F(CustosItemNFEntradaTest, PriceByMarkupAndMarginFromPrice) {
  auto item = Item(10, 100);
  item->CalcularCustos();
  // The unit cost left by CalcularCustos is 100 / 10 = 10, the base for the margin and price
  // below.
  item->SetMargemLucro(50);
  EXPECT_DOUBLE_EQ(item->PrecoVenda, 20);  // 10 / (1 - 0.5)
  // Setting a price works the margin back as (price - cost) / price: (40 - 10) / 40 = 75%.
  item->SetPrecoVenda(40);
  EXPECT_DOUBLE_EQ(item->MargemLucro, 75);
  EXPECT_DOUBLE_EQ(item->PrecoVenda, 40);
  // A zero price gives a margin of 100 rather than a division by zero.
  item->SetPrecoVenda(0);
  EXPECT_DOUBLE_EQ(item->MargemLucro, 100);
}

TEST_F(CustosItemNFEntradaTest, APharmacySetsTheABCFarmaMarginThroughItsHook) {
  TDadosEmpresaAtual dados = DadosEmpresaAtual();
  // Type 8 is the company type the test treats as a pharmacy, which sends SetMargemLucro through
  // the ABCFarma hook.
  dados.Tipo = 8;
  SetDadosEmpresaAtual(dados);
  int chamadas = 0;
  // The hook only counts its calls, so the checks below show what SetMargemLucro itself changed.
  RecalculoABCFarma() = [&chamadas](TItemNFEntradaBase&) { ++chamadas; };
  auto item = Item(10, 100);
  item->MargemLucro = 10;
  item->SetMargemLucro(30);
  // Cleared so later tests that set a margin never call a lambda holding a reference to this
  // test's local counter.
  RecalculoABCFarma() = nullptr;
  EXPECT_DOUBLE_EQ(item->AbcFarmaMargem, 30);
  EXPECT_DOUBLE_EQ(item->MargemLucro, 10);
  EXPECT_EQ(chamadas, 1);
}

// One PMC case: the PMC and ANVISA code from the XML and from the supplier link's history, and the
// price and message expected.
struct TCasoPMC {
  std::string nome;
  double pmcXML = 0;
  std::string anvisaXML;
  double pmcHistorico = 0;
  std::string anvisaHistorico;
  double preco = 0;
  std::string mensagem;
};

class PrepararPMCTest : public CustosItemNFEntradaTest, public ::testing::WithParamInterface<TCasoPMC> {};

TEST_P(PrepararPMCTest, PriceAndMessage) {
  const TCasoPMC& caso = GetParam();
  // 4 units for 100, so AbcFarmaCusto is 100 / 4 = 25 in every case.
  auto item = Item(4, 100);
  // A previous message that each case must replace.
  item->AbcFarmaMsg = "anterior";
  item->MedvPMCXML = caso.pmcXML;
  item->MedcProdANVISA = caso.anvisaXML;
  item->VinculoFornecedor.Med_vPMC = caso.pmcHistorico;
  item->VinculoFornecedor.Med_cProdANVISA = caso.anvisaHistorico;
  item->PrepararPMC();
  EXPECT_DOUBLE_EQ(item->AbcFarmaCusto, 25);
  EXPECT_DOUBLE_EQ(item->AbcFarmaPreco, caso.preco);
  EXPECT_EQ(item->AbcFarmaMsg, caso.mensagem);
}

// Builds a named case from the defaults, changing only what the lambda sets; the generator below
// uses the name as the test's suffix.
template <typename F>
TCasoPMC Caso(const std::string& nome, F ajustar) {
  TCasoPMC caso;
  caso.nome = nome;
  ajustar(caso);
  return caso;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PrepararPMCTest,
    ::testing::Values(
        Caso("NoXMLPriceFromHistory",
             [](TCasoPMC& c) {
               c.pmcHistorico = 30;
               c.preco = 30;
               c.mensagem =
                   "PMC definido pelo histórico de movimentação anterior.\r\nPMC não informado no arquivo xml !!!";
             }),
        Caso("NoXMLPriceWithAnvisaCode",
             [](TCasoPMC& c) {
               c.anvisaXML = "1234";
               c.mensagem = "Código da ANVISA no xml 1234.\r\nPMC não informado no arquivo xml !!!";
             }),
        Caso("NoXMLPriceNoAnvisa",
             [](TCasoPMC& c) { c.mensagem = "Produto sem informações referente a ANVISA no arquivo xml."; }),
        Caso("XMLPriceButHistoryWins",
             [](TCasoPMC& c) {
               // The link carries an ANVISA code, so its PMC of 39 is taken over the XML's 41.5,
               // and the message shows the XML value with two decimals.
               c.pmcXML = 41.5;
               c.pmcHistorico = 39;
               c.anvisaHistorico = "1234";
               c.preco = 39;
               c.mensagem =
                   "PMC definido pelo histórico de movimentação anterior.\r\nValor do PMC (41.50) informado no "
                   "arquivo xml !!!";
             }),
        Caso("XMLPriceWithAnvisaCode",
             [](TCasoPMC& c) {
               c.pmcXML = 41.5;
               c.pmcHistorico = 39;  // without the link's ANVISA code the history is not used
               c.anvisaXML = "1234";
               c.preco = 41.5;
               c.mensagem = "Código da ANVISA no xml 1234\r\nValor do PMC (41.50) informado no arquivo xml !!!";
             }),
        Caso("XMLPriceNoAnvisa",
             [](TCasoPMC& c) {
               c.pmcXML = 41.5;
               c.preco = 41.5;
               c.mensagem =
                   "Produto sem código da ANVISA no xml. \r\nValor do PMC (41.50) informado no arquivo xml !!!";
             })),
    [](const ::testing::TestParamInfo<TCasoPMC>& info) { return info.param.nome; });

TEST_F(CustosItemNFEntradaTest, TheProductTakesThePriceOnlyWhenAskedAndDifferent) {
  auto item = zyl::NewRecord<TItemNFEntrada>();
  item->SetNota(&nota_);
  item->Load(999);
  const double antes = item->Produto()->GetPreco();
  item->PrecoVenda = antes + 7;
  item->MargemLucro = 20;
  // AtualizarPreco is still false, so the product's price stays as it was.
  item->AtualizarPrecoProduto();
  EXPECT_DOUBLE_EQ(item->Produto()->GetPreco(), antes);

  item->AtualizarPreco = true;
  item->AtualizarPrecoProduto();
  EXPECT_DOUBLE_EQ(item->Produto()->GetPreco(), antes + 7);
  // A fresh record read from the database shows the new price was saved, not only held in the
  // item's product.
  auto relido = zyl::NewRecord<TProduto>();
  relido->Load(999);
  EXPECT_DOUBLE_EQ(relido->GetPreco(), antes + 7);
}

}  // namespace
}  // namespace vexa::test
