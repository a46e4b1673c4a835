/*
 * Checks the tax value types: construction and Assign of TTributacao, TTributo and TFCPST, the
 * display names of both regime enums, TDetalheDIFAL's derived rates, base and origin ICMS, the
 * full copy of DIFAL details, and TDIFAL::ValorRecolher under the parameter that drops negative
 * amounts. A table of member pointers, held to the struct's size by a static_assert, lets the copy
 * test walk every double field of a detail.
 */
#include "catalog/taxes/DIFAL.h"
#include "catalog/taxes/Tributacao.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <array>

namespace vexa {
namespace {

TEST(TributacaoTest, SituationKeepsItsDefaultCodeAndAssignCopiesEverything) {
  // The constructor sets the CST, and Assign replaces it together with the rate, base and value.
  TTributacao icms("90");
  EXPECT_EQ(icms.CST, "90");
  TTributacao outra("49");
  outra.Aliquota = 18;
  outra.BaseCalculo = 100;
  outra.Valor = 18;
  icms.Assign(outra);
  EXPECT_EQ(icms.CST, "49");
  EXPECT_DOUBLE_EQ(icms.Aliquota, 18);
  EXPECT_DOUBLE_EQ(icms.BaseCalculo, 100);
  EXPECT_DOUBLE_EQ(icms.Valor, 18);

  // The rate is kept as Currency, so 1.65 equals the scaled 16500.
  TTributo pis = CriarTributo("01", zyl::Currency::FromDouble(1.65));
  EXPECT_EQ(pis.CST, "01");
  EXPECT_EQ(pis.Aliquota, zyl::Currency::FromScaled(16500));

  TFCPST fcp;
  fcp.Recolhido.Valor = 1.5;
  fcp.Devido.Aliquota = 2;
  TFCPST copia;
  copia.Assign(fcp);
  EXPECT_DOUBLE_EQ(copia.Recolhido.Valor, 1.5);
  EXPECT_DOUBLE_EQ(copia.Devido.Aliquota, 2);
}

TEST(TributacaoTest, RegimeDisplayNames) {
  EXPECT_EQ(NomeRegTrib(nfe::TRegTrib::RTRegimeNormal), "Regime Normal");
  EXPECT_EQ(NomeRegTrib(nfe::TRegTrib::RTSimplesNacional), "Simples Nacional");
  EXPECT_EQ(NomeCRT(nfe::TRegimeTributario::crtSimplesNacional), "Simples Nacional");
  EXPECT_EQ(NomeCRT(nfe::TRegimeTributario::crtSimplesExcessoReceita), "Excesso de Receita");
  EXPECT_EQ(NomeCRT(nfe::TRegimeTributario::crtRegimeNormal), "Regime Normal");
  EXPECT_EQ(NomeCRT(nfe::TRegimeTributario::crtMEI), "MEI");
}

// The origin ICMS grosses the base up by its own rate: 88 / 0.88 = 100, and 100 × 12% = 12. 50 /
// 0.82 = 60.9756, and × 18% that becomes 10.98. A rate of 0, 100 or above gives 0.
TEST(DetalheDIFALTest, OriginIcmsOnTheGrossedUpBase) {
  struct Case {
    double vBCSemICMS, pICMSOrigem, valor;
  };
  const Case cases[] = {
      {88, 12, 12},                    // gross base 100.00
      {100, 100, 0},                   // nothing to gross up by
      {100, 120, 0},                   // nor above 100%
      {100, 0, 0},   {50, 18, 10.98},  // 60.9756... × 18%
  };
  for (const auto& c : cases) {
    TDetalheDIFAL detalhe;
    detalhe.vBCSemICMS = c.vBCSemICMS;
    detalhe.pICMSOrigem = c.pICMSOrigem;
    EXPECT_DOUBLE_EQ(detalhe.ValorICMSOrigem(), c.valor) << c.vBCSemICMS << " " << c.pICMSOrigem;
  }
}

// The effective origin rate is 12 × (1 − 50%) = 6, the destination rate with FCP is 18 + 2 = 20,
// and the base is the operation value plus other charges, 100 + 5.5 = 105.5.
TEST(DetalheDIFALTest, RatesAndBase) {
  TDetalheDIFAL detalhe;
  detalhe.pICMSOrigem = 12;
  detalhe.pRedBCOrigem = 50;
  detalhe.pICMSDestino = 18;
  detalhe.pFCP = 2;
  detalhe.ValorOperacao = 100;
  detalhe.OutrosEncargos = 5.5;
  EXPECT_DOUBLE_EQ(detalhe.AliquotaEfetivaOrigem(), 6);
  EXPECT_DOUBLE_EQ(detalhe.AliquotaDestinoComFCP(), 20);
  EXPECT_DOUBLE_EQ(detalhe.BaseCalculo(), 105.5);
}

using TCampoDetalhe = double TDetalheDIFAL::*;
constexpr std::array<TCampoDetalhe, 17> kCamposDetalhe = {
    &TDetalheDIFAL::pICMSOrigem,    &TDetalheDIFAL::vICMSOrigem,    &TDetalheDIFAL::TotalOperacao,
    &TDetalheDIFAL::pFCP,           &TDetalheDIFAL::pICMSDestino,   &TDetalheDIFAL::vICMSDestino,
    &TDetalheDIFAL::vBCST,          &TDetalheDIFAL::OutrosEncargos, &TDetalheDIFAL::ValorOperacao,
    &TDetalheDIFAL::pRedBCOrigem,   &TDetalheDIFAL::pRedBCDestino,  &TDetalheDIFAL::vRedBCOrigem,
    &TDetalheDIFAL::vBCDestinoRed,  &TDetalheDIFAL::vRedBCDestino,  &TDetalheDIFAL::vBCSemICMS,
    &TDetalheDIFAL::vBCOrigemAjust, &TDetalheDIFAL::vBCDestino,
};
// Holds the table to the struct's size in doubles, so a new field fails the build until it is
// listed. This holds only while the struct has nothing but doubles.
static_assert(sizeof(TDetalheDIFAL) == kCamposDetalhe.size() * sizeof(double), "a detail field is missing here");

TEST(DetalheDIFALTest, AssignCopiesAllSeventeenAmounts) {
  TDIFAL origem;
  for (size_t i = 0; i < kCamposDetalhe.size(); ++i) {
    // Each field gets a value distinct by position and by group, so a skipped, swapped or
    // cross-copied field shows up.
    origem.Recolhido.*kCamposDetalhe[i] = 1.0 + static_cast<double>(i);
    origem.Devido.*kCamposDetalhe[i] = 100.0 + static_cast<double>(i);
  }
  TDetalheDIFAL detalhe;
  detalhe.Assign(origem.Devido);
  for (size_t i = 0; i < kCamposDetalhe.size(); ++i) EXPECT_DOUBLE_EQ(detalhe.*kCamposDetalhe[i], 100.0 + i) << i;

  origem.Aplicar = true;
  origem.Manual = true;
  origem.GrupoSubstituicao = true;
  origem.ValorRecolhido = 3.25;
  origem.ValorDevido = 7.5;
  TDIFAL difal;
  difal.Assign(origem);
  for (size_t i = 0; i < kCamposDetalhe.size(); ++i) {
    EXPECT_DOUBLE_EQ(difal.Recolhido.*kCamposDetalhe[i], 1.0 + i) << i;
    EXPECT_DOUBLE_EQ(difal.Devido.*kCamposDetalhe[i], 100.0 + i) << i;
  }
  EXPECT_TRUE(difal.Aplicar);
  EXPECT_TRUE(difal.Manual);
  EXPECT_TRUE(difal.GrupoSubstituicao);
  EXPECT_DOUBLE_EQ(difal.ValorRecolhido, 3.25);
  EXPECT_DOUBLE_EQ(difal.ValorDevido, 7.5);
}

class ValorRecolherTest : public mardo::test::SessaoComParametrosTest {
protected:
  // Sets the company parameter that decides whether a negative amount to pay is dropped.
  static void IgnorarNegativo(bool ignorar) { Parametro(zyl::TParametroEnum::DIFAL_IgnoraNEGATIVO, ignorar); }
  static double ValorRecolher(double devido, double recolhido) {
    TDIFAL difal;
    difal.ValorDevido = devido;
    difal.ValorRecolhido = recolhido;
    return difal.ValorRecolher();
  }
};

// The amount is due minus paid, to cents: 10.127 − 0.004 = 10.123 gives 10.12. With the parameter
// off, −2.5 is kept, and switching it on clamps only the negative result to 0.
TEST_F(ValorRecolherTest, NegativeAmountKeptUnlessTheCompanyIgnoresIt) {
  EXPECT_DOUBLE_EQ(ValorRecolher(10, 12.5), -2.5);  // the parameter's default: off
  EXPECT_DOUBLE_EQ(ValorRecolher(12.5, 10), 2.5);
  EXPECT_DOUBLE_EQ(ValorRecolher(10.127, 0.004), 10.12);  // to cents
  IgnorarNegativo(true);
  EXPECT_DOUBLE_EQ(ValorRecolher(10, 12.5), 0);
  EXPECT_DOUBLE_EQ(ValorRecolher(12.5, 10), 2.5);
  IgnorarNegativo(false);
  EXPECT_DOUBLE_EQ(ValorRecolher(10, 12.5), -2.5);
}

}  // namespace
}  // namespace vexa
