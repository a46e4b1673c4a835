/*
 * Tests the tax module that holds the CFOP, CEST, ICMS group and interstate rate tables in memory
 * and answers static lookups from them. The fixture seeds those tables. Each test creates the
 * module with Inicializar; before that, and after Finalizar, every lookup answers not found.
 * Parameterised cases cover the MVA chosen by CEST and NCM prefix, ICMS rates taken from group
 * rows or from the interstate matrix, and the CEST search. Other tests check that saves and events
 * refresh the held tables, and that lookups running during those refreshes always see a whole
 * table.
 */
#include "catalog/parties/DadosEmpresaAtual.h"
#include "catalog/taxes/CFOP.h"
#include "catalog/taxes/GrupoICMS.h"
#include "catalog/taxes/ModuloTributario.h"
#include "catalog/taxes/TributacaoItem.h"
#include "tests/support/SessaoTeste.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using mardo::test::SessaoComParametrosTest;
using zyl::TParametroEnum;

class ModuloTributarioTest : public SessaoComParametrosTest {
protected:
  void SetUp() override {
    SessaoComParametrosTest::SetUp();
    Limpar({"TGerCFOP", "TEstCEST", "TEstTributacaoEstados", "TEstTributacao", "TGerIcms", "TGerEstados"});
    Exec(
        "INSERT INTO TGerCFOP (Codigo, Descricao, IdRelacionada, MovimentaEstoque) VALUES ('5102', 'Venda', '1102', "
        "'S')");
    Exec(
        "INSERT INTO TGerCFOP (Codigo, Descricao, IdRelacionada, MovimentaEstoque) VALUES ('1102', 'Compra', '5102', "
        "'N')");
    // Each row is CEST, NCM, first MVA, second MVA; CEST 0300700 is registered under the NCM
    // prefixes 2203, 220 and 22, and 0199900 under 9999.
    for (const char* linha : {"'0300700', '2203', 70, 140", "'0300700', '220', 1, 1", "'0300700', '22', 30, 35",
                              "'0300800', '22030000', 50, 55", "'0300800', '2203', 1, 1", "'0199900', '9999', 55, 60",
                              "'2800100', '22030000', 80, 85", "'1700100', '2203000', 40, 45"})
      Exec(std::string("INSERT INTO TEstCEST (CEST, NCM, AliqMVA, AliqMVA1) VALUES (") + linha + ")");
    // Group 1 has rates in SP and RJ, group 2 in no state.
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao) VALUES (1, 'Tributado')");
    Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao) VALUES (2, 'Sem estados')");
    Exec(
        "INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqCompra, AliqCompraRed, AliqVenda, AliqReducao, "
        "IcmsST_Reducao, IcmsST_Aliquota, CBenef) VALUES (1, 'SP', 12, 10, 18, 5, 20, 18, 'SP800001')");
    Exec(
        "INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqCompra, AliqCompraRed, AliqVenda, AliqReducao, "
        "IcmsST_Reducao, IcmsST_Aliquota, CBenef) VALUES (1, 'RJ', 7, 0, 20, 0, 10, 22, 'RJ810001')");
    // In the interstate matrix the row is the origin and the column the destination; the diagonal
    // gives each state's internal rate, e.g. SP to SP is 18 and RJ to RJ is 20.
    Exec("INSERT INTO TGerIcms (Origem, DESTINO_SP, DESTINO_RJ, DESTINO_MG) VALUES ('SP', 18, 12, 12)");
    Exec("INSERT INTO TGerIcms (Origem, DESTINO_SP, DESTINO_RJ, DESTINO_MG) VALUES ('RJ', 12, 20, 12)");
    Exec("INSERT INTO TGerIcms (Origem, DESTINO_SP, DESTINO_RJ, DESTINO_MG) VALUES ('MG', 7, 12, 18)");
  }
  // The module is destroyed before the base teardown ends the session.
  void TearDown() override {
    modulo_.reset();
    SessaoComParametrosTest::TearDown();
  }

  void Inicializar() { modulo_ = zyl::CriarModulo<TModuloTributario>(); }

  // Every lookup answers "not found".
  static void EsperarNadaEncontrado() {
    auto cfop = zyl::NewRecord<TCFOP>();
    EXPECT_FALSE(TModuloTributario::CarregarCFOP(*cfop, "5102"));
    EXPECT_EQ(cfop->Descricao, "");
    EXPECT_DOUBLE_EQ(TModuloTributario::AliquotaMVAPorCEST("0300700", "22030000", true), 0);
    TIcmsInterestadual aliquotas;
    // Outputs are preset to non-zero values so that clearing shows: AliqVenda starts at 99 and
    // must come back as 0.
    aliquotas.AliqVenda = 99;
    TModuloTributario::BuscarAliquotasICMS(1, "SP", "RJ", aliquotas);
    EXPECT_DOUBLE_EQ(aliquotas.AliqVenda, 0);
    EXPECT_DOUBLE_EQ(aliquotas.AliqCompra, 0);
    EXPECT_DOUBLE_EQ(aliquotas.AliqInternaDestino, 0);
    EXPECT_EQ(aliquotas.UFOrigem, "");
    TPesquisaCEST pesquisa;
    TModuloTributario::PesquisarCEST("22030000", "", {}, pesquisa);
    EXPECT_EQ(pesquisa.CEST, "");
    EXPECT_EQ(pesquisa.Quantidade, 0);
  }

  std::unique_ptr<TModuloTributario> modulo_;
};

