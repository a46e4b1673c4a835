/*
 * Tests how a tax item's row in TEstProdutoMovimentoTributos is written by Save and read back by
 * CarregarPorMovimento and CarregarPorNota. Each test builds items through the fixture, which
 * supplies four helpers: Regime sets the company regime, Item creates a fresh item for a given
 * total, sessao_ holds the current session, and Coluna and Scalar read single values from saved
 * rows. One table pairs each numeric column with an accessor to its field. It drives writing the
 * values, checking the raw row and comparing the reloaded item. A second list names the remaining
 * columns, so every column of the row must be accounted for exactly once.
 */
#include "catalog/taxes/TributacaoItem.h"
#include "foundation/util/Numbers.h"
#include "foundation/util/Strings.h"
#include "tests/catalog/taxes/TributacaoItemTeste.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace vexa {
namespace {

using nfe::TCSOSNIcms;
using nfe::TCSTIcms;
using nfe::TRegimeTributario;
using nfe::TRegTrib;

// Adds nothing to the fixture; it only gives these tests their own suite name.
class TributacaoItemLinhaTest : public test::TributacaoItemFixture {};

// Regime is called before Item because the new item takes its RegTrib from the company when it is
// built. The cases show that both Simples regimes and MEI map to RTSimplesNacional and report the
// CSOSN "102", while the normal regime reports the CST "00".
TEST_F(TributacaoItemLinhaTest, TheCompanysRegimeDecidesWhichSituationIsWritten) {
  struct Caso {
    TRegimeTributario crt;
    TRegTrib regime;
    const char* cst;  // GetCST
    // True when the saved row must hold RegTrib "1" and a CSOSN with a null CST. False means
    // RegTrib "0" and a CST with a null CSOSN.
    bool csosnGravado;
  };
  const Caso casos[] = {
      {TRegimeTributario::crtSimplesNacional, TRegTrib::RTSimplesNacional, "102", true},
      {TRegimeTributario::crtSimplesExcessoReceita, TRegTrib::RTSimplesNacional, "102", true},  // CRT 1
      {TRegimeTributario::crtRegimeNormal, TRegTrib::RTRegimeNormal, "00", false},              // CRT 2
      {TRegimeTributario::crtMEI, TRegTrib::RTSimplesNacional, "102", true},
  };
  // Each case gets its own movement id, 1 to 4, so every Save writes a separate row and Coluna
  // reads back only the row of that case.
  int movimento = 0;
  for (const Caso& c : casos) {
    Regime(c.crt);
    auto item = Item(10);
    item->IdMovimento = ++movimento;
    // Both codes are set on every item, so the expected GetCST string and the non-null column show
    // which one the regime chose, not which one happened to be filled.
    item->Imposto.ICMS.CST = TCSTIcms::cst00;
    item->Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    EXPECT_EQ(item->RegTrib, c.regime) << movimento;
    EXPECT_EQ(item->GetCST(), c.cst) << movimento;
    item->Save();
    // RegTrib is stored as text, "1" for the Simples regimes and "0" for the normal one.
    EXPECT_EQ(Coluna("RegTrib", movimento).AsString(), c.csosnGravado ? "1" : "0");
    // Exactly one of ICMS_CSOSN and ICMS_CST is non-null per row. For MEI, for example, the CSOSN
    // is kept and the CST column stays null.
    EXPECT_EQ(Coluna("ICMS_CSOSN", movimento).IsNull(), !c.csosnGravado) << movimento;
    EXPECT_EQ(Coluna("ICMS_CST", movimento).IsNull(), c.csosnGravado) << movimento;
  }
}

// With TribInfManual set, the whole vTotTrib is recorded as the federal burden and its percentage
// is derived from the item total. For example, 7 over a total of 200 is 0.035, stored as 3.5; a
// total of 0 yields a stored percentage of 0.
TEST_F(TributacaoItemLinhaTest, ABurdenTypedByHandIsSavedAsFederal) {
  struct Caso {
    int movimento;
    double total, pTribFederal;
  };
  // Movement 1 covers the zero total and movement 2 the ordinary case; each case writes its own
  // row.
  const Caso casos[] = {{1, 0, 0}, {2, 200, 3.5}};
  for (const Caso& c : casos) {
    auto item = Item(c.total);
    item->IdMovimento = c.movimento;
    item->TribInfManual = true;
    item->Imposto.vTotTrib = 7;
    item->Tributos.pEstadual = 4;  // not written with a burden typed by hand
    // vMunicipal is dropped like pEstadual; only the federal pair and vTotTrib reach the row.
    item->Tributos.vMunicipal = 1;
    item->Save();
    EXPECT_DOUBLE_EQ(Coluna("vTotTrib", c.movimento).AsFloat(), 7);
    EXPECT_DOUBLE_EQ(Coluna("vTribFederal", c.movimento).AsFloat(), 7);
    EXPECT_EQ(Coluna("pTribFederal", c.movimento).AsFloat(), c.pTribFederal) << c.movimento;
    // All four state and municipal columns must be null, even though two of the matching fields
    // were set on the item.
    for (const char* coluna : {"pTribEstadual", "vTribEstadual", "pTribMunicipal", "vTribMunicipal"})
      EXPECT_TRUE(Coluna(coluna, c.movimento).IsNull()) << coluna;
  }
}

// The columns that hold one double of the record each, with the field each one holds.
struct TColunaNumerica {
  // Column name as it appears in the table. Its upper-cased form is what the query reports as the
  // field name.
  const char* coluna;
  // Returns a reference into the item, so one entry can both assign a test value and read it back.
  // Each captureless lambda below converts to this plain function pointer.
  double& (*campo)(TTributacaoItem&);
};

// The position of an entry fixes the value written to its field in the round-trip test. Several
// columns hold fields whose names differ from the column, such as ICMS_ST_vFCP holding vFCPST,
// FUST_pFUST holding Aliquota and DIFAL_Devido holding ValorDevido. A new column must therefore be
// added here with its accessor rather than derived from its name.
const TColunaNumerica kColunasNumericas[] = {
    {"ICMS_pRedBC", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.pRedBC; }},
    {"ICMS_vBC", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vBC; }},
    {"ICMS_pICMS", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.pICMS; }},
    {"ICMS_vICMS", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vICMS; }},
    {"ICMS_vFCP", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vFCP; }},
    {"ICMS_pFCP", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.pFCP; }},
    {"ICMS_vBCFCP", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vBCFCP; }},
    {"ICMS_Dif_vICMSOp", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vICMSOp; }},
    {"ICMS_Dif_pDif", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.pDif; }},
    {"ICMS_Dif_vICMSDif", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vICMSDif; }},
    {"ICMS_Ret_vBCSTRet", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vBCSTRet; }},
    {"ICMS_Ret_vICMSSTRet", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vICMSSTRet; }},
    {"ICMS_Mon_qBCMonoReten", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.qBCMonoReten; }},
    {"ICMS_Mon_qBCMonoRet", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.qBCMonoRet; }},
    {"ICMS_Mon_qBCMono", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.qBCMono; }},
    {"ICMS_Mon_adRemICMSReten", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.adRemICMSReten; }},
    {"ICMS_Mon_adRemICMSRet", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.adRemICMSRet; }},
    {"ICMS_Mon_adRemICMS", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.adRemICMS; }},
    {"ICMS_Mon_vICMSMonoReten", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vICMSMonoReten; }},
    {"ICMS_Mon_vICMSMonoRet", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vICMSMonoRet; }},
    {"ICMS_Mon_vICMSMono", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vICMSMono; }},
    {"ICMS_ST_pRedBCST", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.pRedBCST; }},
    {"ICMS_ST_pMVAST", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.pMVAST; }},
    {"ICMS_ST_vBCST", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vBCST; }},
    {"ICMS_ST_pICMSST", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.pICMSST; }},
    {"ICMS_ST_vICMSST", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vICMSST; }},
    {"ICMS_ST_vFCP", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vFCPST; }},
    {"ICMS_ST_pFCP", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.pFCPST; }},
    {"ICMS_ST_vBCFCP", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vBCFCPST; }},
    {"ICMS_Cred_pCredSN", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.pCredSN; }},
    {"ICMS_Cred_vCredICMSSN", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vCredICMSSN; }},
    {"ICMS_Deson_vICMSDeson", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMS.vICMSDeson; }},
    {"IPI_qUnid", [](TTributacaoItem& t) -> double& { return t.Imposto.IPI.qUnid; }},
    {"IPI_vUnid", [](TTributacaoItem& t) -> double& { return t.Imposto.IPI.vUnid; }},
    {"IPI_vBC", [](TTributacaoItem& t) -> double& { return t.Imposto.IPI.vBC; }},
    {"IPI_pIPI", [](TTributacaoItem& t) -> double& { return t.Imposto.IPI.pIPI; }},
    {"IPI_vIPI", [](TTributacaoItem& t) -> double& { return t.Imposto.IPI.vIPI; }},
    {"PIS_vBC", [](TTributacaoItem& t) -> double& { return t.Imposto.PIS.vBC; }},
    {"PIS_pPIS", [](TTributacaoItem& t) -> double& { return t.Imposto.PIS.pPIS; }},
    {"PIS_vPIS", [](TTributacaoItem& t) -> double& { return t.Imposto.PIS.vPIS; }},
    {"PIS_qBCProd", [](TTributacaoItem& t) -> double& { return t.Imposto.PIS.qBCProd; }},
    {"PIS_vAliqProd", [](TTributacaoItem& t) -> double& { return t.Imposto.PIS.vAliqProd; }},
    {"PISST_vBC", [](TTributacaoItem& t) -> double& { return t.Imposto.PISST.vBC; }},
    {"PISST_pPIS", [](TTributacaoItem& t) -> double& { return t.Imposto.PISST.pPIS; }},
    {"PISST_vPIS", [](TTributacaoItem& t) -> double& { return t.Imposto.PISST.vPIS; }},
    {"PISST_qBCProd", [](TTributacaoItem& t) -> double& { return t.Imposto.PISST.qBCProd; }},
    {"PISST_vAliqProd", [](TTributacaoItem& t) -> double& { return t.Imposto.PISST.vAliqProd; }},
    {"COFINS_vBC", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINS.vBC; }},
    {"COFINS_pCOFINS", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINS.pCOFINS; }},
    {"COFINS_vCOFINS", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINS.vCOFINS; }},
    {"COFINS_qBCProd", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINS.qBCProd; }},
    {"COFINS_vAliqProd", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINS.vAliqProd; }},
    {"COFINSST_vBC", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINSST.vBC; }},
    {"COFINSST_pCOFINS", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINSST.pCOFINS; }},
    {"COFINSST_vCOFINS", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINSST.vCOFINS; }},
    {"COFINSST_qBCProd", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINSST.qBCProd; }},
    {"COFINSST_vAliqProd", [](TTributacaoItem& t) -> double& { return t.Imposto.COFINSST.vAliqProd; }},
    {"ICMSUFDest_vBCUFDest", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMSUFDest.vBCUFDest; }},
    {"ICMSUFDest_pFCPUFDest", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMSUFDest.pFCPUFDest; }},
    {"ICMSUFDest_pICMSUFDest", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMSUFDest.pICMSUFDest; }},
    {"ICMSUFDest_pICMSInter", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMSUFDest.pICMSInter; }},
    {"ICMSUFDest_pICMSInterPart", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMSUFDest.pICMSInterPart; }},
    {"ICMSUFDest_vFCPUFDest", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMSUFDest.vFCPUFDest; }},
    {"ICMSUFDest_vICMSUFDest", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMSUFDest.vICMSUFDest; }},
    {"ICMSUFDest_vICMSUFRemet", [](TTributacaoItem& t) -> double& { return t.Imposto.ICMSUFDest.vICMSUFRemet; }},
    {"FUST_vBC", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.FUST.vBC; }},
    {"FUST_pFUST", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.FUST.Aliquota; }},
    {"FUST_vFUST", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.FUST.Valor; }},
    {"FUNTTEL_vBC", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.FUNTTEL.vBC; }},
    {"FUNTTEL_pFUNTTEL", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.FUNTTEL.Aliquota; }},
    {"FUNTTEL_vFUNTTEL", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.FUNTTEL.Valor; }},
    {"retPIS_vBC", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.PIS.vBC; }},
    {"retPIS_pPIS", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.PIS.Aliquota; }},
    {"retPIS_vPIS", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.PIS.Valor; }},
    {"retCOFINS_vBC", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.COFINS.vBC; }},
    {"retCOFINS_pCOFINS", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.COFINS.Aliquota; }},
    {"retCOFINS_vCOFINS", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.COFINS.Valor; }},
    {"retCSLL_vBC", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.CSLL.vBC; }},
    {"retCSLL_pCSLL", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.CSLL.Aliquota; }},
    {"retCSLL_vCSLL", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.CSLL.Valor; }},
    {"retIRRF_vBC", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.IRRF.vBC; }},
    {"retIRRF_pIRRF", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.IRRF.Aliquota; }},
    {"retIRRF_vIRRF", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.IRRF.Valor; }},
    {"retPREV_vBC", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.PREV.vBC; }},
    {"retPREV_pPREV", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.PREV.Aliquota; }},
    {"retPREV_vPREV", [](TTributacaoItem& t) -> double& { return t.TributosRetidos.PREV.Valor; }},
    {"DIFAL_Recolhido_ValorOperacao", [](TTributacaoItem& t) -> double& { return t.DIFAL.Recolhido.ValorOperacao; }},
    {"DIFAL_Recolhido_OutrosEncargos", [](TTributacaoItem& t) -> double& { return t.DIFAL.Recolhido.OutrosEncargos; }},
    {"DIFAL_Recolhido_pICMSOrigem", [](TTributacaoItem& t) -> double& { return t.DIFAL.Recolhido.pICMSOrigem; }},
    {"DIFAL_Recolhido_vICMSOrigem", [](TTributacaoItem& t) -> double& { return t.DIFAL.Recolhido.vICMSOrigem; }},
    {"DIFAL_Recolhido_pICMSDestino", [](TTributacaoItem& t) -> double& { return t.DIFAL.Recolhido.pICMSDestino; }},
    {"DIFAL_Recolhido_vICMSDestino", [](TTributacaoItem& t) -> double& { return t.DIFAL.Recolhido.vICMSDestino; }},
    {"DIFAL_Recolhido_vBCST", [](TTributacaoItem& t) -> double& { return t.DIFAL.Recolhido.vBCST; }},
    {"DIFAL_Devido_ValorOperacao", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.ValorOperacao; }},
    {"DIFAL_Devido_OutrosEncargos", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.OutrosEncargos; }},
    {"DIFAL_Devido_pFCP", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.pFCP; }},
    {"DIFAL_Devido_pRedBCOrigem", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.pRedBCOrigem; }},
    {"DIFAL_Devido_vRedBCOrigem", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.vRedBCOrigem; }},
    {"DIFAL_Devido_pRedBCDestino", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.pRedBCDestino; }},
    {"DIFAL_Devido_vRedBCDestino", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.vRedBCDestino; }},
    {"DIFAL_Devido_vBCDestinoRed", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.vBCDestinoRed; }},
    {"DIFAL_Devido_vBCDestino", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.vBCDestino; }},
    {"DIFAL_Devido_vBCOrigemAjust", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.vBCOrigemAjust; }},
    {"DIFAL_Devido_vBCSemICMS", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.vBCSemICMS; }},
    {"DIFAL_Devido_pICMSOrigem", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.pICMSOrigem; }},
    {"DIFAL_Devido_vICMSOrigem", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.vICMSOrigem; }},
    {"DIFAL_Devido_pICMSDestino", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.pICMSDestino; }},
    {"DIFAL_Devido_vICMSDestino", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.vICMSDestino; }},
    {"DIFAL_Devido_vBCST", [](TTributacaoItem& t) -> double& { return t.DIFAL.Devido.vBCST; }},
    {"DIFAL_Devido", [](TTributacaoItem& t) -> double& { return t.DIFAL.ValorDevido; }},
    {"DIFAL_Recolhido", [](TTributacaoItem& t) -> double& { return t.DIFAL.ValorRecolhido; }},
    {"gIBSCBS_vBC", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.vBC; }},
    {"gIBSCBS_vIBS", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.vIBS; }},
    {"gIBSUF_pIBSUF", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSUF.pIBSUF; }},
    {"gIBSUF_vIBSUF", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF; }},
    {"gIBSUF_gDif_pDif", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif; }},
    {"gIBSUF_gDif_vDif", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.vDif; }},
    {"gIBSUF_gDevTrib_vDevTrib",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDevTrib.vDevTrib; }},
    {"gIBSUF_gRed_pRedAliq",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gRed.pRedAliq; }},
    {"gIBSUF_gRed_pAliqEfet",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSUF.gRed.pAliqEfet; }},
    {"gIBSMun_pIBSMun", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSMun.pIBSMun; }},
    {"gIBSMun_vIBSMun", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSMun.vIBSMun; }},
    {"gIBSMun_gDif_pDif", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gDif.pDif; }},
    {"gIBSMun_gDif_vDif", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gDif.vDif; }},
    {"gIBSMun_gDevTrib_vDevTrib",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gDevTrib.vDevTrib; }},
    {"gIBSMun_gRed_pRedAliq",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gRed.pRedAliq; }},
    {"gIBSMun_gRed_pAliqEfet",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gIBSMun.gRed.pAliqEfet; }},
    {"gCBS_pCBS", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gCBS.pCBS; }},
    {"gCBS_vCBS", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gCBS.vCBS; }},
    {"gCBS_gDif_pDif", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gCBS.gDif.pDif; }},
    {"gCBS_gDif_vDif", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gCBS.gDif.vDif; }},
    {"gCBS_gDevTrib_vDevTrib",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gCBS.gDevTrib.vDevTrib; }},
    {"gCBS_gRed_pRedAliq", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gCBS.gRed.pRedAliq; }},
    {"gCBS_gRed_pAliqEfet", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gCBS.gRed.pAliqEfet; }},
    {"gTribReg_pAliqEfetRegIBSUF",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribReg.pAliqEfetRegIBSUF; }},
    {"gTribReg_vTribRegIBSUF",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribReg.vTribRegIBSUF; }},
    {"gTribReg_pAliqEfetRegIBSMun",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribReg.pAliqEfetRegIBSMun; }},
    {"gTribReg_vTribRegIBSMun",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribReg.vTribRegIBSMun; }},
    {"gTribReg_pAliqEfetRegCBS",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribReg.pAliqEfetRegCBS; }},
    {"gTribReg_vTribRegCBS",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribReg.vTribRegCBS; }},
    {"gTribCompraGov_pAliqIBSUF",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.pAliqIBSUF; }},
    {"gTribCompraGov_vTribIBSUF",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.vTribIBSUF; }},
    {"gTribCompraGov_pAliqIBSMun",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.pAliqIBSMun; }},
    {"gTribCompraGov_vTribIBSMun",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.vTribIBSMun; }},
    {"gTribCompraGov_pAliqCBS",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.pAliqCBS; }},
    {"gTribCompraGov_vTribCBS",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBS.gTribCompraGov.vTribCBS; }},
    {"gIBSCBSMono_vTotIBSMonoItem",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.vTotIBSMonoItem; }},
    {"gIBSCBSMono_vTotCBSMonoItem",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.vTotCBSMonoItem; }},
    {"gMonoPadrao_qBCMono",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.qBCMono; }},
    {"gMonoPadrao_adRemIBS",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.adRemIBS; }},
    {"gMonoPadrao_adRemCBS",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.adRemCBS; }},
    {"gMonoPadrao_vIBSMono",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.vIBSMono; }},
    {"gMonoPadrao_vCBSMono",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoPadrao.vCBSMono; }},
    {"gMonoReten_qBCMonoReten",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoReten.qBCMonoReten; }},
    {"gMonoReten_adRemIBSReten",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoReten.adRemIBSReten; }},
    {"gMonoReten_vIBSMonoReten",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoReten.vIBSMonoReten; }},
    {"gMonoReten_vCBSMonoReten",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoReten.vCBSMonoReten; }},
    {"gMonoRet_qBCMonoRet",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoRet.qBCMonoRet; }},
    {"gMonoRet_adRemIBSRet",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoRet.adRemIBSRet; }},
    {"gMonoRet_vIBSMonoRet",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoRet.vIBSMonoRet; }},
    {"gMonoRet_vCBSMonoRet",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoRet.vCBSMonoRet; }},
    {"gMonoDif_pDifIBS", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoDif.pDifIBS; }},
    {"gMonoDif_vIBSMonoDif",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoDif.vIBSMonoDif; }},
    {"gMonoDif_pDifCBS", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoDif.pDifCBS; }},
    {"gMonoDif_vCBSMonoDif",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gIBSCBSMono.gMonoDif.vCBSMonoDif; }},
    {"gTransfCred_vIBS", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gTransfCred.vIBS; }},
    {"gTransfCred_vCBS", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gTransfCred.vCBS; }},
    {"gAjusteCompet_vIBS", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gAjusteCompet.vIBS; }},
    {"gAjusteCompet_vCBS", [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gAjusteCompet.vCBS; }},
    {"gEstornoCred_vIBSEstCred",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gEstornoCred.vIBSEstCred; }},
    {"gEstornoCred_vCBSEstCred",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gEstornoCred.vCBSEstCred; }},
    {"gCredPresOper_vBCCredPres",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gCredPresOper.vBCCredPres; }},
    {"gIBSCredPres_pCredPres",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gCredPresOper.gIBSCredPres.pCredPres; }},
    {"gIBSCredPres_vCredPres",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gCredPresOper.gIBSCredPres.vCredPres; }},
    {"gIBSCredPres_vCredPresCondSus",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gCredPresOper.gIBSCredPres.vCredPresCondSus; }},
    {"gCBSCredPres_pCredPres",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gCredPresOper.gCBSCredPres.pCredPres; }},
    {"gCBSCredPres_vCredPres",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gCredPresOper.gCBSCredPres.vCredPres; }},
    {"gCBSCredPres_vCredPresCondSus",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gCredPresOper.gCBSCredPres.vCredPresCondSus; }},
    {"gCredPres_vCredPresIBSZFM",
     [](TTributacaoItem& t) -> double& { return t.Imposto.IBSCBS.gCredPresIBSZFM.vCredPresIBSZFM; }},
    {"pDevol", [](TTributacaoItem& t) -> double& { return t.pDevol; }},
    {"vIPIDevol", [](TTributacaoItem& t) -> double& { return t.vIPIDevol; }},
};

