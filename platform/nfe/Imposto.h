#pragma once

// The tax group of an NF-e item (imposto) as plain values, named after the layout's tags: ICMS with its
// substitution, poverty fund, deferral, withheld substitution, monophasic fuel tax, simplified-regime
// credit and relief; IPI; PIS and COFINS with their substitution parts; the destination state's ICMS;
// the selective tax, IBS and CBS of the tax reform; the approximate tax burden. Copying copies the whole group. Amounts
// and rates are doubles as the item carries them; dates are day counts since 1899-12-30. Groups compare
// equal field by field.

#include "platform/nfe/Codes.h"

#include <cstdint>
#include <string>

namespace nfe {

struct TICMS {
  TOrigemMercadoria orig = TOrigemMercadoria::origNacional;
  TCSTIcms CST = TCSTIcms::cstVazio;
  TCSOSNIcms CSOSN = TCSOSNIcms::csosnVazio;
  TModBC modBC = TModBC::dbiMargemValorAgregado;
  double pRedBC = 0;
  double vBC = 0;
  double pICMS = 0;
  double vICMS = 0;
  // poverty fund (FCP)
  double vBCFCP = 0;
  double pFCP = 0;
  double vFCP = 0;
  // deferral
  double vICMSOp = 0;
  double pDif = 0;
  double vICMSDif = 0;
  // substitution withheld earlier
  double vBCSTRet = 0;
  double pST = 0;  // rate the final consumer bears
  double vICMSSubstituto = 0;
  double vICMSSTRet = 0;
  // monophasic fuel ICMS, charged per quantity
  double qBCMono = 0;
  double adRemICMS = 0;
  double vICMSMono = 0;
  double qBCMonoReten = 0;
  double adRemICMSReten = 0;
  double vICMSMonoReten = 0;
  double qBCMonoRet = 0;
  double adRemICMSRet = 0;
  double vICMSMonoRet = 0;
  // substitution (ST) and its poverty fund
  TModBCST modBCST = TModBCST::dbisPrecoTabelado;
  double pMVAST = 0;
  double pRedBCST = 0;
  double vBCST = 0;
  double pICMSST = 0;
  double vICMSST = 0;
  double vBCFCPST = 0;
  double pFCPST = 0;
  double vFCPST = 0;
  // simplified-regime credit
  double pCredSN = 0;
  double vCredICMSSN = 0;
  // relief
  double vICMSDeson = 0;
  TMotivoDesoneracaoICMS motDesICMS = TMotivoDesoneracaoICMS::mdiTaxi;
  std::string indDeduzDeson;  // "1" when the relief is taken off the price; empty when not stated

  // The layout's further ICMS fields, which the item's tax row does not keep: read from a supplier's
  // document and written back as they came.
  std::string cBenefRBC;  // benefit code of the base reduction (51)
  double vICMSSTDeson = 0;
  TMotivoDesoneracaoICMS motDesICMSST = TMotivoDesoneracaoICMS::mdiTaxi;
  // deferred poverty fund (51)
  double pFCPDif = 0;
  double vFCPDif = 0;
  double vFCPEfet = 0;
  // monophasic fuel tax with deferral (53) and its reduced rate (15)
  double vICMSMonoOp = 0;
  double vICMSMonoDif = 0;
  double qBCMonoDif = 0;
  double adRemICMSDif = 0;
  double pRedAdRem = 0;
  int32_t motRedAdRem = 0;
  // poverty fund withheld earlier
  double vBCFCPSTRet = 0;
  double pFCPSTRet = 0;
  double vFCPSTRet = 0;
  // effective ICMS of a final sale of goods whose ST was withheld earlier
  double pRedBCEfet = 0;
  double vBCEfet = 0;
  double pICMSEfet = 0;
  double vICMSEfet = 0;
  // partition between the states of origin and destination (ICMSPart, CST 10 or 90): written so
  // whenever UFST is set
  double pBCOp = 0;
  std::string UFST;
  // ST withheld earlier passed on to the destination state (ICMSST, CST 41 or 60)
  bool repasseST = false;
  double vBCSTDest = 0;
  double vICMSSTDest = 0;

  bool operator==(const TICMS&) const = default;
};

struct TIPI {
  TCSTIpi CST = TCSTIpi::ipi00;
  std::string clEnq;  // class of the framing (cigarettes, drinks)
  std::string cEnq;   // legal framing code
  std::string CNPJProd;
  std::string cSelo;
  int64_t qSelo = 0;
  double qUnid = 0;
  double vUnid = 0;
  double vBC = 0;
  double pIPI = 0;
  double vIPI = 0;