// An item taxed from the lookups, as the order item does it: the sale rate as its ICMS rate, the MVA of its
// CEST and the substitution rate of the destination.
struct TItemTributado {
  double vICMS;
  double vICMSST;
};

// A normal-regime company is set for the calculation and cleared with nullopt before returning, so
// no later test inherits it.
TItemTributado TributarItem() {
  TDadosEmpresaAtual regimeNormal;
  regimeNormal.CRT = nfe::TRegimeTributario::crtRegimeNormal;
  SetDadosEmpresaAtual(regimeNormal);
  TIcmsInterestadual aliquotas;
  // From SP to RJ in group 1, the sale rate 20 and the substitution rate 22 both come from RJ's
  // group row.
  TModuloTributario::BuscarAliquotasICMS(1, "SP", "RJ", aliquotas);
  auto item = zyl::NewRecord<TTributacaoItem>();
  item->TotalLiquido = zyl::Currency::FromInt(100);
  item->Imposto.ICMS.CST = nfe::TCSTIcms::cst10;
  item->Imposto.ICMS.pICMS = aliquotas.AliqVenda;
  // CEST 0300700 with NCM 22030000 resolves to the prefix 2203, whose first MVA is 70.
  item->Imposto.ICMS.pMVAST = TModuloTributario::AliquotaMVAPorCEST("0300700", "22030000", true);
  item->Imposto.ICMS.pICMSST = aliquotas.AliqICMSST;
  item->CalcularICMS();
  item->CalcularICMSST();
  SetDadosEmpresaAtual(std::nullopt);
  return {item->Imposto.ICMS.vICMS, item->Imposto.ICMS.vICMSST};
}

TEST_F(ModuloTributarioTest, WithoutAModuleEveryLookupAnswersNotFoundAndItemsAreTaxedWithThat) {
  EsperarNadaEncontrado();
  TItemTributado semModulo = TributarItem();
  EXPECT_DOUBLE_EQ(semModulo.vICMS, 0);
  EXPECT_DOUBLE_EQ(semModulo.vICMSST, 0);

  Inicializar();
  // The ST base of 170 is the 100 raised by the 70% MVA; 170 × 22% = 37.40.
  TItemTributado comModulo = TributarItem();
  EXPECT_DOUBLE_EQ(comModulo.vICMS, 20);            // 100 × 20% (RJ's sale rate)
  EXPECT_DOUBLE_EQ(comModulo.vICMSST, 37.40 - 20);  // 170 × 22% less the own ICMS

  // Finalised: the tables are gone for every later lookup.
  modulo_->Finalizar();
  EsperarNadaEncontrado();
}