// Every other column of the row: keys, codes, texts, flags, dates, the burden and the DIFAL amounts that the
// row computes.
const std::set<std::string> kOutrasColunas{"EMPRESA",
                                           "IDMOVIMENTO",
                                           "IDSEQUENCIA",
                                           "IDPEDIDO",
                                           "IDNOTA",
                                           "TRIBINFMANUAL",
                                           "REGTRIB",
                                           "CFOP",
                                           "VTOTTRIB",
                                           "PTRIBFEDERAL",
                                           "VTRIBFEDERAL",
                                           "PTRIBESTADUAL",
                                           "VTRIBESTADUAL",
                                           "PTRIBMUNICIPAL",
                                           "VTRIBMUNICIPAL",
                                           "ICMS_ORIG",
                                           "ICMS_CSOSN",
                                           "ICMS_CST",
                                           "ICMS_MODBC",
                                           "ICMS_ST_MODBCST",
                                           "ICMS_DESON_MOTDESICMS",
                                           "IPI_CST",
                                           "IPI_CLENQ",
                                           "IPI_CENQ",
                                           "IPI_CNPJPROD",
                                           "IPI_CSELO",
                                           "IPI_QSELO",
                                           "PIS_CST",
                                           "COFINS_CST",
                                           "DIFAL_APLICAR",
                                           "DIFAL_MANUAL",
                                           "IBSCBS_CST",
                                           "IBSCBS_CCLASSTRIB",
                                           "IBSCBS_INDDOACAO",
                                           "GTRIBREG_CSTREG",
                                           "GTRIBREG_CCLASSTRIBREG",
                                           "GAJUSTECOMPET_COMPETAPUR",
                                           "GCREDPRESOPER_CCREDPRES",
                                           "GCREDPRES_COMPETAPUR",
                                           "GCREDPRES_TPCREDPRESIBSZFM",
                                           "DIFAL_RECOLHIDO_VBC",
                                           "DIFAL_DEVIDO_VBC",
                                           "DIFAL_RECOLHER"};

