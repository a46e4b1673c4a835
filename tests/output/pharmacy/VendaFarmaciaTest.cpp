// The pharmacy sale's money and lines: what the customer pays beside the Farmácia Popular share and the
// agreement's subsidy and credit prices, the down payment the condition asks of it, the binding of the
// lines to the agreement's lines, their prices and the barcode lookup.

#include "output/pharmacy/VendaFarmacia.h"

#include "foundation/data/DatabaseErrors.h"
#include "output/pharmacy/ItemPedidoFarmacia.h"
#include "tests/output/pharmacy/VendaFarmaciaFixture.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::test {
namespace {

using mardo::test::CaseNameOfText;

// An agreement line of the product at that gross price, approved quantity and per-unit figures.
TItemPBM& LinhaConvenio(TAutorizadorPBM& autorizador, int32_t produto, double precoBruto, int32_t aprovada) {
  // Adicionar returns a reference into the agreement's own list, so fields set through it
  // afterwards are seen by the sale. Tests set credit price, subsidy or discount on it before
  // SetUsaPBM(true), because binding reads them then.
  TItemPBM& linha = autorizador.Itens().Adicionar();
  linha.IdProduto = produto;
  linha.PrecoBruto = precoBruto;
  linha.QtdeAprovada = aprovada;
  return linha;
}

// Converts the Currency to a double for EXPECT_DOUBLE_EQ without changing its scale, so a total of
// 24.00 compares as 24.00.
double Centavos(zyl::Currency valor) {
  return valor.ToDouble();
}

class VendaFarmaciaValoresTest : public VendaFarmaciaTest {
protected:
  // Each test starts from a fresh sale built by the fixture's NovaVenda, with no lines and no
  // benefit switched on.
  void SetUp() override {
    VendaFarmaciaTest::SetUp();
    venda = NovaVenda();
  }
  void TearDown() override {
    // The sale is released before the base teardown runs, so it is gone before the fixture's own
    // state is torn down.
    venda.reset();
    VendaFarmaciaTest::TearDown();
  }
  // The sale on the counting partner, with the benefit on and no line yet.
  TAutorizadorPBM& ComConvenio() {
    // Only the partner is set here; tests add the agreement lines through the returned authoriser
    // and switch the benefit on themselves with SetUsaPBM.
    venda->Autorizador().DefinirParceiro(kParceiroContador);
    return venda->Autorizador();
  }