TEST_F(ModuloTributarioTest, CFOPsComeFromTheTable) {
  Inicializar();
  auto cfop = zyl::NewRecord<TCFOP>();
  ASSERT_TRUE(TModuloTributario::CarregarCFOP(*cfop, "5102"));
  EXPECT_EQ(cfop->Codigo, "5102");
  EXPECT_EQ(cfop->Descricao, "Venda");
  EXPECT_EQ(cfop->IdRelacionada, "1102");
  EXPECT_TRUE(cfop->MovimentaEstoque);

  // Its own related code as the code to look up.
  ASSERT_TRUE(TModuloTributario::CarregarCFOP(*cfop, cfop->IdRelacionada));
  EXPECT_EQ(cfop->Codigo, "1102");
  EXPECT_FALSE(cfop->MovimentaEstoque);

  // An unknown code returns false and leaves the record's Codigo empty.
  EXPECT_FALSE(TModuloTributario::CarregarCFOP(*cfop, "9999"));
  EXPECT_EQ(cfop->Codigo, "");
  EXPECT_FALSE(TModuloTributario::CarregarCFOP(*cfop, ""));

  // The entry counterpart of a supplier's exit code is its related CFOP.
  EXPECT_EQ(CFOPEntradaCorrespondente("5102")->Codigo, "1102");
  EXPECT_EQ(CFOPEntradaCorrespondente("6102")->Codigo, "6102");  // neither it nor 2102 is registered
}

struct TCasoMVA {
  const char* nome;
  const char* cest;
  const char* ncm;
  bool primeira;
  double mva;
};

class MVAPorCESTTest : public ModuloTributarioTest, public ::testing::WithParamInterface<TCasoMVA> {};

// The cases show that the NCM is matched by its longest registered prefix of at least two
// characters, and that the flag chooses the first or the second MVA.
TEST_P(MVAPorCESTTest, TheLongestRegisteredPrefixOfTheNcm) {
  Inicializar();
  const TCasoMVA& caso = GetParam();
  EXPECT_DOUBLE_EQ(TModuloTributario::AliquotaMVAPorCEST(caso.cest, caso.ncm, caso.primeira), caso.mva);
}

// ThreeDigitPrefix: 0300700 has no 2204 row, so 220 answers with 1; TwoDigitPrefix: 22990000 falls
// back to 22, whose MVA is 30. The generic CEST 0199900 answers 55 or 60 for any NCM of two or
// more characters, but 0 for a single character.
INSTANTIATE_TEST_SUITE_P(Casos, MVAPorCESTTest,
                         ::testing::Values(
                             // 22030000, 2203000, 220300 and 22030 are not registered; 2203 is, before 220 and 22.
                             TCasoMVA{"FourDigitPrefixAfterEightToFive", "0300700", "22030000", true, 70},
                             TCasoMVA{"SecondMva", "0300700", "22030000", false, 140},
                             TCasoMVA{"WholeNcmBeforeItsPrefix", "0300800", "22030000", true, 50},
                             TCasoMVA{"ThreeDigitPrefix", "0300700", "22041000", true, 1},
                             TCasoMVA{"TwoDigitPrefix", "0300700", "22990000", true, 30},
                             TCasoMVA{"NoPrefixRegistered", "0300700", "30049099", true, 0},
                             TCasoMVA{"OneCharacterIsNoPrefix", "0300700", "2", true, 0},
                             TCasoMVA{"GenericCestByItsCodeAlone", "0199900", "84719012", true, 55},
                             TCasoMVA{"GenericCestSecondMva", "0199900", "84719012", false, 60},
                             TCasoMVA{"GenericCestWithOneCharacterNcm", "0199900", "8", true, 0},
                             TCasoMVA{"UnknownCest", "9999999", "22030000", true, 0},
                             TCasoMVA{"NoCest", "", "22030000", true, 0}),
                         [](const ::testing::TestParamInfo<TCasoMVA>& info) { return std::string(info.param.nome); });