// Fills every field that has a column with a distinct value, saves, then checks the raw row and an
// item reloaded from it. A column added to the table without being listed in kColunasNumericas or
// kOutrasColunas makes this test fail.
TEST_F(TributacaoItemLinhaTest, EveryColumnIsWrittenAndReadBack) {
  // Uses the fixture's starting regime, which the RegTrib "0" and RTRegimeNormal expected below
  // show to be the normal regime.
  auto item = Item(100);
  item->IdMovimento = 501;
  item->IdPedido = 77;
  item->CFOP = "5405";
  // Going by the assertions below, the six values are the federal, municipal and state
  // percentages, followed by the federal, municipal and state amounts.
  item->Tributos = TTotaisTributos{10.5, 2, 18, 1.25, 0.75, 2.5};
  item->Imposto.vTotTrib = 4.5;
  nfe::TICMS& icms = item->Imposto.ICMS;
  icms.orig = nfe::TOrigemMercadoria::origEstrangeiraImportacaoDireta;
  icms.CST = TCSTIcms::cst20;
  // csosnVazio is assigned so the test can show that the normal regime leaves the CSOSN column
  // null whatever the field holds.
  icms.CSOSN = TCSOSNIcms::csosnVazio;  // the normal regime writes no CSOSN
  icms.modBC = nfe::TModBC::dbiValorOperacao;
  icms.modBCST = nfe::TModBCST::dbisMargemValorAgregado;
  icms.motDesICMS = nfe::TMotivoDesoneracaoICMS::mdiSuframa;
  // Going by the checks below, the aggregate order is CST, clEnq, cEnq, CNPJProd, cSelo and qSelo.
  // qSelo does not fit in 32 bits, so it is read back with AsLargeInt.
  item->Imposto.IPI = {nfe::TCSTIpi::ipi50, "ABCDE", "999", "12345678000195", "SELO-1", 123456789012};
  item->Imposto.PIS.CST = nfe::TCSTPisCofins::pc02;
  item->Imposto.COFINS.CST = nfe::TCSTPisCofins::pc49;
  nfe::TIBSCBS& ibscbs = item->Imposto.IBSCBS;
  ibscbs.CST = "000";
  ibscbs.cClassTrib = "000001";
  ibscbs.indDoacao = true;
  ibscbs.gIBSCBS.gTribReg.CSTReg = "550";
  ibscbs.gIBSCBS.gTribReg.cClassTribReg = "550001";
  // Dates are written through their encoded numeric value and compared the same way after the
  // datetime column is read.
  ibscbs.gAjusteCompet.competApur = zyl::EncodeDate(2026, 3, 1).Value();
  ibscbs.gCredPresOper.cCredPres = "01";
  ibscbs.gCredPresIBSZFM.competApur = zyl::EncodeDate(2026, 4, 1).Value();
  ibscbs.gCredPresIBSZFM.tpCredPresIBSZFM = 3;
  // Both DIFAL flags are on, so the DIFAL detail and computed columns are written. With Aplicar
  // off they come back null, as the rewrite test shows.
  item->DIFAL.Aplicar = true;
  item->DIFAL.Manual = true;
  // Each double its own value with four decimals, so the row gives back exactly what it got.
  int indice = 0;
  // Entry i, counting from 1, gets (10000 + 37·i)/10000. The first entry gets 1.0037 and the
  // second 1.0074, so two columns swapped in the mapping would read back each other's value. This
  // pass also sets ValorDevido, ValorRecolhido and the DIFAL operation amounts that the computed
  // columns below use.
  for (const TColunaNumerica& c : kColunasNumericas) c.campo(*item) = (10000 + 37 * ++indice) / 10000.0;
  item->Save();

  // Only one row has been saved in this test, so the first row of the whole table is the item's.
  zyl::IQueryPtr linha = zyl::OpenQuery("SELECT * FROM TEstProdutoMovimentoTributos");
  // Stops the test here if nothing was written, since every later FieldByName would read an empty
  // result.
  ASSERT_FALSE(linha->Eof());
  for (const TColunaNumerica& c : kColunasNumericas)
    EXPECT_DOUBLE_EQ(linha->FieldByName(c.coluna).AsFloat(), c.campo(*item)) << c.coluna;
  // Upper-cased names, to match the form in which the query reports its field names.
  std::set<std::string> numericas;
  for (const TColunaNumerica& c : kColunasNumericas) numericas.insert(zyl::AsciiUpperCase(c.coluna));
  // Every field the query reports must appear in exactly one of the two sets. The sum of counts is
  // 0 for an unlisted column and 2 for a column listed in both.
  for (zyl::TField& campo : linha->Fields())
    EXPECT_TRUE(numericas.count(campo.FieldName()) + kOutrasColunas.count(campo.FieldName()) == 1)
        << campo.FieldName() << " is not checked here, or twice";
  // Text columns are trimmed before comparison, so padding in the stored value does not affect the
  // result.
  auto texto = [&](const char* coluna) { return zyl::Trim(linha->FieldByName(coluna).AsString()); };
  // Empresa is 1, the session company the fixture starts with. IdSequencia and IdNota stay at zero
  // because this item never set them.
  EXPECT_EQ(linha->FieldByName("Empresa").AsInteger(), 1);
  EXPECT_EQ(linha->FieldByName("IdMovimento").AsInteger(), 501);
  EXPECT_EQ(linha->FieldByName("IdSequencia").AsInteger(), 0);
  EXPECT_EQ(linha->FieldByName("IdPedido").AsInteger(), 77);
  EXPECT_EQ(linha->FieldByName("IdNota").AsInteger(), 0);
  // Flags are stored as "S" or "N"; TribInfManual was left false, so it reads "N".
  EXPECT_EQ(texto("TribInfManual"), "N");
  EXPECT_EQ(texto("RegTrib"), "0");
  EXPECT_EQ(texto("CFOP"), "5405");
  EXPECT_DOUBLE_EQ(linha->FieldByName("vTotTrib").AsFloat(), 4.5);
  EXPECT_DOUBLE_EQ(linha->FieldByName("pTribFederal").AsFloat(), 10.5);
  EXPECT_DOUBLE_EQ(linha->FieldByName("vTribFederal").AsFloat(), 1.25);
  EXPECT_DOUBLE_EQ(linha->FieldByName("pTribEstadual").AsFloat(), 18);
  EXPECT_DOUBLE_EQ(linha->FieldByName("vTribEstadual").AsFloat(), 2.5);
  EXPECT_DOUBLE_EQ(linha->FieldByName("pTribMunicipal").AsFloat(), 2);
  EXPECT_DOUBLE_EQ(linha->FieldByName("vTribMunicipal").AsFloat(), 0.75);
  // Enumerations are stored as code text. These expected strings pin the code each chosen
  // enumerator writes.
  EXPECT_EQ(texto("ICMS_Orig"), "1");
  // Under the normal regime the CSOSN column stays null even though a CSOSN value was assigned.
  EXPECT_TRUE(linha->FieldByName("ICMS_CSOSN").IsNull());
  EXPECT_EQ(texto("ICMS_CST"), "20");
  EXPECT_EQ(texto("ICMS_modBC"), "3");
  EXPECT_EQ(texto("ICMS_ST_modBCST"), "4");
  EXPECT_EQ(texto("ICMS_Deson_motDesICMS"), "7");
  EXPECT_EQ(texto("IPI_CST"), "50");
  EXPECT_EQ(texto("IPI_clEnq"), "ABCDE");
  EXPECT_EQ(texto("IPI_cEnq"), "999");
  EXPECT_EQ(texto("IPI_CNPJProd"), "12345678000195");
  EXPECT_EQ(texto("IPI_cSelo"), "SELO-1");
  // A 32-bit read would not hold this value, hence AsLargeInt.
  EXPECT_EQ(linha->FieldByName("IPI_qSelo").AsLargeInt(), 123456789012);
  EXPECT_EQ(texto("PIS_CST"), "02");
  EXPECT_EQ(texto("COFINS_CST"), "49");
  EXPECT_EQ(texto("DIFAL_Aplicar"), "S");
  EXPECT_EQ(texto("DIFAL_Manual"), "S");
  EXPECT_EQ(texto("IBSCBS_CST"), "000");
  EXPECT_EQ(texto("IBSCBS_cClassTrib"), "000001");
  EXPECT_EQ(texto("IBSCBS_indDoacao"), "S");
  EXPECT_EQ(texto("gTribReg_CSTReg"), "550");
  EXPECT_EQ(texto("gTribReg_cClassTribReg"), "550001");
  // The stored date must match the encoded value assigned before Save.
  EXPECT_EQ(linha->FieldByName("gAjusteCompet_competApur").AsDateTime().Value(), zyl::EncodeDate(2026, 3, 1).Value());
  EXPECT_EQ(texto("gCredPresOper_cCredPres"), "01");
  EXPECT_EQ(linha->FieldByName("gCredPres_competApur").AsDateTime().Value(), zyl::EncodeDate(2026, 4, 1).Value());
  EXPECT_EQ(linha->FieldByName("gCredPres_tpCredPresIBSZFM").AsInteger(), 3);
  const TDIFAL& difal = item->DIFAL;
  // These three columns are computed by the row rather than copied from one field. Each vBC is the
  // operation value plus other charges. DIFAL_Recolher is ValorDevido minus ValorRecolhido rounded
  // to two decimals, so for example 1.2331 − 1.2294 = 0.0037 becomes 0.00. The tolerance absorbs
  // floating-point error in the sum.
  EXPECT_NEAR(linha->FieldByName("DIFAL_Recolhido_vBC").AsFloat(),
              difal.Recolhido.ValorOperacao + difal.Recolhido.OutrosEncargos, 1e-9);
  EXPECT_NEAR(linha->FieldByName("DIFAL_Devido_vBC").AsFloat(),
              difal.Devido.ValorOperacao + difal.Devido.OutrosEncargos, 1e-9);
  EXPECT_NEAR(linha->FieldByName("DIFAL_Recolher").AsFloat(),
              zyl::RoundToDecimals(2, difal.ValorDevido - difal.ValorRecolhido), 1e-9);

  // A fresh item with total 0, loaded by movement id, must come back equal to what was saved, both
  // field by field and group by group.
  auto lido = Item(0);
  lido->CarregarPorMovimento(501);
  // A load that finds the row sets StatePersisted. The load test relies on StateNew remaining when
  // nothing is found.
  EXPECT_EQ(lido->State, zyl::TActiveRecord::StatePersisted);
  // Exact equality is expected because every generated value has only four decimals and must
  // survive the round trip unchanged.
  for (const TColunaNumerica& c : kColunasNumericas) EXPECT_EQ(c.campo(*lido), c.campo(*item)) << c.coluna;
  EXPECT_EQ(lido->IdMovimento, 501);
  EXPECT_EQ(lido->IdPedido, 77);
  // RegTrib is restored from the stored "0". The last test shows this differs from taking the
  // company's current regime.
  EXPECT_EQ(lido->RegTrib, TRegTrib::RTRegimeNormal);
  EXPECT_EQ(lido->CFOP, "5405");
  EXPECT_FALSE(lido->TribInfManual);
  // Whole groups are compared with their own operator==, which also covers the code and text
  // fields checked one by one above.
  EXPECT_TRUE(lido->Imposto == item->Imposto);
  EXPECT_TRUE(lido->Tributos == item->Tributos);
  EXPECT_TRUE(lido->DIFAL == item->DIFAL);
  EXPECT_TRUE(lido->TributosRetidos == item->TributosRetidos);
  // TotalLiquido has no column, so loading leaves it at the default Currency value.
  EXPECT_EQ(lido->TotalLiquido, zyl::Currency());  // not a column
}