  bool operator==(const TIPI&) const = default;
};

struct TPIS {
  TCSTPisCofins CST = TCSTPisCofins::pc01;
  double vBC = 0;
  double pPIS = 0;
  double vPIS = 0;
  double qBCProd = 0;
  double vAliqProd = 0;

  bool operator==(const TPIS&) const = default;
};

struct TPISST {
  double vBC = 0;
  double pPIS = 0;
  double vPIS = 0;
  double qBCProd = 0;
  double vAliqProd = 0;

  bool operator==(const TPISST&) const = default;
};

struct TCOFINS {
  TCSTPisCofins CST = TCSTPisCofins::pc01;
  double vBC = 0;
  double pCOFINS = 0;
  double vCOFINS = 0;
  double qBCProd = 0;
  double vAliqProd = 0;

  bool operator==(const TCOFINS&) const = default;
};

struct TCOFINSST {
  double vBC = 0;
  double pCOFINS = 0;
  double vCOFINS = 0;
  double qBCProd = 0;
  double vAliqProd = 0;

  bool operator==(const TCOFINSST&) const = default;
};

// ICMS shared with the destination state of a sale to a consumer in another state.
struct TICMSUFDest {
  double vBCUFDest = 0;
  double vBCFCPUFDest = 0;
  double pFCPUFDest = 0;
  double pICMSUFDest = 0;
  double pICMSInter = 0;
  double pICMSInterPart = 0;
  double vFCPUFDest = 0;
  double vICMSUFDest = 0;
  double vICMSUFRemet = 0;

  bool operator==(const TICMSUFDest&) const = default;
};

// ---- IBS and CBS (tax reform) --------------------------------------------------------------------------

struct TDiferimentoIBSCBS {  // gDif
  double pDif = 0;
  double vDif = 0;

  bool operator==(const TDiferimentoIBSCBS&) const = default;
};

struct TDevolucaoTributoIBSCBS {  // gDevTrib
  double vDevTrib = 0;

  bool operator==(const TDevolucaoTributoIBSCBS&) const = default;
};

struct TReducaoIBSCBS {  // gRed
  double pRedAliq = 0;
  double pAliqEfet = 0;

  bool operator==(const TReducaoIBSCBS&) const = default;
};

struct TIBSUF {  // gIBSUF
  double pIBSUF = 0;
  double vIBSUF = 0;
  TDiferimentoIBSCBS gDif;
  TDevolucaoTributoIBSCBS gDevTrib;
  TReducaoIBSCBS gRed;

  bool operator==(const TIBSUF&) const = default;
};

struct TIBSMun {  // gIBSMun
  double pIBSMun = 0;
  double vIBSMun = 0;
  TDiferimentoIBSCBS gDif;
  TDevolucaoTributoIBSCBS gDevTrib;
  TReducaoIBSCBS gRed;

  bool operator==(const TIBSMun&) const = default;
};

struct TCBS {  // gCBS
  double pCBS = 0;
  double vCBS = 0;
  TDiferimentoIBSCBS gDif;
  TDevolucaoTributoIBSCBS gDevTrib;
  TReducaoIBSCBS gRed;

  bool operator==(const TCBS&) const = default;
};

struct TTributacaoRegular {  // gTribRegular
  std::string CSTReg;
  std::string cClassTribReg;
  double pAliqEfetRegIBSUF = 0;
  double vTribRegIBSUF = 0;
  double pAliqEfetRegIBSMun = 0;
  double vTribRegIBSMun = 0;
  double pAliqEfetRegCBS = 0;
  double vTribRegCBS = 0;

  bool operator==(const TTributacaoRegular&) const = default;
};

struct TTributacaoCompraGoverno {  // gTribCompraGov
  double pAliqIBSUF = 0;
  double vTribIBSUF = 0;
  double pAliqIBSMun = 0;
  double vTribIBSMun = 0;
  double pAliqCBS = 0;
  double vTribCBS = 0;

  bool operator==(const TTributacaoCompraGoverno&) const = default;
};

struct TGrupoIBSCBS {  // gIBSCBS
  double vBC = 0;
  double vIBS = 0;
  TIBSUF gIBSUF;
  TIBSMun gIBSMun;
  TCBS gCBS;
  TTributacaoRegular gTribReg;
  TTributacaoCompraGoverno gTribCompraGov;