struct TCasoICMS {
  const char* nome;
  int32_t grupo;
  const char* origem;
  const char* destino;
  double compra, compraRed, venda, reducao, reducaoST, aliqST, internaOrigem, internaDestino;
  const char* cBenef;
};

class AliquotasICMSTest : public ModuloTributarioTest, public ::testing::WithParamInterface<TCasoICMS> {};

// AliqMVAST and AliqFCPDestino are reset to 0 in every case, while CBenef keeps its prior value
// whenever the destination has no group row.
TEST_P(AliquotasICMSTest, GroupRowsOrTheInterstateMatrix) {
  Inicializar();
  const TCasoICMS& caso = GetParam();
  TIcmsInterestadual r;
  r.CBenef = "ANTERIOR";
  r.AliqMVAST = 40;
  r.AliqFCPDestino = 2;
  TModuloTributario::BuscarAliquotasICMS(caso.grupo, caso.origem, caso.destino, r);
  EXPECT_EQ(r.UFOrigem, caso.origem);
  EXPECT_EQ(r.UFDestino, caso.destino);
  EXPECT_DOUBLE_EQ(r.AliqCompra, caso.compra);
  EXPECT_DOUBLE_EQ(r.AliqCompraRed, caso.compraRed);
  EXPECT_DOUBLE_EQ(r.AliqVenda, caso.venda);
  EXPECT_DOUBLE_EQ(r.AliqReducao, caso.reducao);
  EXPECT_DOUBLE_EQ(r.ReducaoICMSST, caso.reducaoST);
  EXPECT_DOUBLE_EQ(r.AliqICMSST, caso.aliqST);
  EXPECT_DOUBLE_EQ(r.AliqInternaOrigem, caso.internaOrigem);
  EXPECT_DOUBLE_EQ(r.AliqInternaDestino, caso.internaDestino);
  EXPECT_DOUBLE_EQ(r.AliqMVAST, 0);
  EXPECT_DOUBLE_EQ(r.AliqFCPDestino, 0);
  EXPECT_EQ(r.CBenef, caso.cBenef);
}

// For BothStatesInTheGroup, purchase 12 and reduced purchase 10 come from SP's row; sale 20, ST
// reduction 10 and ST rate 22 come from RJ's row; the internal rates come from the diagonal.
// UnknownGroup from RJ to MG falls back to the matrix: purchase 12 from row RJ, column MG, and
// sale 18 as MG's internal rate. AM has no column, so only the origin's internal rate of 18 is
// found, and an empty UF on either side zeroes every rate.
INSTANTIATE_TEST_SUITE_P(
    Casos, AliquotasICMSTest,
    ::testing::Values(TCasoICMS{"BothStatesInTheGroup", 1, "SP", "RJ", 12, 10, 20, 0, 10, 22, 18, 20, "RJ810001"},
                      TCasoICMS{"SameState", 1, "SP", "SP", 12, 10, 18, 5, 20, 18, 18, 18, "SP800001"},
                      // No row of the group for MG: the sale rate is MG's internal rate; the benefit code stays.
                      TCasoICMS{"DestinationWithoutGroupRow", 1, "SP", "MG", 12, 10, 18, 0, 0, 0, 18, 18, "ANTERIOR"},
                      // No row for the origin: the purchase rate from the matrix, origin row and destination column.
                      TCasoICMS{"OriginWithoutGroupRow", 1, "MG", "SP", 7, 0, 18, 5, 20, 18, 18, 18, "SP800001"},
                      TCasoICMS{"GroupWithoutStates", 2, "SP", "RJ", 12, 0, 20, 0, 0, 0, 18, 20, "ANTERIOR"},
                      TCasoICMS{"UnknownGroup", 99, "RJ", "MG", 12, 0, 18, 0, 0, 0, 20, 18, "ANTERIOR"},
                      TCasoICMS{"StateOutsideTheMatrix", 2, "SP", "AM", 0, 0, 0, 0, 0, 0, 18, 0, "ANTERIOR"},
                      TCasoICMS{"NoOrigin", 1, "", "RJ", 0, 0, 0, 0, 0, 0, 0, 0, "ANTERIOR"},
                      TCasoICMS{"NoDestination", 1, "SP", "", 0, 0, 0, 0, 0, 0, 0, 0, "ANTERIOR"}),
    [](const ::testing::TestParamInfo<TCasoICMS>& info) { return std::string(info.param.nome); });