// A second Save of an item whose row already exists updates that row instead of inserting another.
// Clearing DIFAL.Aplicar nulls the DIFAL columns written the first time.
TEST_F(TributacaoItemLinhaTest, SavingAgainRewritesTheItemsRow) {
  auto item = Item(100);
  item->IdMovimento = 40;
  item->Imposto.ICMS.CST = TCSTIcms::cst00;
  item->Imposto.ICMS.vICMS = 18;
  item->DIFAL.Aplicar = true;
  item->DIFAL.ValorDevido = 5;
  item->DIFAL.Devido.ValorOperacao = 100;
  item->Save();
  // DIFAL_Devido holds ValorDevido directly.
  EXPECT_DOUBLE_EQ(Coluna("DIFAL_Devido", 40).AsFloat(), 5);
  // DIFAL_Devido_vBC is 100 because it adds ValorOperacao, 100, to OutrosEncargos, left at 0.
  EXPECT_DOUBLE_EQ(Coluna("DIFAL_Devido_vBC", 40).AsFloat(), 100);

  // A sale loaded again (as a conditional is) saves its items without deleting their rows first.
  auto denovo = Item(100);
  // The reloaded item is a different object from the one that saved the row; only the load ties it
  // to row 40.
  denovo->CarregarPorMovimento(40);
  denovo->Imposto.ICMS.vICMS = 12;
  denovo->DIFAL.Aplicar = false;
  // This Save runs with no delete of the existing row beforehand.
  denovo->Save();
  // A count of 1 shows the second Save replaced row 40 instead of adding a duplicate.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstProdutoMovimentoTributos").AsInteger(), 1);
  // The new ICMS value 12 replaced the 18 written first.
  EXPECT_DOUBLE_EQ(Coluna("ICMS_vICMS", 40).AsFloat(), 12);
  // Without DIFAL the detail is not written: the row holds none, as a new row would.
  EXPECT_EQ(Coluna("DIFAL_Aplicar", 40).AsString(), "N");
  // Every DIFAL amount, including the computed vBC and Recolher columns, is null after the rewrite
  // rather than keeping the 5 and 100 saved first.
  for (const char* coluna : {"DIFAL_Devido", "DIFAL_Devido_vBC", "DIFAL_Devido_ValorOperacao", "DIFAL_Recolher"})
    EXPECT_TRUE(Coluna(coluna, 40).IsNull()) << coluna;

  // Another movement, and a document item, are rows of their own.
  item->IdMovimento = 41;
  // Changing the movement id and saving adds a row for movement 41. Row 40 stays, and the count of
  // 3 below includes it.
  item->Save();
  // This item is tied to a document (IdDFe 9, sequence 2) rather than to a movement, so it is
  // keyed by those two values.
  auto daNota = Item(10);
  daNota->IdDFe = 9;
  daNota->IdSequencia = 2;
  daNota->Imposto.ICMS.vICMS = 1.8;
  daNota->Save();
  // Saving the document item twice still leaves a single row for it.
  daNota->Save();
  // The three rows are movement 40, movement 41, and document 9 with sequence 2.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TEstProdutoMovimentoTributos").AsInteger(), 3);
  auto lida = Item(0);
  // Loads by document id and sequence, restoring both keys along with the values.
  lida->CarregarPorNota(9, 2);
  EXPECT_DOUBLE_EQ(lida->Imposto.ICMS.vICMS, 1.8);
  EXPECT_EQ(lida->IdDFe, 9);
  EXPECT_EQ(lida->IdSequencia, 2);
}

