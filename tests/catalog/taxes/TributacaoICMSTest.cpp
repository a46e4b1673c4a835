/*
 * Tests the ICMS rules and the TTributacaoICMS value type. A parameterised suite checks
 * ValidarCSTPorCFOP, where each CSOSN under the simplified regime or CST under the normal one
 * admits a list of sale CFOPs and some codes admit any CFOP. A rejection writes a message naming
 * the code and the CFOP, while a success leaves the message empty. Free tests cover the recipient
 * registration indicator, splitting a configured situation into CST or CSOSN, relief-reason names,
 * own-ICMS base and value arithmetic, and Assign. Fixture tests use company parameters for
 * negative extra substitution and tax burden, and the CST register for SetCST.
 */
#include "catalog/taxes/RegrasICMS.h"
#include "catalog/taxes/TributacaoICMS.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa {
namespace {

using mardo::test::SessaoComParametrosTest;
using mardo::test::SessaoTest;
using zyl::TParametroEnum;

// ---- CST or CSOSN against the sale CFOP ---------------------------------------------------------------------

struct CasoCFOP {
  const char* nome;
  nfe::TRegTrib regime;
  const char* codigo;  // CSOSN under the simplified regime, CST under the normal one
  const char* cfop;
  bool valido;
};

class ValidarCSTPorCFOPTest : public ::testing::TestWithParam<CasoCFOP> {};

TEST_P(ValidarCSTPorCFOPTest, AdmitsOnlyTheListedCFOPs) {
  const CasoCFOP& c = GetParam();
  nfe::TICMS icms;
  // The regime decides which field is filled, and the other keeps its default.
  const bool simples = c.regime == nfe::TRegTrib::RTSimplesNacional;
  if (simples)
    icms.CSOSN = nfe::FromText<nfe::TCSOSNIcms>(c.codigo);
  else
    icms.CST = nfe::FromText<nfe::TCSTIcms>(c.codigo);
  // Prefilled so the test can see that the function overwrites the message, leaving it empty when
  // the code is valid.
  std::string mensagem = "anterior";
  EXPECT_EQ(ValidarCSTPorCFOP(c.regime, c.cfop, icms, mensagem), c.valido);
  const std::string esperada =
      c.valido ? "" : std::string(simples ? "CSOSN " : "CST ") + c.codigo + " é inválido para CFOP " + c.cfop;
  EXPECT_EQ(mensagem, esperada);
}

constexpr auto SN = nfe::TRegTrib::RTSimplesNacional;
constexpr auto RN = nfe::TRegTrib::RTRegimeNormal;

// Each case name becomes its test name, so names must be unique identifiers. CSOSN 500 admits
// 5401, 5405 and 6404 but not 5102. CSOSN 101, CSOSN 201, CST 10 and CST 51 pass with any CFOP.
INSTANTIATE_TEST_SUITE_P(
    Regimes, ValidarCSTPorCFOPTest,
    ::testing::Values(
        CasoCFOP{"Csosn102Com5102", SN, "102", "5102", true}, CasoCFOP{"Csosn102Com5405", SN, "102", "5405", false},
        CasoCFOP{"Csosn103Com5101", SN, "103", "5101", true}, CasoCFOP{"Csosn103Com5405", SN, "103", "5405", false},
        CasoCFOP{"Csosn300Com5103", SN, "300", "5103", true}, CasoCFOP{"Csosn300Com6102", SN, "300", "6102", false},
        CasoCFOP{"Csosn400Com5104", SN, "400", "5104", true}, CasoCFOP{"Csosn400Com5405", SN, "400", "5405", false},
        CasoCFOP{"Csosn900Com5115", SN, "900", "5115", true}, CasoCFOP{"Csosn900Com5949", SN, "900", "5949", false},
        CasoCFOP{"Csosn500Com5401", SN, "500", "5401", true}, CasoCFOP{"Csosn500Com5405", SN, "500", "5405", true},
        CasoCFOP{"Csosn500Com6404", SN, "500", "6404", true}, CasoCFOP{"Csosn500Com5102", SN, "500", "5102", false},
        CasoCFOP{"Csosn101Sempre", SN, "101", "5405", true}, CasoCFOP{"Csosn201Sempre", SN, "201", "9999", true},
        CasoCFOP{"Cst00Com5102", RN, "00", "5102", true}, CasoCFOP{"Cst00Com5405", RN, "00", "5405", false},
        CasoCFOP{"Cst20Com5101", RN, "20", "5101", true}, CasoCFOP{"Cst20Com6102", RN, "20", "6102", false},
        CasoCFOP{"Cst40Com5115", RN, "40", "5115", true}, CasoCFOP{"Cst40Com5405", RN, "40", "5405", false},
        CasoCFOP{"Cst41Com5103", RN, "41", "5103", true}, CasoCFOP{"Cst41Com5656", RN, "41", "5656", false},
        CasoCFOP{"Cst90Com5104", RN, "90", "5104", true}, CasoCFOP{"Cst90Com5949", RN, "90", "5949", false},
        CasoCFOP{"Cst60Com5405", RN, "60", "5405", true}, CasoCFOP{"Cst60Com5667", RN, "60", "5667", true},
        // 5401 is admitted only for CSOSN 500.
        CasoCFOP{"Cst60Com5401", RN, "60", "5401", false}, CasoCFOP{"Cst60Com5102", RN, "60", "5102", false},
        CasoCFOP{"Cst10Sempre", RN, "10", "5102", true}, CasoCFOP{"Cst51Sempre", RN, "51", "1102", true},
        // The code must equal a listed one exactly.
        CasoCFOP{"CfopComBrancoNaoEhOListado", RN, "00", "5102 ", false}, CasoCFOP{"CfopVazio", SN, "102", "", false}),
    [](const ::testing::TestParamInfo<CasoCFOP>& info) { return std::string(info.param.nome); });

// Only the code for the given regime is checked. A CST 00 under the simplified regime and a CSOSN
// 102 under the normal one both pass with 5405, which neither code admits in its own regime.
TEST(ValidarCSTPorCFOPRegimeTest, TheOtherRegimesCodeIsNotLookedAt) {
  nfe::TICMS icms;
  icms.CST = nfe::TCSTIcms::cst00;  // a CST left on a simplified-regime item
  std::string mensagem;
  EXPECT_TRUE(ValidarCSTPorCFOP(nfe::TRegTrib::RTSimplesNacional, "5405", icms, mensagem));
  icms.CST = nfe::TCSTIcms::cstVazio;
  icms.CSOSN = nfe::TCSOSNIcms::csosn102;
  EXPECT_TRUE(ValidarCSTPorCFOP(nfe::TRegTrib::RTRegimeNormal, "5405", icms, mensagem));
}

// ---- small rules --------------------------------------------------------------------------------------------

TEST(RegrasICMSTest, RegistrationIndicatorOfTheRecipient) {
  // The recipient is a contributor only when the flag is false and a registration is given. With
  // the flag true the result is non-contributor either way.
  EXPECT_EQ(CalcularIndIEDest(false, "0010012345"), nfe::TIndIEDest::inContribuinte);
  EXPECT_EQ(CalcularIndIEDest(false, ""), nfe::TIndIEDest::inNaoContribuinte);
  EXPECT_EQ(CalcularIndIEDest(true, "0010012345"), nfe::TIndIEDest::inNaoContribuinte);
  EXPECT_EQ(CalcularIndIEDest(true, ""), nfe::TIndIEDest::inNaoContribuinte);
}

TEST(RegrasICMSTest, ConfiguredSituationAsCSTOrCSOSN) {
  struct Case {
    const char* codigo;
    nfe::TCSTIcms cst;
    nfe::TCSOSNIcms csosn;
  };
  // Two-digit codes are read as a CST and three-digit ones as a CSOSN. An empty code, or one not
  // known in its kind such as "99", gives both fields empty.
  const Case cases[] = {
      {"00", nfe::TCSTIcms::cst00, nfe::TCSOSNIcms::csosnVazio},
      {"60", nfe::TCSTIcms::cst60, nfe::TCSOSNIcms::csosnVazio},
      {"102", nfe::TCSTIcms::cstVazio, nfe::TCSOSNIcms::csosn102},
      {"500", nfe::TCSTIcms::cstVazio, nfe::TCSOSNIcms::csosn500},
      {"", nfe::TCSTIcms::cstVazio, nfe::TCSOSNIcms::csosnVazio},
      {"99", nfe::TCSTIcms::cstVazio, nfe::TCSOSNIcms::csosnVazio},
  };
  for (const auto& c : cases) {
    const TIcmsRec rec{3, c.codigo};
    EXPECT_EQ(IcmsRecToCSTIcms(rec), c.cst) << c.codigo;
    EXPECT_EQ(IcmsRecToCSOSN(rec), c.csosn) << c.codigo;
  }
}

TEST(RegrasICMSTest, ReliefReasonNamesByCode) {
  // Names are the reason's number, a dash and its text.
  EXPECT_EQ(NomeMotivoDesoneracao(nfe::TMotivoDesoneracaoICMS::mdiTaxi), "1 - Táxi");
  EXPECT_EQ(NomeMotivoDesoneracao(nfe::TMotivoDesoneracaoICMS::mdiVendaOrgaosPublicos), "8 - Venda a Orgãos Publicos");
  EXPECT_EQ(NomeMotivoDesoneracao(nfe::TMotivoDesoneracaoICMS::mdiOlimpiadasRio2016), "16 - Olimpiadas Rio 2016");
  EXPECT_EQ(NomeMotivoDesoneracao(nfe::TMotivoDesoneracaoICMS::mdiSolicitadoFisco), "90 - Solicitado pelo Fisco");
}

// ---- the own ICMS and the extra substitution ----------------------------------------------------------------

TEST(TributacaoICMSTest, OwnBaseIsTheSendersAloneOrWithTheCharges) {
  TTributacaoICMS icms("90");
  icms.PropriovProd = 100;
  icms.PropriovFrete = 10;
  icms.PropriovSeg = 5;
  icms.PropriovOutro = 5;
  icms.PropriopRedBC = 25;
  icms.PropriopICMS = 12;
  // The base adds freight, insurance and other charges to the product: 100+10+5+5 = 120. Removing
  // 25% of it (30) leaves 90, and 12% of 90 is 10.8.
  EXPECT_DOUBLE_EQ(icms.BaseProprio(), 120);
  EXPECT_DOUBLE_EQ(icms.ReducaoProprio(), 30);
  EXPECT_DOUBLE_EQ(icms.BaseProprioReduzida(), 90);
  EXPECT_DOUBLE_EQ(icms.ValorICMSProprio(), 10.8);

  icms.BaseDoRemetente = true;  // no charges and no reduction
  EXPECT_DOUBLE_EQ(icms.BaseProprio(), 100);
  EXPECT_DOUBLE_EQ(icms.ReducaoProprio(), 0);
  // With the sender's base, 12% applies to the bare product value of 100.
  EXPECT_DOUBLE_EQ(icms.ValorICMSProprio(), 12);

  icms.BaseDoRemetente = false;
  icms.PropriovProd = 33.33;
  icms.PropriovFrete = icms.PropriovSeg = icms.PropriovOutro = 0;
  icms.PropriopRedBC = 0;
  icms.PropriopICMS = 7;
  EXPECT_DOUBLE_EQ(icms.ValorICMSProprio(), 33.33 * 7 / 100);  // not rounded
}

TEST(TributacaoICMSTest, AssignCopiesTheBaseAndEverySituationField) {
  TTributacaoICMS origem("10");
  origem.Aliquota = 18;
  origem.CSTCSOSN = "10";
  origem.ModBCST = nfe::TModBCST::dbisMargemValorAgregado;
  origem.SubRecolhido = 4.5;
  origem.BaseDoRemetente = true;
  origem.SubExtraDevido = 7;
  TTributacaoICMS copia;
  // Assign copies the CST held by the base as well as each situation field.
  copia.Assign(origem);
  EXPECT_EQ(copia.CST, "10");
  EXPECT_DOUBLE_EQ(copia.Aliquota, 18);
  EXPECT_EQ(copia.CSTCSOSN, "10");
  EXPECT_EQ(copia.ModBCST, nfe::TModBCST::dbisMargemValorAgregado);
  EXPECT_DOUBLE_EQ(copia.SubRecolhido, 4.5);
  EXPECT_TRUE(copia.BaseDoRemetente);
  EXPECT_DOUBLE_EQ(copia.SubExtraDevido, 7);

  TTributacaoIPI ipi("49");
  ipi.IPIPorValor = true;
  ipi.Valor = 3;
  TTributacaoIPI outroIpi;
  // TTributacaoIPI's Assign likewise carries its CST, its per-value flag and its value.
  outroIpi.Assign(ipi);
  EXPECT_EQ(outroIpi.CST, "49");
  EXPECT_TRUE(outroIpi.IPIPorValor);
  EXPECT_DOUBLE_EQ(outroIpi.Valor, 3);
}

class TributacaoICMSParametrosTest : public SessaoComParametrosTest {};

TEST_F(TributacaoICMSParametrosTest, NegativeExtraSubstitutionIsZeroOnlyWithParameter147) {
  TTributacaoICMS icms;
  icms.SubExtraDevido = 10.25;
  icms.SubRecolhido = 13.75;
  Parametro(TParametroEnum::ICMSST_IgnoraNEGATIVO, false);
  // The extra amount to pay is owed minus collected: 10.25 - 13.75 = -3.5, which stays negative
  // while ICMSST_IgnoraNEGATIVO is off.
  EXPECT_DOUBLE_EQ(icms.ValorSubExtraRecolher(), -3.5);
  Parametro(TParametroEnum::ICMSST_IgnoraNEGATIVO, true);
  EXPECT_DOUBLE_EQ(icms.ValorSubExtraRecolher(), 0);
  icms.SubExtraDevido = 20.006;  // positive amounts pass, to two decimals
  // 20.006 - 13.75 = 6.256, rounded to 6.26.
  EXPECT_DOUBLE_EQ(icms.ValorSubExtraRecolher(), 6.26);
}

TEST_F(TributacaoICMSParametrosTest, TaxBurdenByGroupKind) {
  Parametro(TParametroEnum::TriImpostosPrecoVendaTributado, 27.5);
  Parametro(TParametroEnum::TriImpostosPrecoVendaIsento, 9.25);
  Parametro(TParametroEnum::TriImpostosPrecoVendaSubstituicao, 15.75);
  // Group kind 0 uses the taxed rate, 1 the exempt rate, and 2 and 3 the substitution rate. Kinds
  // 4 to 6 fall back to the taxed rate.
  const float esperados[] = {27.5f, 9.25f, 15.75f, 15.75f, 27.5f, 27.5f, 27.5f};
  for (uint8_t tipo = 0; tipo < 7; ++tipo)
    EXPECT_FLOAT_EQ(PercentualCargaTributariaPorTipo(tipo), esperados[tipo]) << int(tipo);
}

// ---- the registered situation ------------------------------------------------------------------------------

class SetCSTTest : public SessaoTest {};

TEST_F(SetCSTTest, LooksTheLastTwoDigitsUpInTheRegister) {
  TTributacaoICMS icms;
  icms.SetCST("060");  // origin digit and CST
  // The leading origin digit is dropped, and the last two digits are looked up in the register to
  // get the description.
  EXPECT_EQ(icms.CSTCSOSN, "60");
  EXPECT_EQ(icms.DescricaoCST, "ICMS cobrado anteriormente por substituição tributária");
  icms.SetCST("20");
  EXPECT_EQ(icms.CSTCSOSN, "20");
  EXPECT_EQ(icms.DescricaoCST, "Com redução de base de cálculo");
  icms.SetCST("0");
  // A single digit is padded to "00", which is then looked up like any other code.
  EXPECT_EQ(icms.CSTCSOSN, "00");

  // The code registered already: nothing is looked up.
  icms.DescricaoCST = "mantida";
  icms.SetCST("00");
  EXPECT_EQ(icms.DescricaoCST, "mantida");

  // An empty code clears both the code and the description.
  icms.SetCST("");
  EXPECT_EQ(icms.CSTCSOSN, "");
  EXPECT_EQ(icms.DescricaoCST, "");

  // Each code here either is not in the register or is not plain digits, and each throws a message
  // quoting the code as given. Resetting to "40" first gives every case a filled code to clear.
  for (const char* codigo : {"99", "1-99", "abc"}) {
    icms.SetCST("40");
    try {
      icms.SetCST(codigo);
      FAIL() << codigo << " registered";
    } catch (const zyl::ZylException& e) {
      EXPECT_EQ(e.what(), std::string("CST ") + codigo + " não cadastrada !!!");
    }
    EXPECT_EQ(icms.CSTCSOSN, "");  // cleared before the lookup
  }
}

}  // namespace
}  // namespace vexa