// AliquotaMVA chooses between the CEST's first MVA, 40, and its second, 55.
TEST_F(ModuloTributarioTest, MvaOfACestRecordByFlagsAnnexAndParameter) {
  auto cest = zyl::NewRecord<TCEST>();
  cest->AliqMVA = 40;
  cest->AliqMVA1 = 55;
  struct Caso {
    bool primeira, beneficio;
    uint8_t anexo;
    bool naoAproveita;
    double mva;
  };
  // A request for the second MVA gets 55. A request for the first gets 55 only with a benefit,
  // annex 1 and the parameter set; annex 0 or 3, no benefit, or the parameter off all keep 40.
  const Caso casos[] = {
      {true, false, 0, false, 40}, {false, false, 0, false, 55}, {true, true, 1, false, 40}, {true, true, 1, true, 55},
      {false, true, 2, true, 55},  {true, true, 3, true, 40},    {true, false, 2, true, 40}, {true, true, 0, true, 40},
  };
  for (const Caso& c : casos) {
    Parametro(TParametroEnum::NaoAproveitaReducaoMVA, c.naoAproveita);
    EXPECT_DOUBLE_EQ(TModuloTributario::AliquotaMVA(c.primeira, c.beneficio, c.anexo, *cest), c.mva)
        << c.primeira << c.beneficio << int(c.anexo) << c.naoAproveita;
  }
  // An entry item: outside the Convênio 52 the first MVA; within it the second, or the larger for goods of
  // an annex when the reduction is not taken.
  Parametro(TParametroEnum::NaoAproveitaReducaoMVA, true);
  cest->AliqMVA = 71.78;
  cest->AliqMVA1 = 45;
  EXPECT_DOUBLE_EQ(TModuloTributario::AliquotaMVA(*cest, 1, false), 71.78);
  EXPECT_DOUBLE_EQ(TModuloTributario::AliquotaMVA(*cest, 0, true), 45);
  EXPECT_DOUBLE_EQ(TModuloTributario::AliquotaMVA(*cest, 2, true), 71.78);
  Parametro(TParametroEnum::NaoAproveitaReducaoMVA, false);
  EXPECT_DOUBLE_EQ(TModuloTributario::AliquotaMVA(*cest, 2, true), 45);
}

struct TCasoPesquisa {
  const char* nome;
  const char* ncm;
  const char* cest;
  std::vector<std::string> segmentos;
  const char* encontrado;
  const char* ncmEncontrado;
  int32_t quantidade;
};

class PesquisarCESTTest : public ModuloTributarioTest, public ::testing::WithParamInterface<TCasoPesquisa> {};