// A load that finds no row must leave the item's fields and its StateNew untouched. Rows of
// another company must not be found.
TEST_F(TributacaoItemLinhaTest, LoadsAreOfTheCurrentCompanyAndMissingRowsChangeNothing) {
  auto item = Item(100);
  item->IdMovimento = 7;
  item->Imposto.ICMS.vICMS = 18;
  item->Save();

  auto lido = Item(0);
  // A value set by hand, used to detect whether any of the loads below overwrote the item.
  lido->Imposto.ICMS.vICMS = 3;
  // There is no row for movement 8.
  lido->CarregarPorMovimento(8);
  // 7 is a movement id here, not a document id, so the document lookup finds nothing even though a
  // row for movement 7 exists.
  lido->CarregarPorNota(7, 0);
  EXPECT_DOUBLE_EQ(lido->Imposto.ICMS.vICMS, 3);
  EXPECT_EQ(lido->State, zyl::TActiveRecord::StateNew);
  // With company 2 current, the row saved under company 1 is not found, so vICMS keeps the 3 set
  // by hand.
  sessao_->Empresa = 2;
  lido->CarregarPorMovimento(7);
  EXPECT_DOUBLE_EQ(lido->Imposto.ICMS.vICMS, 3);
  sessao_->Empresa = 1;
  // Back on company 1, the same lookup finds the row and loads the saved 18.
  lido->CarregarPorMovimento(7);
  EXPECT_DOUBLE_EQ(lido->Imposto.ICMS.vICMS, 18);
}

