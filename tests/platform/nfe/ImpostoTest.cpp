#include "platform/nfe/Imposto.h"
#include "platform/nfe/Item.h"  // compiled here: nothing else reads it yet

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace nfe {
namespace {

struct TCampo {
  const char* Coluna;  // the column of the item's tax row
  const void* (*Endereco)(const TImposto&);
};

#define F(coluna, campo)                                              \
  TCampo {                                                            \
    coluna, [](const TImposto& i) -> const void* { return &i.campo; } \
  }

// The tax-group columns of the item's tax row (ICMS, IPI, PIS, COFINS, destination-state ICMS, IBS/CBS)
// and the burden total, each with the field it holds.
const std::vector<TCampo>& Campos() {
  static const std::vector<TCampo> kCampos = {
      F("vTotTrib", vTotTrib),
      F("ICMS_Orig", ICMS.orig),
      F("ICMS_CSOSN", ICMS.CSOSN),
      F("ICMS_CST", ICMS.CST),
      F("ICMS_modBC", ICMS.modBC),
      F("ICMS_pRedBC", ICMS.pRedBC),
      F("ICMS_vBC", ICMS.vBC),
      F("ICMS_pICMS", ICMS.pICMS),
      F("ICMS_vICMS", ICMS.vICMS),
      F("ICMS_vFCP", ICMS.vFCP),
      F("ICMS_pFCP", ICMS.pFCP),
      F("ICMS_vBCFCP", ICMS.vBCFCP),
      F("ICMS_Dif_vICMSOp", ICMS.vICMSOp),
      F("ICMS_Dif_pDif", ICMS.pDif),
      F("ICMS_Dif_vICMSDif", ICMS.vICMSDif),
      F("ICMS_Ret_vBCSTRet", ICMS.vBCSTRet),
      F("ICMS_Ret_vICMSSTRet", ICMS.vICMSSTRet),
      F("ICMS_Mon_qBCMonoReten", ICMS.qBCMonoReten),
      F("ICMS_Mon_qBCMonoRet", ICMS.qBCMonoRet),
      F("ICMS_Mon_qBCMono", ICMS.qBCMono),
      F("ICMS_Mon_adRemICMSReten", ICMS.adRemICMSReten),
      F("ICMS_Mon_adRemICMSRet", ICMS.adRemICMSRet),
      F("ICMS_Mon_adRemICMS", ICMS.adRemICMS),
      F("ICMS_Mon_vICMSMonoReten", ICMS.vICMSMonoReten),
      F("ICMS_Mon_vICMSMonoRet", ICMS.vICMSMonoRet),
      F("ICMS_Mon_vICMSMono", ICMS.vICMSMono),
      F("ICMS_ST_modBCST", ICMS.modBCST),
      F("ICMS_ST_pRedBCST", ICMS.pRedBCST),
      F("ICMS_ST_pMVAST", ICMS.pMVAST),
      F("ICMS_ST_vBCST", ICMS.vBCST),
      F("ICMS_ST_pICMSST", ICMS.pICMSST),
      F("ICMS_ST_vICMSST", ICMS.vICMSST),
      F("ICMS_ST_vFCP", ICMS.vFCPST),
      F("ICMS_ST_pFCP", ICMS.pFCPST),
      F("ICMS_ST_vBCFCP", ICMS.vBCFCPST),
      F("ICMS_Cred_pCredSN", ICMS.pCredSN),
      F("ICMS_Cred_vCredICMSSN", ICMS.vCredICMSSN),
      F("ICMS_Deson_vICMSDeson", ICMS.vICMSDeson),
      F("ICMS_Deson_motDesICMS", ICMS.motDesICMS),
      F("IPI_CST", IPI.CST),
      F("IPI_clEnq", IPI.clEnq),
      F("IPI_cEnq", IPI.cEnq),
      F("IPI_CNPJProd", IPI.CNPJProd),
      F("IPI_cSelo", IPI.cSelo),
      F("IPI_qSelo", IPI.qSelo),
      F("IPI_qUnid", IPI.qUnid),
      F("IPI_vUnid", IPI.vUnid),
      F("IPI_vBC", IPI.vBC),
      F("IPI_pIPI", IPI.pIPI),
      F("IPI_vIPI", IPI.vIPI),
      F("PIS_CST", PIS.CST),
      F("PIS_vBC", PIS.vBC),
      F("PIS_pPIS", PIS.pPIS),
      F("PIS_vPIS", PIS.vPIS),
      F("PIS_qBCProd", PIS.qBCProd),
      F("PIS_vAliqProd", PIS.vAliqProd),
      F("PISST_vBC", PISST.vBC),
      F("PISST_pPIS", PISST.pPIS),
      F("PISST_vPIS", PISST.vPIS),
      F("PISST_qBCProd", PISST.qBCProd),
      F("PISST_vAliqProd", PISST.vAliqProd),
      F("COFINS_CST", COFINS.CST),
      F("COFINS_vBC", COFINS.vBC),
      F("COFINS_pCOFINS", COFINS.pCOFINS),
      F("COFINS_vCOFINS", COFINS.vCOFINS),
      F("COFINS_qBCProd", COFINS.qBCProd),
      F("COFINS_vAliqProd", COFINS.vAliqProd),
      F("COFINSST_vBC", COFINSST.vBC),
      F("COFINSST_pCOFINS", COFINSST.pCOFINS),
      F("COFINSST_vCOFINS", COFINSST.vCOFINS),
      F("COFINSST_qBCProd", COFINSST.qBCProd),
      F("COFINSST_vAliqProd", COFINSST.vAliqProd),
      F("ICMSUFDest_vBCUFDest", ICMSUFDest.vBCUFDest),
      F("ICMSUFDest_pFCPUFDest", ICMSUFDest.pFCPUFDest),
      F("ICMSUFDest_pICMSUFDest", ICMSUFDest.pICMSUFDest),
      F("ICMSUFDest_pICMSInter", ICMSUFDest.pICMSInter),
      F("ICMSUFDest_pICMSInterPart", ICMSUFDest.pICMSInterPart),
      F("ICMSUFDest_vFCPUFDest", ICMSUFDest.vFCPUFDest),
      F("ICMSUFDest_vICMSUFDest", ICMSUFDest.vICMSUFDest),
      F("ICMSUFDest_vICMSUFRemet", ICMSUFDest.vICMSUFRemet),
      F("IBSCBS_CST", IBSCBS.CST),
      F("IBSCBS_cClassTrib", IBSCBS.cClassTrib),
      F("IBSCBS_indDoacao", IBSCBS.indDoacao),
      F("gIBSCBS_vBC", IBSCBS.gIBSCBS.vBC),
      F("gIBSCBS_vIBS", IBSCBS.gIBSCBS.vIBS),
      F("gIBSUF_pIBSUF", IBSCBS.gIBSCBS.gIBSUF.pIBSUF),
      F("gIBSUF_vIBSUF", IBSCBS.gIBSCBS.gIBSUF.vIBSUF),
      F("gIBSUF_gDif_pDif", IBSCBS.gIBSCBS.gIBSUF.gDif.pDif),
      F("gIBSUF_gDif_vDif", IBSCBS.gIBSCBS.gIBSUF.gDif.vDif),
      F("gIBSUF_gDevTrib_vDevTrib", IBSCBS.gIBSCBS.gIBSUF.gDevTrib.vDevTrib),
      F("gIBSUF_gRed_pRedAliq", IBSCBS.gIBSCBS.gIBSUF.gRed.pRedAliq),
      F("gIBSUF_gRed_pAliqEfet", IBSCBS.gIBSCBS.gIBSUF.gRed.pAliqEfet),
      F("gIBSMun_pIBSMun", IBSCBS.gIBSCBS.gIBSMun.pIBSMun),
      F("gIBSMun_vIBSMun", IBSCBS.gIBSCBS.gIBSMun.vIBSMun),
      F("gIBSMun_gDif_pDif", IBSCBS.gIBSCBS.gIBSMun.gDif.pDif),
      F("gIBSMun_gDif_vDif", IBSCBS.gIBSCBS.gIBSMun.gDif.vDif),
      F("gIBSMun_gDevTrib_vDevTrib", IBSCBS.gIBSCBS.gIBSMun.gDevTrib.vDevTrib),
      F("gIBSMun_gRed_pRedAliq", IBSCBS.gIBSCBS.gIBSMun.gRed.pRedAliq),
      F("gIBSMun_gRed_pAliqEfet", IBSCBS.gIBSCBS.gIBSMun.gRed.pAliqEfet),
      F("gCBS_pCBS", IBSCBS.gIBSCBS.gCBS.pCBS),
      F("gCBS_vCBS", IBSCBS.gIBSCBS.gCBS.vCBS),
      F("gCBS_gDif_pDif", IBSCBS.gIBSCBS.gCBS.gDif.pDif),
      F("gCBS_gDif_vDif", IBSCBS.gIBSCBS.gCBS.gDif.vDif),
      F("gCBS_gDevTrib_vDevTrib", IBSCBS.gIBSCBS.gCBS.gDevTrib.vDevTrib),
      F("gCBS_gRed_pRedAliq", IBSCBS.gIBSCBS.gCBS.gRed.pRedAliq),
      F("gCBS_gRed_pAliqEfet", IBSCBS.gIBSCBS.gCBS.gRed.pAliqEfet),
      F("gTribReg_CSTReg", IBSCBS.gIBSCBS.gTribReg.CSTReg),
      F("gTribReg_cClassTribReg", IBSCBS.gIBSCBS.gTribReg.cClassTribReg),
      F("gTribReg_pAliqEfetRegIBSUF", IBSCBS.gIBSCBS.gTribReg.pAliqEfetRegIBSUF),
      F("gTribReg_vTribRegIBSUF", IBSCBS.gIBSCBS.gTribReg.vTribRegIBSUF),
      F("gTribReg_pAliqEfetRegIBSMun", IBSCBS.gIBSCBS.gTribReg.pAliqEfetRegIBSMun),
      F("gTribReg_vTribRegIBSMun", IBSCBS.gIBSCBS.gTribReg.vTribRegIBSMun),
      F("gTribReg_pAliqEfetRegCBS", IBSCBS.gIBSCBS.gTribReg.pAliqEfetRegCBS),
      F("gTribReg_vTribRegCBS", IBSCBS.gIBSCBS.gTribReg.vTribRegCBS),
      F("gTribCompraGov_pAliqIBSUF", IBSCBS.gIBSCBS.gTribCompraGov.pAliqIBSUF),
      F("gTribCompraGov_vTribIBSUF", IBSCBS.gIBSCBS.gTribCompraGov.vTribIBSUF),
      F("gTribCompraGov_pAliqIBSMun", IBSCBS.gIBSCBS.gTribCompraGov.pAliqIBSMun),
      F("gTribCompraGov_vTribIBSMun", IBSCBS.gIBSCBS.gTribCompraGov.vTribIBSMun),
      F("gTribCompraGov_pAliqCBS", IBSCBS.gIBSCBS.gTribCompraGov.pAliqCBS),
      F("gTribCompraGov_vTribCBS", IBSCBS.gIBSCBS.gTribCompraGov.vTribCBS),
      F("gIBSCBSMono_vTotIBSMonoItem", IBSCBS.gIBSCBSMono.vTotIBSMonoItem),
      F("gIBSCBSMono_vTotCBSMonoItem", IBSCBS.gIBSCBSMono.vTotCBSMonoItem),
      F("gMonoPadrao_qBCMono", IBSCBS.gIBSCBSMono.gMonoPadrao.qBCMono),
      F("gMonoPadrao_adRemIBS", IBSCBS.gIBSCBSMono.gMonoPadrao.adRemIBS),
      F("gMonoPadrao_adRemCBS", IBSCBS.gIBSCBSMono.gMonoPadrao.adRemCBS),
      F("gMonoPadrao_vIBSMono", IBSCBS.gIBSCBSMono.gMonoPadrao.vIBSMono),
      F("gMonoPadrao_vCBSMono", IBSCBS.gIBSCBSMono.gMonoPadrao.vCBSMono),
      F("gMonoReten_qBCMonoReten", IBSCBS.gIBSCBSMono.gMonoReten.qBCMonoReten),
      F("gMonoReten_adRemIBSReten", IBSCBS.gIBSCBSMono.gMonoReten.adRemIBSReten),
      F("gMonoReten_vIBSMonoReten", IBSCBS.gIBSCBSMono.gMonoReten.vIBSMonoReten),
      F("gMonoReten_vCBSMonoReten", IBSCBS.gIBSCBSMono.gMonoReten.vCBSMonoReten),
      F("gMonoRet_qBCMonoRet", IBSCBS.gIBSCBSMono.gMonoRet.qBCMonoRet),
      F("gMonoRet_adRemIBSRet", IBSCBS.gIBSCBSMono.gMonoRet.adRemIBSRet),
      F("gMonoRet_vIBSMonoRet", IBSCBS.gIBSCBSMono.gMonoRet.vIBSMonoRet),
      F("gMonoRet_vCBSMonoRet", IBSCBS.gIBSCBSMono.gMonoRet.vCBSMonoRet),
      F("gMonoDif_pDifIBS", IBSCBS.gIBSCBSMono.gMonoDif.pDifIBS),
      F("gMonoDif_vIBSMonoDif", IBSCBS.gIBSCBSMono.gMonoDif.vIBSMonoDif),
      F("gMonoDif_pDifCBS", IBSCBS.gIBSCBSMono.gMonoDif.pDifCBS),
      F("gMonoDif_vCBSMonoDif", IBSCBS.gIBSCBSMono.gMonoDif.vCBSMonoDif),
      F("gTransfCred_vIBS", IBSCBS.gTransfCred.vIBS),
      F("gTransfCred_vCBS", IBSCBS.gTransfCred.vCBS),
      F("gAjusteCompet_competApur", IBSCBS.gAjusteCompet.competApur),
      F("gAjusteCompet_vIBS", IBSCBS.gAjusteCompet.vIBS),
      F("gAjusteCompet_vCBS", IBSCBS.gAjusteCompet.vCBS),
      F("gEstornoCred_vIBSEstCred", IBSCBS.gEstornoCred.vIBSEstCred),
      F("gEstornoCred_vCBSEstCred", IBSCBS.gEstornoCred.vCBSEstCred),
      F("gCredPresOper_cCredPres", IBSCBS.gCredPresOper.cCredPres),
      F("gCredPresOper_vBCCredPres", IBSCBS.gCredPresOper.vBCCredPres),
      F("gIBSCredPres_pCredPres", IBSCBS.gCredPresOper.gIBSCredPres.pCredPres),
      F("gIBSCredPres_vCredPres", IBSCBS.gCredPresOper.gIBSCredPres.vCredPres),
      F("gIBSCredPres_vCredPresCondSus", IBSCBS.gCredPresOper.gIBSCredPres.vCredPresCondSus),
      F("gCBSCredPres_pCredPres", IBSCBS.gCredPresOper.gCBSCredPres.pCredPres),
      F("gCBSCredPres_vCredPres", IBSCBS.gCredPresOper.gCBSCredPres.vCredPres),
      F("gCBSCredPres_vCredPresCondSus", IBSCBS.gCredPresOper.gCBSCredPres.vCredPresCondSus),
      F("gCredPres_competApur", IBSCBS.gCredPresIBSZFM.competApur),
      F("gCredPres_tpCredPresIBSZFM", IBSCBS.gCredPresIBSZFM.tpCredPresIBSZFM),
      F("gCredPres_vCredPresIBSZFM", IBSCBS.gCredPresIBSZFM.vCredPresIBSZFM),
  };
  return kCampos;
}

#undef F

TEST(ImpostoTest, EveryTaxColumnHasItsOwnField) {
  TImposto imposto;
  const auto* inicio = reinterpret_cast<const std::byte*>(&imposto);
  std::map<const void*, std::string> donos;
  for (const TCampo& campo : Campos()) {
    const void* endereco = campo.Endereco(imposto);
    const auto* byte = static_cast<const std::byte*>(endereco);
    EXPECT_TRUE(byte >= inicio && byte < inicio + sizeof(TImposto)) << campo.Coluna;
    auto [existente, novo] = donos.emplace(endereco, campo.Coluna);
    EXPECT_TRUE(novo) << campo.Coluna << " shares its field with " << existente->second;
  }
  EXPECT_EQ(Campos().size(), 157u);
}

}  // namespace
}  // namespace nfe