// The result is the matching row with the longest NCM, Segmento is the first two digits of its
// CEST, and Quantidade counts every matching row, going from the preset 99 to 0 when nothing
// matches.
TEST_P(PesquisarCESTTest, MostSpecificNcmFirstWithinTheSegments) {
  Inicializar();
  const TCasoPesquisa& caso = GetParam();
  TPesquisaCEST r;
  r.Quantidade = 99;
  TModuloTributario::PesquisarCEST(caso.ncm, caso.cest, caso.segmentos, r);
  EXPECT_EQ(r.CEST, caso.encontrado);
  EXPECT_EQ(r.NCM, caso.ncmEncontrado);
  EXPECT_EQ(r.Segmento, std::string(caso.encontrado).substr(0, 2));
  EXPECT_EQ(r.Quantidade, caso.quantidade);
}

// With segment 03 alone, the two rows each of 0300700 and 0300800 remain, giving 4. With segments
// 28 and 17, the rows of 2800100 and 1700100 give 2, and 2800100 wins by its full eight-digit NCM.
// The last three cases hold quote characters or exceed the CEST column, and must find nothing.
INSTANTIATE_TEST_SUITE_P(
    Casos, PesquisarCESTTest,
    ::testing::Values(
        // 22030000 matches 0300700 (2203 and 22), 0300800 (22030000, 2203), 1700100 (2203000) and 2800100
        // (22030000); segment 28 only when allowed. The 3-digit prefix 220 is not one of those tried.
        TCasoPesquisa{"EverySegmentBut28", "22030000", "", {}, "0300800", "22030000", 5},
        TCasoPesquisa{"AllowedSegments", "22030000", "", {"03"}, "0300800", "22030000", 4},
        TCasoPesquisa{"Segment28WhenAllowed", "22030000", "", {"28", "17"}, "2800100", "22030000", 2},
        TCasoPesquisa{"WithTheCest", "22030000", "0300700", {}, "0300700", "2203", 2},
        TCasoPesquisa{"GenericCestWhateverTheNcm", "84719012", "0199900", {}, "0199900", "9999", 1},
        TCasoPesquisa{"NothingForTheNcm", "30049099", "", {}, "", "", 0},
        TCasoPesquisa{"NoNcm", "", "0300700", {}, "", "", 0},
        TCasoPesquisa{"QuotedSegment", "22030000", "", {"03') OR ('1'='1"}, "", "", 0},
        TCasoPesquisa{"CestLongerThanTheColumn", "22030000", "03007000000", {}, "", "", 0},
        TCasoPesquisa{"BoundCest", "22030000", "0300700' OR '1'='1", {}, "", "", 0}),
    [](const ::testing::TestParamInfo<TCasoPesquisa>& info) { return std::string(info.param.nome); });

// A saved CFOP is found by the very next lookup, with no event published by the test.
TEST_F(ModuloTributarioTest, SavesAndTheCestEventRefreshTheirTable) {
  Inicializar();
  auto cfop = zyl::NewRecord<TCFOP>();
  EXPECT_FALSE(TModuloTributario::CarregarCFOP(*cfop, "5405"));
  cfop->Codigo = "5405";
  cfop->Descricao = "Venda com ST";
  cfop->Save();
  auto lido = zyl::NewRecord<TCFOP>();
  ASSERT_TRUE(TModuloTributario::CarregarCFOP(*lido, "5405"));
  EXPECT_EQ(lido->Descricao, "Venda com ST");

  // RJ becomes the only registered state, so group 2 loads with a single RJ entry, and the save
  // gives it a row with a sale rate of 19.
  Exec("INSERT INTO TGerEstados (UF, Nome) VALUES ('RJ', 'RIO DE JANEIRO')");
  auto grupo = zyl::NewRecord<TGrupoICMS>();
  grupo->CarregarPorId(2);
  for (TAliquotasICMS& estado : *grupo->Aliquotas) estado.AliqVenda = 19;
  grupo->Save();
  TIcmsInterestadual aliquotas;
  TModuloTributario::BuscarAliquotasICMS(2, "SP", "RJ", aliquotas);
  EXPECT_DOUBLE_EQ(aliquotas.AliqVenda, 19);

  // A CEST written behind the register's back shows only after the event.
  Exec("INSERT INTO TEstCEST (CEST, NCM, AliqMVA) VALUES ('1700100', '1806', 33)");
  // TEstCEST was changed directly, so the module still answers from its held table, where 1700100
  // has no row for 1806.
  EXPECT_DOUBLE_EQ(TModuloTributario::AliquotaMVAPorCEST("1700100", "18063210", true), 0);
  zyl::GetEventBus().Publish(std::make_unique<TEventoCESTsAtualizados>());
  EXPECT_DOUBLE_EQ(TModuloTributario::AliquotaMVAPorCEST("1700100", "18063210", true), 33);
}