// A row saved under the normal regime must still be read and rewritten as normal after the company
// moves to Simples Nacional.
TEST_F(TributacaoItemLinhaTest, TheStoredRegimeOutlivesAChangeOfTheCompanys) {
  auto item = Item(100);
  item->IdMovimento = 3;
  item->Imposto.ICMS.CST = TCSTIcms::cst20;
  item->Save();

  // The regime changes after the row was saved, so a newly created item starts as
  // RTSimplesNacional.
  Regime(TRegimeTributario::crtSimplesNacional);
  auto lido = Item(0);
  EXPECT_EQ(lido->RegTrib, TRegTrib::RTSimplesNacional);
  lido->CarregarPorMovimento(3);
  // Read as the company's regime now, the CST would be taken from the CSOSN column that was never written.
  EXPECT_EQ(lido->RegTrib, TRegTrib::RTRegimeNormal);
  // The CST comes from the ICMS_CST column that was actually written.
  EXPECT_EQ(lido->GetCST(), "20");
  // Saving again under the Simples company still writes the CST and leaves the CSOSN null, because
  // the item keeps the regime read from its row.
  lido->Save();
  EXPECT_EQ(Coluna("ICMS_CST", 3).AsString(), "20");
  EXPECT_TRUE(Coluna("ICMS_CSOSN", 3).IsNull());
}

}  // namespace
}  // namespace vexa