  // Owned by the fixture so each test can reach it by pointer; reset in TearDown.
  std::unique_ptr<TVendaFarmacia> venda;
};

// ---- totals -----------------------------------------------------------------------------------------------

TEST_F(VendaFarmaciaValoresTest, TheFarmaciaPopularShareIsLeftOutOfWhatTheCustomerPaysAndGoesToTheReceipt) {
  TItemPedidoFarmacia& losartana = Adicionar(*venda, kLosartana, 2);
  Adicionar(*venda, kDipirona, 1);
  venda->SetUsaFarmaciaPopular(true);
  // The listed medicine takes the programme's price (30 x 0.40 a box); the other keeps its own.
  EXPECT_DOUBLE_EQ(losartana.Valor, 12.00);
  // 2 boxes at 12.00 plus the other line's own 10.00 gives 34.00.
  EXPECT_DOUBLE_EQ(venda->TotalLiquido(), 34.00);
  // The programme total is both boxes at the programme price: 2 x 12.00 = 24.00.
  EXPECT_DOUBLE_EQ(Centavos(venda->TotalFarmaciaPopular), 24.00);

  // The shares are set by hand and then summed by CalcularTotais. Without that call the totals
  // below would still hold their earlier values.
  TFPopularItem& linha = losartana.ItemFarmaciaPopular();
  linha.ValorParcelaMS = 18.00;
  linha.ValorParcelaPaciente = 6.00;
  venda->CalcularTotais();

  EXPECT_DOUBLE_EQ(Centavos(venda->TotalParcelaMS), 18.00);
  EXPECT_DOUBLE_EQ(Centavos(venda->TotalParcelaPaciente), 6.00);
  // Only the ministry's share counts as paid by third parties. The customer pays 34.00 - 18.00 =
  // 16.00.
  EXPECT_DOUBLE_EQ(venda->ValorTerceiros(), 18.00);
  EXPECT_DOUBLE_EQ(venda->ValorAReceber(), 16.00);
  // The receipt's agreement value is written only by this call, not by the totals themselves.
  venda->AtualizarValorReceber();
  EXPECT_DOUBLE_EQ(Centavos(venda->Recebimento().GetValorConvenio()), 18.00);
}

TEST_F(VendaFarmaciaValoresTest, TheAgreementsSubsidyAndCreditPricesOfBoundLinesAreLeftOutAndGoToTheReceipt) {
  TAutorizadorPBM& autorizador = ComConvenio();
  // Gross 9.50 with up to 5 approved; the credit price and subsidy below are per unit.
  TItemPBM& linha = LinhaConvenio(autorizador, kDipirona, 9.50, 5);
  linha.PrecoClientePrazo = 2.00;
  linha.TipoSubsidio = kTipoSubsidioInformado;
  linha.Subsidio = 3.00;
  TItemPedidoFarmacia& dipirona = Adicionar(*venda, kDipirona, 2);
  TItemPedidoFarmacia& clonazepam = Adicionar(*venda, kClonazepam, 1);

  venda->SetUsaPBM(true);

  // Only a product with an agreement line binds. Clonazepam has none and keeps its own price of
  // 30.00.
  EXPECT_TRUE(dipirona.VinculadoPBM());
  EXPECT_FALSE(clonazepam.VinculadoPBM());
  EXPECT_DOUBLE_EQ(dipirona.Valor, 9.50);
  // Binding writes the sale's quantity back onto the agreement line.
  EXPECT_EQ(linha.QtdeVendida, 2);
  // Per-unit figures times the 2 units: credit 2 x 2.00 = 4.00 and subsidy 2 x 3.00 = 6.00.
  EXPECT_DOUBLE_EQ(Centavos(venda->TotalPrazoPBM), 4.00);
  EXPECT_DOUBLE_EQ(Centavos(venda->TotalSubsidioPBM), 6.00);
  // Set by the clonazepam line, which is a controlled medicine (see ALineAnswersItsMedicinesData).
  EXPECT_TRUE(venda->TemControlado);
  // 19.00 + 30.00, less 6.00 of subsidy and 4.00 on credit.
  EXPECT_DOUBLE_EQ(venda->ValorAReceber(), 39.00);
  venda->AtualizarValorReceber();
  // Subsidy plus credit, 6.00 + 4.00, is what the agreement pays.
  EXPECT_DOUBLE_EQ(Centavos(venda->Recebimento().GetValorConvenio()), 10.00);
  // The agreement prices the bound line: its ceiling is its whole gross and it has no wholesale price.
  EXPECT_DOUBLE_EQ(dipirona.ValorDescontoMaximo(), 19.00);
  EXPECT_FALSE(dipirona.PossuiPrecoAtacado());
}

// ---- the down payment -----------------------------------------------------------------------------------

struct TCasoEntrada {
  std::string Text;
  double Preco;          // one line of a plain product
  bool ComEntrada;       // the condition asks for a down payment
  // A percentage of what the customer pays. It is compared with the even share, and the larger one
  // is taken.
  double EntradaMinima;  // percentage
  double Esperada;
};

class AjusteEntradaTest : public VendaFarmaciaValoresTest, public testing::WithParamInterface<TCasoEntrada> {};

TEST_P(AjusteEntradaTest, TheDownPaymentFollowsWhatTheCustomerPays) {
  const TCasoEntrada& caso = GetParam();
  // Product 40 is created with the case's price so the only line holds exactly that amount.
  Produto(40, "AVULSO", caso.Preco);
  // Two instalments plus the down payment make three parts. Com_Entrada is written as 'S' or 'N'
  // from the case.
  Exec(std::string("INSERT INTO TVdaCondicao (IdCondicao, Descricao, Tipo, FormaPrincipal, QtdeParcela, Com_Entrada, "
                   "EntradaMinima) VALUES (40, 'ENTRADA', 1, 'CREDIARIO', 2, '") +
       (caso.ComEntrada ? "S" : "N") + "', " + std::to_string(caso.EntradaMinima) + ")");
  venda->SetIdCondicao(40);
  // A down payment typed before counts only where the condition asks for one.
  venda->SetEntrada(caso.ComEntrada ? 0 : 20);
  // Adding the line is what triggers the down-payment calculation; the condition was set before.
  Adicionar(*venda, 40, 1);

  EXPECT_DOUBLE_EQ(venda->Entrada, caso.Esperada);
  // The instalments carry the rest.
  IParcelamento& plano = venda->GetParcelamento();
  zyl::Currency parcelas;
  // The instalments are summed so they can be checked against the remainder, e.g. 100.00 - 33.00 =
  // 67.00.
  for (int i = 0; i < plano.GetQtdeParcelas(); ++i) parcelas += plano.GetParcela(i).Valor;
  EXPECT_DOUBLE_EQ(Centavos(parcelas), caso.Preco - caso.Esperada);
}

// 100 / 3 truncates to 33. A 50% minimum gives 50 and beats 33, while 10% gives 10 and loses to
// it. A 1.50 price keeps 0.50, but 1.00 and 0.80 give none.
INSTANTIATE_TEST_SUITE_P(Casos, AjusteEntradaTest,
                         testing::Values(TCasoEntrada{"100 over three parts is 33", 100.00, true, 0, 33},
                                         TCasoEntrada{"a minimum above the share wins", 100.00, true, 50, 50},
                                         TCasoEntrada{"a minimum below the share does not", 100.00, true, 10, 33},
                                         TCasoEntrada{"less than a unit a part floors at 0.50", 1.50, true, 0, 0.50},
                                         TCasoEntrada{"exactly 1.00 takes none", 1.00, true, 0, 0},
                                         TCasoEntrada{"0.80 takes none", 0.80, true, 0, 0},
                                         TCasoEntrada{"no down payment in the condition", 100.00, false, 0, 0}),
                         CaseNameOfText());

TEST_F(VendaFarmaciaValoresTest, TheDownPaymentCountsOnlyWhatTheCustomerPaysAfterTheAgreement) {
  TAutorizadorPBM& autorizador = ComConvenio();
  TItemPBM& linha = LinhaConvenio(autorizador, kClonazepam, 30.00, 5);
  linha.TipoSubsidio = kTipoSubsidioInformado;
  linha.Subsidio = 20.00;
  Adicionar(*venda, kClonazepam, 5);
  venda->SetUsaPBM(true);

  // The condition is set after binding, so the down payment is worked out from the amount left
  // after the subsidy.
  venda->SetIdCondicao(kCondicaoEntrada);

  // 150.00 less 100.00 of subsidy: Trunc(50 / 3).
  EXPECT_DOUBLE_EQ(venda->Entrada, 16.00);
  // The customer's 50.00 less the 16.00 down payment.
  EXPECT_DOUBLE_EQ(venda->ValorAReceber(), 34.00);
}

// ---- binding --------------------------------------------------------------------------------------------

TEST_F(VendaFarmaciaValoresTest, BindingCutsALineAboveItsApprovedQuantityWithAMessage) {
  TAutorizadorPBM& autorizador = ComConvenio();
  // Only 2 are approved, but the sale asks for 3.
  LinhaConvenio(autorizador, kDipirona, 9.00, 2);
  TItemPedidoFarmacia& dipirona = Adicionar(*venda, kDipirona, 3);

  venda->SetUsaPBM(true);

  EXPECT_TRUE(venda->GetUsaPBM());
  // The line is cut to the approved 2 and the benefit stays on. The total becomes 2 x 9.00 =
  // 18.00.
  EXPECT_DOUBLE_EQ(dipirona.Qtde, 2);
  EXPECT_DOUBLE_EQ(venda->TotalLiquido(), 18.00);
  ASSERT_EQ(Mensagens.size(), 1u);
  // The message names the product as its padded code and description, together with the approved
  // quantity.
  EXPECT_NE(Mensagens[0].find("000020 - DIPIRONA 500MG"), std::string::npos) << Mensagens[0];
  EXPECT_NE(Mensagens[0].find("Qtde Aprovada [2]"), std::string::npos) << Mensagens[0];
}

TEST_F(VendaFarmaciaValoresTest, ALineAddedOrRemovedUnderTheAgreementAddsOrDropsItsOwnLine) {
  TAutorizadorPBM& autorizador = ComConvenio();
  // With the benefit on before adding, each new line appends its own agreement line carrying the
  // sold quantity.
  venda->SetUsaPBM(true);
  TItemPedidoFarmacia& dipirona = Adicionar(*venda, kDipirona, 2);
  Adicionar(*venda, kClonazepam, 1);
  ASSERT_EQ(autorizador.Itens().Count(), 2);
  EXPECT_EQ(autorizador.Itens().Items(0).IdProduto, kDipirona);
  EXPECT_EQ(autorizador.Itens().Items(0).QtdeVendida, 2);
  // Binds the sale line to the agreement line appended for it.
  venda->BuscarLinhaPBM(dipirona);
  ASSERT_TRUE(dipirona.VinculadoPBM());

  // Removing the sale line drops its agreement line, leaving clonazepam's at index 0.
  venda->RemoverItem(dipirona);

  ASSERT_EQ(autorizador.Itens().Count(), 1);
  EXPECT_EQ(autorizador.Itens().Items(0).IdProduto, kClonazepam);
}

TEST_F(VendaFarmaciaValoresTest, ALoadedSaleBindsItsStoredLinesWithoutCuttingThem) {
  ComConvenio();
  venda->SetUsaPBM(true);
  // Its own line, approved for nothing: it was never the agreement's to cut.
  Adicionar(*venda, kDipirona, 2);
  // Messages from building the sale are cleared, so any left afterwards come from Load.
  ASSERT_TRUE(venda->Save());
  Mensagens.clear();

  std::unique_ptr<TVendaFarmacia> lida = NovaVenda();
  lida->Load(venda->IdPedido);

  ASSERT_TRUE(lida->GetUsaPBM());
  // GetItem returns the base line; the cast throws std::bad_cast if it is not a pharmacy line.
  auto& dipirona = dynamic_cast<TItemPedidoFarmacia&>(lida->Itens().GetItem(0));
  EXPECT_TRUE(dipirona.VinculadoPBM());
  EXPECT_DOUBLE_EQ(dipirona.Qtde, 2);
  // Mensagens[0] is streamed only when the check fails, which is when the list is not empty.
  EXPECT_TRUE(Mensagens.empty()) << Mensagens[0];
}

struct TCasoAlterar {
  std::string Text;
  bool UsaPBM;
  int32_t Tipo;   // the transaction's kind
  bool TemLinha;  // the agreement has a line of the product
  double Qtde;    // of the line in the sale
  bool Esperado;
  double QtdeFinal;  // of the line in the sale afterwards
  bool Bloqueada;    // the sale's lock message was shown
};

class PodeAlterarTest : public VendaFarmaciaValoresTest, public testing::WithParamInterface<TCasoAlterar> {};

TEST_P(PodeAlterarTest, AnswersByTheAgreementAndItsApprovedQuantity) {
  const TCasoAlterar& caso = GetParam();
  TAutorizadorPBM& autorizador = ComConvenio();
  // Kinds 2 and 4 lock the sale against changes (see the cases below).
  autorizador.PBM().Tipo = caso.Tipo;
  if (caso.TemLinha) LinhaConvenio(autorizador, kDipirona, 9.00, 2);
  TItemPedidoFarmacia& dipirona = Adicionar(*venda, kDipirona, caso.Qtde);
  // Switched on without binding: the answer itself looks for the line.
  if (caso.UsaPBM) {
    venda->SetUsaPBM(true);
    // Binding in SetUsaPBM may already have cut the quantity to 2. It is unbound and set back to
    // the case's quantity, then the messages are cleared, so only PodeAlterar acts on the line.
    dipirona.Vincular(0);
    dipirona.SetQtde(caso.Qtde);
    Mensagens.clear();
  }

  EXPECT_EQ(venda->PodeAlterar(dipirona), caso.Esperado);

  EXPECT_DOUBLE_EQ(dipirona.Qtde, caso.QtdeFinal);
  EXPECT_EQ(!Mensagens.empty() && Mensagens[0] == "Venda bloqueada para inserção de novos itens !!! ", caso.Bloqueada);
  // Where the benefit is on, the line exists and the kind does not lock, PodeAlterar binds the
  // line itself and prices it at the agreement's 9.00.
  if (caso.UsaPBM && caso.TemLinha && caso.Tipo != 2 && caso.Tipo != 4) {
    EXPECT_TRUE(dipirona.VinculadoPBM());
    EXPECT_DOUBLE_EQ(dipirona.Valor, 9.00);
  }
}

// With a line approved for 2, a quantity of 1 or 2 may not be changed. A quantity of 3 may be
// changed and is cut to 2. Kinds 2 and 4 refuse and show the lock message.
INSTANTIATE_TEST_SUITE_P(
    Casos, PodeAlterarTest,
    testing::Values(TCasoAlterar{"without the agreement", false, 2, true, 3, true, 3, false},
                    TCasoAlterar{"transaction kind 2 locks the sale", true, 2, true, 1, false, 1, true},
                    TCasoAlterar{"transaction kind 4 locks the sale", true, 4, true, 1, false, 1, true},
                    TCasoAlterar{"a product the agreement lacks", true, 0, false, 3, true, 3, false},
                    TCasoAlterar{"bound at its approved quantity", true, 0, true, 2, false, 2, false},
                    TCasoAlterar{"bound below its approved quantity", true, 0, true, 1, false, 1, false},
                    TCasoAlterar{"bound above is cut to it", true, 0, true, 3, true, 2, false}),
    CaseNameOfText());

struct TCasoLimite {
  std::string Text;
  int16_t Parceiro;
  double Valor;
  double Esperado;
};

class LimitarPrecoItemTest : public VendaFarmaciaValoresTest, public testing::WithParamInterface<TCasoLimite> {};

TEST_P(LimitarPrecoItemTest, ABoundLineIsCappedAtItsApprovedQuantityExceptForTrnCentre) {
  const TCasoLimite& caso = GetParam();
  TAutorizadorPBM& autorizador = venda->Autorizador();
  autorizador.DefinirParceiro(caso.Parceiro);
  LinhaConvenio(autorizador, kDipirona, 9.00, 2);
  TItemPedidoFarmacia& dipirona = Adicionar(*venda, kDipirona, 1);
  venda->SetUsaPBM(true);
  ASSERT_TRUE(dipirona.VinculadoPBM());

  // The value is passed by reference and may be lowered, so a copy of the case's value is passed
  // in.
  double valor = caso.Valor;
  venda->LimitarPrecoItem(dipirona, valor);

  EXPECT_DOUBLE_EQ(valor, caso.Esperado);
}

// For VidaLink and Funcional Card, 5 becomes the approved 2 and 1 stays 1. TRN Centre keeps 5.
INSTANTIATE_TEST_SUITE_P(Casos, LimitarPrecoItemTest,
                         testing::Values(TCasoLimite{"VidaLink above", kParceiroVidaLink, 5, 2},
                                         TCasoLimite{"VidaLink below keeps the smaller", kParceiroVidaLink, 1, 1},
                                         TCasoLimite{"Funcional Card above", kParceiroFuncionalCard, 5, 2},
                                         TCasoLimite{"TRN Centre is not capped", kParceiroTrnCentre, 5, 5}),
                         CaseNameOfText());

TEST_F(VendaFarmaciaValoresTest, AnUnboundLineOrASaleWithoutTheAgreementIsNotCapped) {
  TAutorizadorPBM& autorizador = ComConvenio();
  LinhaConvenio(autorizador, kDipirona, 9.00, 2);
  TItemPedidoFarmacia& clonazepam = Adicionar(*venda, kClonazepam, 1);
  TItemPedidoFarmacia& dipirona = Adicionar(*venda, kDipirona, 1);
  double valor = 5;
  // The benefit is not on yet, so the line is unbound and 5 stays, even though the agreement has a
  // line of the product.
  venda->LimitarPrecoItem(dipirona, valor);
  EXPECT_DOUBLE_EQ(valor, 5);

  venda->SetUsaPBM(true);
  // After the switch, clonazepam has no agreement line and is still not capped.
  venda->LimitarPrecoItem(clonazepam, valor);
  EXPECT_DOUBLE_EQ(valor, 5);
}

// ---- prices ---------------------------------------------------------------------------------------------

struct TCasoPrecoPopular {
  std::string Text;
  double ParcelaMS;  // already granted before the switch
  double Desconto;   // after
};

class PrecoFarmaciaPopularTest : public VendaFarmaciaValoresTest,
                                 public testing::WithParamInterface<TCasoPrecoPopular> {};

TEST_P(PrecoFarmaciaPopularTest, TheProgrammesPriceKeepsTheDiscountOnlyOnceAShareWasGranted) {
  const TCasoPrecoPopular& caso = GetParam();
  TItemPedidoFarmacia& losartana = Adicionar(*venda, kLosartana, 1);
  // The line is at its own price of 25.00 with a 2.00 discount before the switch.
  losartana.SetDesconto(zyl::Currency::FromDouble(2.00));
  losartana.ItemFarmaciaPopular().ValorParcelaMS = caso.ParcelaMS;
  venda->CalcularTotais();
  ASSERT_DOUBLE_EQ(losartana.Valor, 25.00);

  // The switch reprices the line to the programme's 12.00. The discount survives only if a
  // ministry share was already granted.
  venda->SetUsaFarmaciaPopular(true);

  EXPECT_TRUE(venda->GetUsaFarmaciaPopular());
  EXPECT_DOUBLE_EQ(losartana.Valor, 12.00);
  EXPECT_DOUBLE_EQ(Centavos(losartana.Desconto), caso.Desconto);
  EXPECT_FALSE(losartana.PossuiPrecoAtacado());
}

INSTANTIATE_TEST_SUITE_P(Casos, PrecoFarmaciaPopularTest,
                         testing::Values(TCasoPrecoPopular{"no share yet zeroes the discount", 0, 0},
                                         TCasoPrecoPopular{"a granted share keeps it", 5.00, 2.00}),
                         CaseNameOfText());

TEST_F(VendaFarmaciaValoresTest, ABoundLineIsPricedByItsAgreementLineAndOthersByTheirOwn) {
  TAutorizadorPBM& autorizador = ComConvenio();
  TItemPBM& linha = LinhaConvenio(autorizador, kDipirona, 9.00, 5);
  // The agreement's discount is per unit and applies only to the bound line.
  linha.ValorDesconto = zyl::Currency::FromDouble(1.50);
  TItemPedidoFarmacia& dipirona = Adicionar(*venda, kDipirona, 2);
  TItemPedidoFarmacia& clonazepam = Adicionar(*venda, kClonazepam, 1);
  venda->SetUsaPBM(true);

  // The order's price recalculation reaches the bound line: the agreement's price is no typed one.
  venda->Itens().RecalcularPrecos();
  venda->CalcularTotais();

  EXPECT_DOUBLE_EQ(dipirona.Valor, 9.00);
  // 2 x 1.50 = 3.00.
  EXPECT_DOUBLE_EQ(Centavos(dipirona.Desconto), 3.00);  // 1.50 a unit
  EXPECT_DOUBLE_EQ(clonazepam.Valor, 30.00);
  // 2 x 9.00 - 3.00 + 30.00 = 45.00.
  EXPECT_DOUBLE_EQ(venda->TotalLiquido(), 45.00);
}

TEST_F(VendaFarmaciaValoresTest, LeavingTheProgrammeGivesTheLinesTheirOwnPricesBack) {
  TItemPedidoFarmacia& losartana = Adicionar(*venda, kLosartana, 1);
  venda->SetUsaFarmaciaPopular(true);
  ASSERT_DOUBLE_EQ(losartana.Valor, 12.00);

  venda->SetUsaFarmaciaPopular(false);

  // Switching the programme off restores the product's own price of 25.00.
  EXPECT_DOUBLE_EQ(losartana.Valor, 25.00);
}

// ---- the medicine of a line -----------------------------------------------------------------------------

TEST_F(VendaFarmaciaValoresTest, ALineAnswersItsMedicinesData) {
  TItemPedidoFarmacia& clonazepam = Adicionar(*venda, kClonazepam, 1);
  TItemPedidoFarmacia& losartana = Adicionar(*venda, kLosartana, 2);
  EXPECT_TRUE(clonazepam.Controlado());
  EXPECT_EQ(clonazepam.CodigoMinisterioSaude(), "1057300010017");
  // A product outside the programme has an empty barcode and a zero programme price.
  EXPECT_EQ(clonazepam.CodigoBarrasFarmaciaPopular(), "");
  EXPECT_DOUBLE_EQ(clonazepam.ValorUnitarioFarmaciaPopular(), 0);
  EXPECT_FALSE(losartana.Controlado());
  EXPECT_EQ(losartana.CodigoBarrasFarmaciaPopular(), kEanLosartana);
  EXPECT_DOUBLE_EQ(losartana.ValorUnitarioFarmaciaPopular(), 12.00);
  // The programme line's total is 2 boxes x 12.00.
  EXPECT_DOUBLE_EQ(losartana.ItemFarmaciaPopular().ValorTotal, 24.00);
}

TEST_F(VendaFarmaciaValoresTest, TheLineOfAFarmaciaPopularBarcodeIsFoundOrNamedMissing) {
  Adicionar(*venda, kDipirona, 1);
  TItemPedidoFarmacia& losartana = Adicionar(*venda, kLosartana, 1);

  // The lookup returns the address of the sale's own line, not a copy.
  EXPECT_EQ(venda->ItemPorCodigoBarras(kEanLosartana), &losartana);
  // An unknown code and an empty one both throw ERecordNotFound. The message ends with the code,
  // so the empty code leaves nothing after the colon and space.
  for (const std::string codigo : {"7890000000000", ""}) {
    try {
      venda->ItemPorCodigoBarras(codigo);
      // Reached only when the lookup did not throw.
      ADD_FAILURE() << "no error for '" << codigo << "'";
    } catch (const zyl::ERecordNotFound& e) {
      EXPECT_STREQ(e.what(), ("Produto não encontrado! Código de barras: " + codigo).c_str());
    }
  }
}

}  // namespace
}  // namespace vexa::test
