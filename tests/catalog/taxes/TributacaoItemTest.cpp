/*
 * Checks the item-tax record: building one needs the current company's tax regime, then own ICMS,
 * ICMS-ST, monophasic ICMS, approximate burden, loading from an NF-e item, copying, the DIFAL
 * share by year, withheld taxes and the ISSQN rate of a month. Each case starts from the fixture's
 * cleared tables and normal regime. It switches regime with Regime when needed and builds a record
 * with Item(total). It then presets the result fields with stale values, runs one calculation and
 * compares the outputs. Table cases run as parameterised suites named after each case's nome, and
 * database cases insert their rows with Exec first.
 */
#include "catalog/taxes/TributacaoItem.h"
#include "foundation/util/Clock.h"
#include "tests/catalog/taxes/TributacaoItemTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexa {
namespace {

using nfe::TCSOSNIcms;
using nfe::TCSTIcms;
using nfe::TRegimeTributario;
using nfe::TRegTrib;

class TributacaoItemTest : public test::TributacaoItemFixture {};

TEST_F(TributacaoItemTest, WithoutACompanyRegimeNoItemIsMade) {
  SetDadosEmpresaAtual(std::nullopt);
  try {
    // With no company data set, creation must throw EDadosEmpresaAusentes; reaching FAIL means the
    // record was built anyway.
    zyl::NewRecord<TTributacaoItem>();
    FAIL() << "made without a regime";
  } catch (const EDadosEmpresaAusentes& e) {
    // The message is compared character for character, so rewording the exception breaks this
    // check.
    EXPECT_STREQ(e.what(), "Regime tributário (CRT) da empresa atual não definido");
  }
}

TEST_F(TributacaoItemTest, NewItemsAreNationalWithCsosn900) {
  // A fresh record under the fixture's normal regime starts with national origin, CSOSN 900 and an
  // empty CST, whatever its total.
  auto item = Item(0);
  EXPECT_EQ(item->Imposto.ICMS.orig, nfe::TOrigemMercadoria::origNacional);
  EXPECT_EQ(item->Imposto.ICMS.CSOSN, TCSOSNIcms::csosn900);
  EXPECT_EQ(item->Imposto.ICMS.CST, TCSTIcms::cstVazio);
}

// One own-ICMS case: regime, both situation codes, item total, base reduction and rate in percent,
// then the expected base and value.
struct TCasoICMS {
  const char* nome;
  TRegimeTributario crt;
  TCSTIcms cst;
  TCSOSNIcms csosn;
  double total, pRedBC, pICMS;
  double vBC, vICMS;
};

class CalcularICMSTest : public TributacaoItemTest, public ::testing::WithParamInterface<TCasoICMS> {};

// Cst20Reduced: 100 less 33.33% gives base 66.67, and 66.67 × 18% = 12.0006 must come out as 12.
// Cst90 gives 33.33 × 17% = 5.6661, which becomes 5.67. Under Simples, Csosn900 reduces 100 by 10%
// to 90, and 90 × 12% = 10.8. Cst40, Cst60, Csosn102 and a zero rate all give zero base and value.
TEST_P(CalcularICMSTest, OwnIcmsOnTheReducedBase) {
  const TCasoICMS& c = GetParam();
  Regime(c.crt);
  auto item = Item(c.total);
  item->Imposto.ICMS.CST = c.cst;
  item->Imposto.ICMS.CSOSN = c.csosn;
  item->Imposto.ICMS.pRedBC = c.pRedBC;
  item->Imposto.ICMS.pICMS = c.pICMS;
  // Both results start at 1, so a case that expects 0 shows the calculation clears earlier figures
  // instead of leaving them.
  item->Imposto.ICMS.vBC = 1;  // left from an earlier calculation
  item->Imposto.ICMS.vICMS = 1;
  item->CalcularICMS();
  EXPECT_DOUBLE_EQ(item->Imposto.ICMS.vBC, c.vBC);
  EXPECT_DOUBLE_EQ(item->Imposto.ICMS.vICMS, c.vICMS);
}

// Shorthands for the two regimes used in both case tables.
constexpr auto kNormal = TRegimeTributario::crtRegimeNormal;
constexpr auto kSimples = TRegimeTributario::crtSimplesNacional;

INSTANTIATE_TEST_SUITE_P(
    Casos, CalcularICMSTest,
    ::testing::Values(TCasoICMS{"Cst00", kNormal, TCSTIcms::cst00, TCSOSNIcms::csosn900, 100, 0, 18, 100, 18},
                      TCasoICMS{"Cst20Reduced", kNormal, TCSTIcms::cst20, TCSOSNIcms::csosn900, 100, 33.33, 18, 66.67,
                                12},
                      TCasoICMS{"Cst51", kNormal, TCSTIcms::cst51, TCSOSNIcms::csosnVazio, 50, 0, 12, 50, 6},
                      TCasoICMS{"Cst90", kNormal, TCSTIcms::cst90, TCSOSNIcms::csosnVazio, 33.33, 0, 17, 33.33, 5.67},
                      TCasoICMS{"Cst40Exempt", kNormal, TCSTIcms::cst40, TCSOSNIcms::csosn900, 100, 0, 18, 0, 0},
                      TCasoICMS{"Cst60", kNormal, TCSTIcms::cst60, TCSOSNIcms::csosn900, 100, 0, 18, 0, 0},
                      TCasoICMS{"NoRate", kNormal, TCSTIcms::cst00, TCSOSNIcms::csosn900, 100, 0, 0, 0, 0},
                      TCasoICMS{"Csosn900", kSimples, TCSTIcms::cst00, TCSOSNIcms::csosn900, 100, 10, 12, 90, 10.8},
                      TCasoICMS{"Csosn102", kSimples, TCSTIcms::cst00, TCSOSNIcms::csosn102, 100, 0, 12, 0, 0}),
    [](const ::testing::TestParamInfo<TCasoICMS>& info) { return std::string(info.param.nome); });

// One ST case: the own-ICMS inputs plus the MVA, the ST base reduction and the ST rate, then the
// expected ST base and ST value.
struct TCasoST {
  const char* nome;
  TRegimeTributario crt;
  TCSTIcms cst;
  TCSOSNIcms csosn;
  double total, pRedBC, pICMS, pMVAST, pRedBCST, pICMSST;
  double vBCST, vICMSST;
};

class CalcularICMSSTTest : public TributacaoItemTest, public ::testing::WithParamInterface<TCasoST> {};

// Cst10: the ST base is 100 plus 40% MVA = 140, and 140 × 18% = 25.20, less own ICMS 100 × 12% =
// 12, leaves 13.20. Cst30 has own rate 0, so 150 × 17% = 25.50 is retained whole.
TEST_P(CalcularICMSSTTest, SubstitutionLessTheOwnIcms) {
  const TCasoST& c = GetParam();
  Regime(c.crt);
  auto item = Item(c.total);
  nfe::TICMS& icms = item->Imposto.ICMS;
  icms.CST = c.cst;
  icms.CSOSN = c.csosn;
  icms.pRedBC = c.pRedBC;
  icms.pICMS = c.pICMS;
  icms.pMVAST = c.pMVAST;
  icms.pRedBCST = c.pRedBCST;
  icms.pICMSST = c.pICMSST;
  // The presets of 1 make the zero cases prove the ST fields are reset.
  icms.vBCST = 1;
  icms.vICMSST = 1;
  item->CalcularICMSST();
  EXPECT_DOUBLE_EQ(icms.vBCST, c.vBCST);
  EXPECT_DOUBLE_EQ(icms.vICMSST, c.vICMSST);
}

// Under Simples, Csosn900 yields the same figures as Cst10 under the normal regime, and Csosn201
// gives 130 × 18% = 23.40 with no own ICMS. Cst00, Cst60 and Csosn102 compute nothing even with
// every rate filled.
INSTANTIATE_TEST_SUITE_P(
    Casos, CalcularICMSSTTest,
    ::testing::Values(
        TCasoST{"Cst10", kNormal, TCSTIcms::cst10, TCSOSNIcms::csosn900, 100, 0, 12, 40, 0, 18, 140, 13.20},
        // Gross base 140.00 less 10% = 126.00; own ICMS on 100.00 less 20% = 80.00 × 12%.
        TCasoST{"BothReductions", kNormal, TCSTIcms::cst70, TCSOSNIcms::csosn900, 100, 20, 12, 40, 10, 18, 126, 13.08},
        TCasoST{"Cst30", kNormal, TCSTIcms::cst30, TCSOSNIcms::csosn900, 100, 0, 0, 50, 0, 17, 150, 25.50},
        TCasoST{"Cst60ComputesNothing", kNormal, TCSTIcms::cst60, TCSOSNIcms::csosn900, 100, 0, 12, 40, 0, 18, 0, 0},
        TCasoST{"Cst00ComputesNothing", kNormal, TCSTIcms::cst00, TCSOSNIcms::csosn900, 100, 0, 12, 40, 0, 18, 0, 0},
        TCasoST{"NoSubstitutionRate", kNormal, TCSTIcms::cst10, TCSOSNIcms::csosn900, 100, 0, 12, 40, 0, 0, 0, 0},
        // The destination's rate below the own one leaves nothing to retain, not a negative amount.
        TCasoST{"NeverNegative", kNormal, TCSTIcms::cst10, TCSOSNIcms::csosn900, 100, 0, 18, 0, 0, 12, 100, 0},
        TCasoST{"Csosn201", kSimples, TCSTIcms::cstVazio, TCSOSNIcms::csosn201, 100, 0, 0, 30, 0, 18, 130, 23.40},
        TCasoST{"Csosn900", kSimples, TCSTIcms::cst10, TCSOSNIcms::csosn900, 100, 0, 12, 40, 0, 18, 140, 13.20},
        TCasoST{"Csosn102ComputesNothing", kSimples, TCSTIcms::cst10, TCSOSNIcms::csosn102, 100, 0, 12, 40, 0, 18, 0,
                0}),
    [](const ::testing::TestParamInfo<TCasoST>& info) { return std::string(info.param.nome); });

// Only cst02 fills vICMSMono, and cst15 also fills vICMSMonoReten: 3 × 0.33333 = 0.99999 becomes 1
// at four decimals. cst61 fills only vICMSMonoRet, while cst53 and cst00 leave all three at zero.
TEST_F(TributacaoItemTest, MonophasicFuelIcmsPerQuantityAtFourDecimals) {
  struct Caso {
    TCSTIcms cst;
    double mono, reten, ret;
  };
  // 10.5 × 1.23456 = 12.96288 and 3 × 0.33333 = 0.99999, both to four decimals; 2 × 1.5 = 3.
  const Caso casos[] = {
      {TCSTIcms::cst02, 12.9629, 0, 0}, {TCSTIcms::cst15, 12.9629, 1, 0}, {TCSTIcms::cst61, 0, 0, 3},
      {TCSTIcms::cst53, 0, 0, 0},       {TCSTIcms::cst00, 0, 0, 0},
  };
  for (const Caso& c : casos) {
    auto item = Item(100);
    nfe::TICMS& icms = item->Imposto.ICMS;
    icms.CST = c.cst;
    icms.qBCMono = 10.5;
    icms.adRemICMS = 1.23456;
    icms.qBCMonoReten = 3;
    icms.adRemICMSReten = 0.33333;
    icms.qBCMonoRet = 2;
    icms.adRemICMSRet = 1.5;
    // All three values start at 9, so each zero expectation shows the field was cleared for that
    // CST.
    icms.vICMSMono = icms.vICMSMonoReten = icms.vICMSMonoRet = 9;
    item->CalcularICMSMonofasico();
    EXPECT_DOUBLE_EQ(icms.vICMSMono, c.mono) << nfe::ToText(c.cst);
    EXPECT_DOUBLE_EQ(icms.vICMSMonoReten, c.reten) << nfe::ToText(c.cst);
    EXPECT_DOUBLE_EQ(icms.vICMSMonoRet, c.ret) << nfe::ToText(c.cst);
  }
}

TEST_F(TributacaoItemTest, ApproximateBurdenFromTheNcmRates) {
  // One NCM row: national 10.5%, international 15%, state 18% and municipal 2%.
  Exec(
      "INSERT INTO TEstNcm (Codigo, Excecao, AliqNacional, AliqInternacional, Estadual, Municipal) "
      "VALUES ('22030000', 0, 10.5, 15, 18, 2)");
  struct Caso {
    const char* ncm;
    bool importado;
    double pFederal, vFederal, vEstadual, vMunicipal, vTotTrib;
  };
  // 123.45 × 10.5% = 12.96225, × 15% = 18.5175, × 18% = 22.221, × 2% = 2.469
  const Caso casos[] = {
      {"22030000", false, 10.5, 12.96, 22.22, 2.47, 37.65},
      {"22030000", true, 15, 18.52, 22.22, 2.47, 43.21},
      {"99999999", false, 0, 0, 0, 0, 0},
  };
  // The total burden adds federal, state and municipal: 12.96 + 22.22 + 2.47 = 37.65 for a
  // national item, and 18.52 + 22.22 + 2.47 = 43.21 for an imported one. An NCM with no row gives
  // zeros.
  for (const Caso& c : casos) {
    auto item = Item(123.45);
    // With a stale state rate of 9, the unknown NCM would give a state value of 11.11 if that rate
    // were reused; its expected 0 shows the rates come from the lookup.
    item->Tributos.pEstadual = 9;  // from an earlier NCM
    item->CalcularTributosAproximados(c.ncm, c.importado);
    EXPECT_DOUBLE_EQ(item->Tributos.pFederal, c.pFederal) << c.ncm << c.importado;
    EXPECT_DOUBLE_EQ(item->Tributos.vFederal, c.vFederal) << c.ncm << c.importado;
    EXPECT_DOUBLE_EQ(item->Tributos.vEstadual, c.vEstadual) << c.ncm << c.importado;
    EXPECT_DOUBLE_EQ(item->Tributos.vMunicipal, c.vMunicipal) << c.ncm << c.importado;
    EXPECT_DOUBLE_EQ(item->Imposto.vTotTrib, c.vTotTrib) << c.ncm << c.importado;
  }
}

TEST_F(TributacaoItemTest, FromAnNFeItem) {
  nfe::TItemNFe nfe;
  nfe.Prod.CFOP = "5102";
  nfe.Prod.qCom = 3;
  nfe.Prod.vUnCom = 2.333333;
  nfe.Prod.vOutro = 1.5;
  nfe.Imposto.ICMS.CST = TCSTIcms::cst00;
  nfe.Imposto.ICMS.pICMS = 18;
  nfe.Imposto.vTotTrib = 2;

  Regime(TRegimeTributario::crtSimplesNacional);
  auto item = Item(0);
  item->CarregarDoItemNFe(nfe);
  // The regime follows the NF-e item's CSOSN, not the company's Simples regime, so an empty CSOSN
  // gives the normal regime.
  EXPECT_EQ(item->RegTrib, TRegTrib::RTRegimeNormal);  // no CSOSN
  EXPECT_EQ(item->CFOP, "5102");
  // 3 × 2.333333 = 6.999999, which rounds to 7 at four decimals.
  EXPECT_EQ(item->TotalLiquido, zyl::Currency::FromInt(7));  // 6.999999 to four decimals
  EXPECT_EQ(item->Outras, zyl::Currency::FromDouble(1.5));
  EXPECT_TRUE(item->Imposto == nfe.Imposto);

  // Setting CSOSN 102 switches the regime to Simples, and GetCST then reports that code.
  nfe.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
  item->CarregarDoItemNFe(nfe);
  EXPECT_EQ(item->RegTrib, TRegTrib::RTSimplesNacional);
  EXPECT_EQ(item->GetCST(), "102");

  // A copy takes everything but the net value.
  item->IdMovimento = 5;
  item->IdPedido = 6;
  item->DIFAL.ValorDevido = 3;
  item->TributosRetidos.IRRF.Valor = 1.5;
  item->Tributos.pFederal = 4;
  // The copy starts with a total of 50, which Assign keeps while it takes the ids, regime, CFOP,
  // other charges and every tax group.
  auto copia = Item(50);
  copia->Assign(*item);
  EXPECT_EQ(copia->TotalLiquido, zyl::Currency::FromInt(50));
  EXPECT_EQ(copia->IdMovimento, 5);
  EXPECT_EQ(copia->IdPedido, 6);
  EXPECT_EQ(copia->RegTrib, TRegTrib::RTSimplesNacional);
  EXPECT_EQ(copia->CFOP, "5102");
  EXPECT_EQ(copia->Outras, item->Outras);
  EXPECT_TRUE(copia->Imposto == item->Imposto);
  EXPECT_TRUE(copia->DIFAL == item->DIFAL);
  EXPECT_TRUE(copia->TributosRetidos == item->TributosRetidos);
  EXPECT_TRUE(copia->Tributos == item->Tributos);
}

TEST_F(TributacaoItemTest, DestinationShareOfTheDifalByTheClocksYear) {
  struct Caso {
    int ano;
    int64_t percentual;
  };
  const Caso casos[] = {{2014, 100}, {2015, 20}, {2016, 40}, {2017, 60}, {2018, 80}, {2019, 100}, {2026, 100}};
  for (const Caso& c : casos) {
    // The override fixes the clock on the last day of the case's year and is undone at the end of
    // each pass. Years before the table's range and from its last year on give 100, and the years
    // between rise by 20 each.
    zyl::TClockOverride relogio(std::make_shared<zyl::TFixedClock>(zyl::EncodeDate(c.ano, 12, 31)));
    EXPECT_EQ(TTributacaoItem::PercentualPartilhaDIFAL(), zyl::Currency::FromInt(c.percentual)) << c.ano;
  }
}

TEST_F(TributacaoItemTest, AWithheldTaxKeepsAGivenValueOrComputesIt) {
  struct Caso {
    double base, aliquota, valor, esperado;
  };
  // A given value above zero is kept. Zero or a negative value makes it computed: 1000 × 1.5% =
  // 15, and 100.5 × 4.65% = 4.67325 becomes 4.67. A base of 0 gives 0, and the base and rate are
  // always stored as given.
  const Caso casos[] = {
      {1000, 1.5, 0, 15},  {1000, 1.5, 14.99, 14.99}, {1000, 1.5, -1, 15}, {100.5, 4.65, 0, 4.67},  // 4.67325
      {12.5, 1, 0, 0.12},   // 0.125: a 5 followed by nothing goes to the even neighbour
      {12.51, 1, 0, 0.13},  // 0.1251
      {0, 1.5, 0, 0},
  };
  for (const Caso& c : casos) {
    TTributoRetido retido;
    TTributacaoItem::PreencherTributoRetido(retido, c.base, c.aliquota, c.valor);
    EXPECT_DOUBLE_EQ(retido.vBC, c.base);
    EXPECT_DOUBLE_EQ(retido.Aliquota, c.aliquota);
    EXPECT_DOUBLE_EQ(retido.Valor, c.esperado) << c.base << " " << c.aliquota << " " << c.valor;
  }
}

TEST_F(TributacaoItemTest, IssqnRateOfTheMonthIsItsLatestEntry) {
  // Four rows for company 1 across two years and a row for company 2. The month with two rows must
  // answer with the later one.
  for (const char* linha :
       {"1, '05.03.2024', 2", "1, '20.03.2024', 3.5", "1, '01.04.2024', 5", "2, '25.03.2024', 9", "1, '20.03.2023', 7"})
    Exec(std::string("INSERT INTO TNFSTaxasIssQn (Empresa, Data, PercTaxa) VALUES (") + linha + ")");
  // A query on the month's first day still finds a row dated later in that month. A month with no
  // row gives 0, and the same month of the previous year finds that year's own row.
  EXPECT_DOUBLE_EQ(TTributacaoItem::PercentualISSQNDoMes(zyl::EncodeDate(2024, 3, 1)), 3.5);
  EXPECT_DOUBLE_EQ(TTributacaoItem::PercentualISSQNDoMes(zyl::EncodeDate(2024, 4, 30)), 5);
  EXPECT_DOUBLE_EQ(TTributacaoItem::PercentualISSQNDoMes(zyl::EncodeDate(2024, 2, 10)), 0);
  EXPECT_DOUBLE_EQ(TTributacaoItem::PercentualISSQNDoMes(zyl::EncodeDate(2023, 3, 10)), 7);
  // Changing the session's company makes the lookup read only company 2's row.
  sessao_->Empresa = 2;
  EXPECT_DOUBLE_EQ(TTributacaoItem::PercentualISSQNDoMes(zyl::EncodeDate(2024, 3, 31)), 9);
}

}  // namespace
}  // namespace vexa