TEST_F(ModuloTributarioTest, LookupsDuringRefreshesSeeWholeTables) {
  Inicializar();
  // Group 3's SP and RJ rows have equal purchase and sale rates, so a lookup from SP to RJ returns
  // equal AliqCompra and AliqVenda only if both came from the same load.
  Exec("INSERT INTO TEstTributacao (IdTributacao, Descricao) VALUES (3, 'Alterna')");
  Exec("INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqCompra, AliqVenda) VALUES (3, 'SP', 12, 12)");
  Exec("INSERT INTO TEstTributacaoEstados (IdTributacao, Estado, AliqCompra, AliqVenda) VALUES (3, 'RJ', 12, 12)");
  auto grupo = zyl::NewRecord<TGrupoICMS>();
  // Publishing the group event makes the module reload the groups, so group 3 is visible before
  // the readers start.
  zyl::GetEventBus().Publish(std::make_unique<TEventoGrupoIcmsAtualizado>(*grupo));

  constexpr int kLeitores = 8;
  std::atomic<bool> parar{false};
  std::atomic<int> falhas{0};
  std::atomic<int64_t> consultas{0};
  std::vector<std::thread> leitores;
  for (int i = 0; i < kLeitores; ++i) {
    leitores.emplace_back([&] {
      while (!parar.load()) {
        // The origin's purchase rate and the destination's sale rate are changed by one statement: a lookup
        // that saw two tables (or half of one) would tell them apart.
        TIcmsInterestadual r;
        TModuloTributario::BuscarAliquotasICMS(3, "SP", "RJ", r);
        const double mva = TModuloTributario::AliquotaMVAPorCEST("0300700", "22030000", true);
        if (r.AliqCompra != r.AliqVenda || (r.AliqVenda != 12 && r.AliqVenda != 18) || (mva != 70 && mva != 75))
          ++falhas;
        ++consultas;
      }
    });
  }
  // Even rounds set 18 and MVA 75, odd rounds 12 and MVA 70, each change followed by its event, so
  // the tables are swapped 80 times while the readers run.
  for (int rodada = 0; rodada < 40; ++rodada) {
    const int aliquota = rodada % 2 ? 12 : 18;
    Exec("UPDATE TEstTributacaoEstados SET AliqCompra = " + std::to_string(aliquota) +
         ", AliqVenda = " + std::to_string(aliquota) + " WHERE IdTributacao = 3");
    zyl::GetEventBus().Publish(std::make_unique<TEventoGrupoIcmsAtualizado>(*grupo));
    Exec(std::string("UPDATE TEstCEST SET AliqMVA = ") + (rodada % 2 ? "70" : "75") +
         " WHERE CEST = '0300700' AND NCM = '2203'");
    zyl::GetEventBus().Publish(std::make_unique<TEventoCESTsAtualizados>());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  parar = true;
  for (std::thread& leitor : leitores) leitor.join();
  EXPECT_EQ(falhas.load(), 0);
  // This only checks that the readers did run; the zero-failure check above carries the test.
  EXPECT_GT(consultas.load(), kLeitores);
}

}  // namespace
}  // namespace vexa
