#include "platform/nfe/ImpostoXml.h"

namespace nfe::xml {

const std::map<std::string, CampoICMS, std::less<>>& CamposICMS() {
  static const std::map<std::string, CampoICMS, std::less<>> campos{
      {"pRedBC", {&TICMS::pRedBC, 4}},
      {"vBC", {&TICMS::vBC}},
      {"pICMS", {&TICMS::pICMS, 4}},
      {"vICMS", {&TICMS::vICMS}},
      {"vBCFCP", {&TICMS::vBCFCP}},
      {"pFCP", {&TICMS::pFCP, 4}},
      {"vFCP", {&TICMS::vFCP}},
      {"vICMSOp", {&TICMS::vICMSOp}},
      {"pDif", {&TICMS::pDif, 4}},
      {"vICMSDif", {&TICMS::vICMSDif}},
      {"vBCSTRet", {&TICMS::vBCSTRet}},
      {"pST", {&TICMS::pST, 4}},
      {"vICMSSubstituto", {&TICMS::vICMSSubstituto}},
      {"vICMSSTRet", {&TICMS::vICMSSTRet}},
      {"qBCMono", {&TICMS::qBCMono, 4}},
      {"adRemICMS", {&TICMS::adRemICMS, 4}},
      {"vICMSMono", {&TICMS::vICMSMono}},
      {"qBCMonoReten", {&TICMS::qBCMonoReten, 4}},
      {"adRemICMSReten", {&TICMS::adRemICMSReten, 4}},
      {"vICMSMonoReten", {&TICMS::vICMSMonoReten}},
      {"qBCMonoRet", {&TICMS::qBCMonoRet, 4}},
      {"adRemICMSRet", {&TICMS::adRemICMSRet, 4}},
      {"vICMSMonoRet", {&TICMS::vICMSMonoRet}},
      {"pMVAST", {&TICMS::pMVAST, 4}},
      {"pRedBCST", {&TICMS::pRedBCST, 4}},
      {"vBCST", {&TICMS::vBCST}},
      {"pICMSST", {&TICMS::pICMSST, 4}},
      {"vICMSST", {&TICMS::vICMSST}},
      {"vBCFCPST", {&TICMS::vBCFCPST}},
      {"pFCPST", {&TICMS::pFCPST, 4}},
      {"vFCPST", {&TICMS::vFCPST}},
      {"pCredSN", {&TICMS::pCredSN, 4}},
      {"vCredICMSSN", {&TICMS::vCredICMSSN}},
      {"vICMSDeson", {&TICMS::vICMSDeson}},
      {"vICMSSTDeson", {&TICMS::vICMSSTDeson}},
      {"pFCPDif", {&TICMS::pFCPDif, 4}},
      {"vFCPDif", {&TICMS::vFCPDif}},
      {"vFCPEfet", {&TICMS::vFCPEfet}},
      {"vICMSMonoOp", {&TICMS::vICMSMonoOp}},
      {"vICMSMonoDif", {&TICMS::vICMSMonoDif}},
      {"qBCMonoDif", {&TICMS::qBCMonoDif, 4}},
      {"adRemICMSDif", {&TICMS::adRemICMSDif, 4}},
      {"pRedAdRem", {&TICMS::pRedAdRem}},
      {"vBCFCPSTRet", {&TICMS::vBCFCPSTRet}},
      {"pFCPSTRet", {&TICMS::pFCPSTRet, 4}},
      {"vFCPSTRet", {&TICMS::vFCPSTRet}},
      {"pRedBCEfet", {&TICMS::pRedBCEfet, 4}},
      {"vBCEfet", {&TICMS::vBCEfet}},
      {"pICMSEfet", {&TICMS::pICMSEfet, 4}},
      {"vICMSEfet", {&TICMS::vICMSEfet}},
      {"pBCOp", {&TICMS::pBCOp, 4}},
      {"vBCSTDest", {&TICMS::vBCSTDest}},
      {"vICMSSTDest", {&TICMS::vICMSSTDest}},
  };
  return campos;
}

#define FCP_ "vBCFCP@vFCP pFCP@vFCP vFCP@vFCP"
#define ST_ "modBCST pMVAST? pRedBCST? vBCST pICMSST vICMSST vBCFCPST@vFCPST pFCPST@vFCPST vFCPST@vFCPST"
#define DESON_ "vICMSDeson@vICMSDeson motDesICMS@vICMSDeson indDeduzDeson?@vICMSDeson"
#define STDESON_ "vICMSSTDeson@vICMSSTDeson motDesICMSST@vICMSSTDeson"
#define RET_ "vBCSTRet@vICMSSTRet pST@vICMSSTRet vICMSSubstituto? vICMSSTRet@vICMSSTRet"
#define FCPRET_ "vBCFCPSTRet@vFCPSTRet pFCPSTRet@vFCPSTRet vFCPSTRet@vFCPSTRet"
#define EFET_ "pRedBCEfet@vBCEfet vBCEfet@vBCEfet pICMSEfet@vBCEfet vICMSEfet@vBCEfet"
#define PART_                                                                                      \
  "modBC vBC pRedBC? pICMS vICMS modBCST pMVAST? pRedBCST? vBCST pICMSST vICMSST vBCFCPST@vFCPST " \
  "pFCPST@vFCPST vFCPST@vFCPST pBCOp UFST"
#define REPASSE_ "vBCSTRet pST? vICMSSubstituto? vICMSSTRet " FCPRET_ " vBCSTDest vICMSSTDest " EFET_

// By situation code; CST and CSOSN never share a code. The partition and the ST transfer share their
// codes with the plain groups, so their keys carry a prefix (ChaveGrupoICMS).
const std::map<std::string, GrupoICMS, std::less<>>& GruposICMS() {
  static const std::map<std::string, GrupoICMS, std::less<>> grupos{
      {"00", {"ICMS00", "modBC vBC pICMS vICMS pFCP@vFCP vFCP@vFCP"}},
      {"02", {"ICMS02", "qBCMono? adRemICMS vICMSMono"}},
      {"10", {"ICMS10", "modBC vBC pICMS vICMS " FCP_ " " ST_ " " STDESON_}},
      {"15",
       {"ICMS15",
        "qBCMono? adRemICMS vICMSMono qBCMonoReten? adRemICMSReten vICMSMonoReten "
        "pRedAdRem@pRedAdRem motRedAdRem@pRedAdRem"}},
      {"20", {"ICMS20", "modBC pRedBC vBC pICMS vICMS " FCP_ " " DESON_}},
      {"30", {"ICMS30", ST_ " " DESON_}},
      {"40", {"ICMS40", DESON_}},
      {"41", {"ICMS40", DESON_}},
      {"50", {"ICMS40", DESON_}},
      {"51",
       {"ICMS51", "modBC pRedBC? cBenefRBC? vBC? pICMS? vICMSOp? pDif? vICMSDif? vICMS? " FCP_
                  " pFCPDif@pFCPDif vFCPDif@pFCPDif vFCPEfet?@pFCPDif"}},
      {"53", {"ICMS53", "qBCMono? adRemICMS? vICMSMonoOp? pDif? vICMSMonoDif? vICMSMono? qBCMonoDif? adRemICMSDif?"}},
      {"60", {"ICMS60", RET_ " " FCPRET_ " " EFET_}},
      {"61", {"ICMS61", "qBCMonoRet? adRemICMSRet vICMSMonoRet"}},
      {"70", {"ICMS70", "modBC pRedBC vBC pICMS vICMS " FCP_ " " ST_ " " DESON_ " " STDESON_}},
      {"90",
       {"ICMS90", "modBC@vBC vBC@vBC pRedBC? pICMS@vBC vICMS@vBC " FCP_
                  " modBCST@vBCST pMVAST? pRedBCST? vBCST@vBCST pICMSST@vBCST vICMSST@vBCST "
                  "vBCFCPST@vFCPST pFCPST@vFCPST vFCPST@vFCPST " DESON_ " " STDESON_}},
      {"Part10", {"ICMSPart", PART_}},
      {"Part90", {"ICMSPart", PART_}},
      {"ST41", {"ICMSST", REPASSE_}},
      {"ST60", {"ICMSST", REPASSE_}},
      {"101", {"ICMSSN101", "pCredSN vCredICMSSN"}},
      {"102", {"ICMSSN102", ""}},
      {"103", {"ICMSSN102", ""}},
      {"300", {"ICMSSN102", ""}},
      {"400", {"ICMSSN102", ""}},
      {"201", {"ICMSSN201", ST_ " pCredSN@vCredICMSSN vCredICMSSN@vCredICMSSN"}},
      {"202", {"ICMSSN202", ST_}},
      {"203", {"ICMSSN202", ST_}},
      {"500", {"ICMSSN500", RET_ " " FCPRET_ " " EFET_}},
      {"900",
       {"ICMSSN900",
        "modBC@vBC vBC@vBC pRedBC? pICMS@vBC vICMS@vBC modBCST@vBCST pMVAST? pRedBCST? "
        "vBCST@vBCST pICMSST@vBCST vICMSST@vBCST vBCFCPST@vFCPST pFCPST@vFCPST "
        "vFCPST@vFCPST pCredSN@vCredICMSSN vCredICMSSN@vCredICMSSN"}},
  };
  return grupos;
}

std::string ChaveGrupoICMS(const TICMS& icms) {
  if (icms.CST == TCSTIcms::cstVazio) return ToText(icms.CSOSN);
  std::string codigo = ToText(icms.CST);
  if (!icms.UFST.empty()) {
    if (icms.CST != TCSTIcms::cst10 && icms.CST != TCSTIcms::cst90)
      throw XmlError("A partilha do ICMS (UFST) só se aplica aos CST 10 e 90; CST " + codigo);
    return "Part" + codigo;
  }
  if (icms.repasseST) {
    if (icms.CST != TCSTIcms::cst41 && icms.CST != TCSTIcms::cst60)
      throw XmlError("O repasse do ICMS ST só se aplica aos CST 41 e 60; CST " + codigo);
    return "ST" + codigo;
  }
  return codigo;
}

std::string GrupoAlternativoIBSCBS(const TIBSCBS& t) {
  bool regular = t.gIBSCBS != TGrupoIBSCBS{};
  bool monofasico = t.gIBSCBSMono != TIBSCBSMono{};
  bool transferencia = t.gTransfCred != TTransferenciaCredito{};
  bool ajuste = t.gAjusteCompet != TAjusteCompetencia{};
  if (regular + monofasico + transferencia + ajuste > 1)
    throw XmlError("O IBS/CBS do item traz mais de um dos grupos gIBSCBS, gIBSCBSMono, gTransfCred e gAjusteCompet");
  return regular         ? "gIBSCBS"
         : monofasico    ? "gIBSCBSMono"
         : transferencia ? "gTransfCred"
         : ajuste        ? "gAjusteCompet"
                         : "";
}

std::string CreditoPresumidoIBSCBS(const TIBSCBS& t) {
  bool operacao = t.gCredPresOper != TCreditoPresumidoOperacao{};
  bool zfm = t.gCredPresIBSZFM != TCreditoPresumidoIBSZFM{};
  if (operacao && zfm)
    throw XmlError("O IBS/CBS do item traz os dois créditos presumidos, gCredPresOper e gCredPresIBSZFM");
  return operacao ? "gCredPresOper" : zfm ? "gCredPresIBSZFM" : "";
}

std::string SufixoPisCofins(TCSTPisCofins cst) {
  switch (cst) {
    case TCSTPisCofins::pc01:
    case TCSTPisCofins::pc02:
      return "Aliq";
    case TCSTPisCofins::pc03:
      return "Qtde";
    case TCSTPisCofins::pc04:
    case TCSTPisCofins::pc05:
    case TCSTPisCofins::pc06:
    case TCSTPisCofins::pc07:
    case TCSTPisCofins::pc08:
    case TCSTPisCofins::pc09:
      return "NT";
    default:
      return "Outr";
  }
}

}  // namespace nfe::xml