  bool operator==(const TGrupoIBSCBS&) const = default;
};

struct TMonoPadrao {  // gMonoPadrao
  double qBCMono = 0;
  double adRemIBS = 0;
  double adRemCBS = 0;
  double vIBSMono = 0;
  double vCBSMono = 0;

  bool operator==(const TMonoPadrao&) const = default;
};

struct TMonoRetencao {  // gMonoReten
  double qBCMonoReten = 0;
  double adRemIBSReten = 0;
  double vIBSMonoReten = 0;
  double adRemCBSReten = 0;  // required by the layout; not kept in the item's tax row
  double vCBSMonoReten = 0;

  bool operator==(const TMonoRetencao&) const = default;
};

struct TMonoRetido {  // gMonoRet
  double qBCMonoRet = 0;
  double adRemIBSRet = 0;
  double vIBSMonoRet = 0;
  double adRemCBSRet = 0;  // required by the layout; not kept in the item's tax row
  double vCBSMonoRet = 0;

  bool operator==(const TMonoRetido&) const = default;
};

struct TMonoDiferimento {  // gMonoDif
  double pDifIBS = 0;
  double vIBSMonoDif = 0;
  double pDifCBS = 0;
  double vCBSMonoDif = 0;

  bool operator==(const TMonoDiferimento&) const = default;
};

struct TIBSCBSMono {  // gIBSCBSMono
  TMonoPadrao gMonoPadrao;
  TMonoRetencao gMonoReten;
  TMonoRetido gMonoRet;
  TMonoDiferimento gMonoDif;
  double vTotIBSMonoItem = 0;
  double vTotCBSMonoItem = 0;

  bool operator==(const TIBSCBSMono&) const = default;
};

struct TTransferenciaCredito {  // gTransfCred
  double vIBS = 0;
  double vCBS = 0;

  bool operator==(const TTransferenciaCredito&) const = default;
};

struct TAjusteCompetencia {  // gAjusteCompet
  double competApur = 0;     // date
  double vIBS = 0;
  double vCBS = 0;

  bool operator==(const TAjusteCompetencia&) const = default;
};

struct TEstornoCredito {  // gEstornoCred
  double vIBSEstCred = 0;
  double vCBSEstCred = 0;

  bool operator==(const TEstornoCredito&) const = default;
};

struct TCreditoPresumido {  // gIBSCredPres, gCBSCredPres
  double pCredPres = 0;
  double vCredPres = 0;
  double vCredPresCondSus = 0;

  bool operator==(const TCreditoPresumido&) const = default;
};

struct TCreditoPresumidoOperacao {  // gCredPresOper
  std::string cCredPres;
  double vBCCredPres = 0;
  TCreditoPresumido gIBSCredPres;
  TCreditoPresumido gCBSCredPres;

  bool operator==(const TCreditoPresumidoOperacao&) const = default;
};

struct TCreditoPresumidoIBSZFM {  // gCredPresIBSZFM
  double competApur = 0;          // date
  int32_t tpCredPresIBSZFM = 0;
  double vCredPresIBSZFM = 0;

  bool operator==(const TCreditoPresumidoIBSZFM&) const = default;
};

struct TIBSCBS {
  std::string CST;
  std::string cClassTrib;
  bool indDoacao = false;
  TGrupoIBSCBS gIBSCBS;
  TIBSCBSMono gIBSCBSMono;
  TTransferenciaCredito gTransfCred;
  TAjusteCompetencia gAjusteCompet;
  TEstornoCredito gEstornoCred;
  TCreditoPresumidoOperacao gCredPresOper;
  TCreditoPresumidoIBSZFM gCredPresIBSZFM;

  bool operator==(const TIBSCBS&) const = default;
};

// The selective tax of the tax reform (IS); written when CSTIS is set.
struct TIS {
  std::string CSTIS;
  std::string cClassTribIS;
  double vBCIS = 0;
  double pIS = 0;
  double pISEspec = 0;  // specific rate, per unit
  std::string uTrib;    // unit of the specific rate; written with qTrib when set
  double qTrib = 0;
  double vIS = 0;

  bool operator==(const TIS&) const = default;
};

// ---- the item's tax group ------------------------------------------------------------------------------

struct TImposto {
  double vTotTrib = 0;  // approximate tax burden shown to the consumer
  TICMS ICMS;
  TIPI IPI;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TICMSUFDest ICMSUFDest;
  TIS IS;
  TIBSCBS IBSCBS;

  bool operator==(const TImposto&) const = default;
};

}  // namespace nfe
