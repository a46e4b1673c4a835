#pragma once

// The item's tax group (imposto) in the NF-e layout: ICMS by situation (a table of each group's fields),
// IPI, PIS and COFINS with their substitution parts, the destination state's ICMS, the selective tax, IBS
// and CBS.

#include "platform/nfe/XmlArchive.h"

#include <map>
#include <string>

namespace nfe::xml {

// A field of TICMS: "name", "name?" (optional: written when not 0) and "name@key" (written only when
// the group's key field is not 0).
struct CampoICMS {
  double TICMS::*Valor = nullptr;
  int Decimais = 2;
};

// The TICMS fields by tag.
const std::map<std::string, CampoICMS, std::less<>>& CamposICMS();

struct GrupoICMS {
  const char* Tag;
  const char* Campos;  // after orig and CST/CSOSN
};

// The ICMS group of each situation code (CST or CSOSN); "Part10", "Part90", "ST41" and "ST60" are the
// partition and the ST transfer.
const std::map<std::string, GrupoICMS, std::less<>>& GruposICMS();
// The key into GruposICMS of the group the ICMS is written as; XmlError when the partition or the ST
// transfer is asked of a CST that has none.
std::string ChaveGrupoICMS(const TICMS& icms);

// The PIS/COFINS group of a situation: "Aliq", "Qtde", "NT" or "Outr".
std::string SufixoPisCofins(TCSTPisCofins cst);

template <class A>
void CamposGrupoICMS(A& a, TICMS& icms, const char* campos) {
  std::string_view lista(campos);
  while (!lista.empty()) {
    size_t fim = lista.find(' ');
    std::string_view campo = lista.substr(0, fim);
    lista = fim == std::string_view::npos ? std::string_view() : lista.substr(fim + 1);
    if (campo.empty()) continue;
    bool opcional = false;
    std::string_view chave;
    if (size_t arroba = campo.find('@'); arroba != std::string_view::npos) {
      chave = campo.substr(arroba + 1);
      campo = campo.substr(0, arroba);
    }
    if (campo.back() == '?') {
      opcional = true;
      campo.remove_suffix(1);
    }
    if (!A::Reading && !chave.empty() && icms.*(CamposICMS().find(chave)->second.Valor) == 0) continue;
    std::string nome(campo);
    if (nome == "modBC")
      a.Code("modBC", icms.modBC);
    else if (nome == "modBCST")
      a.Code("modBCST", icms.modBCST);
    else if (nome == "motDesICMS")
      a.Code("motDesICMS", icms.motDesICMS);
    else if (nome == "motDesICMSST")
      a.Code("motDesICMSST", icms.motDesICMSST);
    else if (nome == "motRedAdRem")
      a.Int("motRedAdRem", icms.motRedAdRem);
    else if (nome == "indDeduzDeson")
      a.Text("indDeduzDeson", icms.indDeduzDeson, opcional ? Opt : Req);
    else if (nome == "cBenefRBC")
      a.Text("cBenefRBC", icms.cBenefRBC, opcional ? Opt : Req);
    else if (nome == "UFST")
      a.Text("UFST", icms.UFST);
    else {
      const CampoICMS& c = CamposICMS().find(nome)->second;
      a.Dec(nome.c_str(), icms.*c.Valor, c.Decimais, opcional ? Opt : Req);
    }
  }
}

template <class A>
void ICMS(A& a, TICMS& icms) {
  a.Group("ICMS", true, [&](A& g) {
    std::string tag;
    const GrupoICMS* grupo = nullptr;
    if constexpr (!A::Reading) {
      auto it = GruposICMS().find(ChaveGrupoICMS(icms));
      if (it == GruposICMS().end()) throw XmlError("Situação tributária do ICMS não informada");
      grupo = &it->second;
      tag = grupo->Tag;
    }
    g.Choice(tag, [&](A& c) {
      c.Code("orig", icms.orig);
      if (tag.rfind("ICMSSN", 0) == 0)
        c.Code("CSOSN", icms.CSOSN);
      else
        c.Code("CST", icms.CST);
      if constexpr (A::Reading) {
        std::string codigo = icms.CST != TCSTIcms::cstVazio ? ToText(icms.CST) : ToText(icms.CSOSN);
        if (tag == "ICMSPart")
          codigo = "Part" + codigo;
        else if (tag == "ICMSST") {
          codigo = "ST" + codigo;
          icms.repasseST = true;
        }
        auto it = GruposICMS().find(codigo);
        if (it == GruposICMS().end() || tag != it->second.Tag) throw XmlError("Grupo de ICMS inválido: " + tag);
        grupo = &it->second;
      }
      CamposGrupoICMS(c, icms, grupo->Campos);
    });
  });
}

// ---- PIS, COFINS, IPI ----------------------------------------------------------------------------------

template <class A, class T>
void PisCofins(A& a, const char* tributo, T& grupo, double& aliquota, double& valor, const char* nomeAliquota,
               const char* nomeValor) {
  a.Group(tributo, true, [&](A& g) {
    std::string tag = std::string(tributo) + SufixoPisCofins(grupo.CST);
    g.Choice(tag, [&](A& c) {
      c.Code("CST", grupo.CST);
      std::string tipo = tag.substr(std::string(tributo).size());
      bool porQuantidade = tipo == "Qtde" || (tipo == "Outr" && grupo.qBCProd != 0);
      if constexpr (A::Reading) porQuantidade = std::string(c.NextName()) == "qBCProd";
      if (tipo == "NT") return;
      if (porQuantidade) {
        c.Dec("qBCProd", grupo.qBCProd, 4);
        c.Dec("vAliqProd", grupo.vAliqProd, 4);
      } else {
        c.Dec("vBC", grupo.vBC, 2);
        c.Dec(nomeAliquota, aliquota, 4);
      }
      c.Dec(nomeValor, valor, 2);
    });
  });
}

template <class A>
void IPI(A& a, TIPI& ipi) {
  a.Group("IPI", !ipi.cEnq.empty(), [&](A& g) {
    g.Text("CNPJProd", ipi.CNPJProd, Opt);
    g.Text("cSelo", ipi.cSelo, Opt);
    int32_t qSelo = static_cast<int32_t>(ipi.qSelo);
    g.Int("qSelo", qSelo, Opt);
    ipi.qSelo = qSelo;
    g.Text("cEnq", ipi.cEnq);
    bool tributado = ipi.CST == TCSTIpi::ipi00 || ipi.CST == TCSTIpi::ipi49 || ipi.CST == TCSTIpi::ipi50 ||
                     ipi.CST == TCSTIpi::ipi99;
    std::string tag = tributado ? "IPITrib" : "IPINT";
    g.Choice(tag, [&](A& c) {
      c.Code("CST", ipi.CST);
      if (tag == "IPINT") return;
      bool porUnidade = ipi.qUnid != 0;
      if constexpr (A::Reading) porUnidade = std::string(c.NextName()) == "qUnid";
      if (porUnidade) {
        c.Dec("qUnid", ipi.qUnid, 4);
        c.Dec("vUnid", ipi.vUnid, 4);
      } else {
        c.Dec("vBC", ipi.vBC, 2);
        c.Dec("pIPI", ipi.pIPI, 4);
      }
      c.Dec("vIPI", ipi.vIPI, 2);
    });
  });
}

// Deferral, returned tax and reduced rate of one of IBS (state, municipality) or CBS.
template <class A, class T>
void AjustesIBSCBS(A& a, T& t) {
  a.Group("gDif", t.gDif != TDiferimentoIBSCBS{}, [&](A& g) {
    g.Dec("pDif", t.gDif.pDif, 4);
    g.Dec("vDif", t.gDif.vDif, 2);
  });
  a.Group("gDevTrib", t.gDevTrib != TDevolucaoTributoIBSCBS{},
          [&](A& g) { g.Dec("vDevTrib", t.gDevTrib.vDevTrib, 2); });
  a.Group("gRed", t.gRed != TReducaoIBSCBS{}, [&](A& g) {
    g.Dec("pRedAliq", t.gRed.pRedAliq, 4);
    g.Dec("pAliqEfet", t.gRed.pAliqEfet, 4);
  });
}

// A presumed credit of IBS or CBS.
template <class A>
void CreditoPresumido(A& a, const char* nome, TCreditoPresumido& c) {
  a.Group(nome, c != TCreditoPresumido{}, [&](A& g) {
    g.Dec("pCredPres", c.pCredPres, 4);
    // one of the two: the credit, or the credit whose use waits on a condition
    if (A::Reading || c.vCredPresCondSus == 0) g.Dec("vCredPres", c.vCredPres, 2);
    if (A::Reading || c.vCredPresCondSus != 0) g.Dec("vCredPresCondSus", c.vCredPresCondSus, 2);
  });
}

// The month of assessment (competApur, "yyyy-mm") of a day count; read as the month's first day.
template <class A>
void CompetenciaApuracao(A& a, double& data) {
  std::string texto;
  if constexpr (!A::Reading) texto = FormatDate(data).substr(0, 7);
  a.Text("competApur", texto);
  if constexpr (A::Reading)
    if (!texto.empty()) data = ParseDate(texto + "-01");
}

template <class A>
void GrupoIBSCBS(A& a, TGrupoIBSCBS& v) {
  a.Dec("vBC", v.vBC, 2);
  a.Group("gIBSUF", true, [&](A& u) {
    u.Dec("pIBSUF", v.gIBSUF.pIBSUF, 4);
    AjustesIBSCBS(u, v.gIBSUF);
    u.Dec("vIBSUF", v.gIBSUF.vIBSUF, 2);
  });
  a.Group("gIBSMun", true, [&](A& m) {
    m.Dec("pIBSMun", v.gIBSMun.pIBSMun, 4);
    AjustesIBSCBS(m, v.gIBSMun);
    m.Dec("vIBSMun", v.gIBSMun.vIBSMun, 2);
  });
  a.Dec("vIBS", v.vIBS, 2);
  a.Group("gCBS", true, [&](A& b) {
    b.Dec("pCBS", v.gCBS.pCBS, 4);
    AjustesIBSCBS(b, v.gCBS);
    b.Dec("vCBS", v.gCBS.vCBS, 2);
  });
  TTributacaoRegular& r = v.gTribReg;
  a.Group("gTribRegular", !r.CSTReg.empty(), [&](A& g) {
    g.Text("CSTReg", r.CSTReg);
    g.Text("cClassTribReg", r.cClassTribReg);
    g.Dec("pAliqEfetRegIBSUF", r.pAliqEfetRegIBSUF, 4);
    g.Dec("vTribRegIBSUF", r.vTribRegIBSUF, 2);
    g.Dec("pAliqEfetRegIBSMun", r.pAliqEfetRegIBSMun, 4);
    g.Dec("vTribRegIBSMun", r.vTribRegIBSMun, 2);
    g.Dec("pAliqEfetRegCBS", r.pAliqEfetRegCBS, 4);
    g.Dec("vTribRegCBS", r.vTribRegCBS, 2);
  });
  TTributacaoCompraGoverno& c = v.gTribCompraGov;
  a.Group("gTribCompraGov", c != TTributacaoCompraGoverno{}, [&](A& g) {
    g.Dec("pAliqIBSUF", c.pAliqIBSUF, 4);
    g.Dec("vTribIBSUF", c.vTribIBSUF, 2);
    g.Dec("pAliqIBSMun", c.pAliqIBSMun, 4);
    g.Dec("vTribIBSMun", c.vTribIBSMun, 2);
    g.Dec("pAliqCBS", c.pAliqCBS, 4);
    g.Dec("vTribCBS", c.vTribCBS, 2);
  });
}

template <class A>
void MonofasiaIBSCBS(A& a, TIBSCBSMono& m) {
  a.Group("gMonoPadrao", m.gMonoPadrao != TMonoPadrao{}, [&](A& g) {
    g.Dec("qBCMono", m.gMonoPadrao.qBCMono, 4);
    g.Dec("adRemIBS", m.gMonoPadrao.adRemIBS, 4);
    g.Dec("adRemCBS", m.gMonoPadrao.adRemCBS, 4);
    g.Dec("vIBSMono", m.gMonoPadrao.vIBSMono, 2);
    g.Dec("vCBSMono", m.gMonoPadrao.vCBSMono, 2);
  });
  a.Group("gMonoReten", m.gMonoReten != TMonoRetencao{}, [&](A& g) {
    g.Dec("qBCMonoReten", m.gMonoReten.qBCMonoReten, 4);
    g.Dec("adRemIBSReten", m.gMonoReten.adRemIBSReten, 4);
    g.Dec("vIBSMonoReten", m.gMonoReten.vIBSMonoReten, 2);
    g.Dec("adRemCBSReten", m.gMonoReten.adRemCBSReten, 4);
    g.Dec("vCBSMonoReten", m.gMonoReten.vCBSMonoReten, 2);
  });
  a.Group("gMonoRet", m.gMonoRet != TMonoRetido{}, [&](A& g) {
    g.Dec("qBCMonoRet", m.gMonoRet.qBCMonoRet, 4);
    g.Dec("adRemIBSRet", m.gMonoRet.adRemIBSRet, 4);
    g.Dec("vIBSMonoRet", m.gMonoRet.vIBSMonoRet, 2);
    g.Dec("adRemCBSRet", m.gMonoRet.adRemCBSRet, 4);
    g.Dec("vCBSMonoRet", m.gMonoRet.vCBSMonoRet, 2);
  });
  a.Group("gMonoDif", m.gMonoDif != TMonoDiferimento{}, [&](A& g) {
    g.Dec("pDifIBS", m.gMonoDif.pDifIBS, 4);
    g.Dec("vIBSMonoDif", m.gMonoDif.vIBSMonoDif, 2);
    g.Dec("pDifCBS", m.gMonoDif.pDifCBS, 4);
    g.Dec("vCBSMonoDif", m.gMonoDif.vCBSMonoDif, 2);
  });
  a.Dec("vTotIBSMonoItem", m.vTotIBSMonoItem, 2);
  a.Dec("vTotCBSMonoItem", m.vTotCBSMonoItem, 2);
}

// Which of the four alternative groups the item carries: "gIBSCBS", "gIBSCBSMono", "gTransfCred",
// "gAjusteCompet" or none; XmlError when it holds values for more than one.
std::string GrupoAlternativoIBSCBS(const TIBSCBS& t);
// Which of the two presumed credits the item carries: "gCredPresOper", "gCredPresIBSZFM" or none;
// XmlError when it holds both.
std::string CreditoPresumidoIBSCBS(const TIBSCBS& t);

template <class A>
void IBSCBS(A& a, TIBSCBS& t) {
  a.Group("IBSCBS", !t.CST.empty(), [&](A& g) {
    g.Text("CST", t.CST);
    g.Text("cClassTrib", t.cClassTrib);
    std::string doacao = t.indDoacao ? "1" : "";  // the layout knows only "1"
    g.Text("indDoacao", doacao, Opt);
    if constexpr (A::Reading) t.indDoacao = doacao == "1";
    std::string grupo, credito;
    if constexpr (!A::Reading) {
      grupo = GrupoAlternativoIBSCBS(t);
      credito = CreditoPresumidoIBSCBS(t);
    }
    g.Group("gIBSCBS", A::Reading || grupo == "gIBSCBS", [&](A& c) { GrupoIBSCBS(c, t.gIBSCBS); });
    g.Group("gIBSCBSMono", A::Reading || grupo == "gIBSCBSMono", [&](A& c) { MonofasiaIBSCBS(c, t.gIBSCBSMono); });
    g.Group("gTransfCred", A::Reading || grupo == "gTransfCred", [&](A& c) {
      c.Dec("vIBS", t.gTransfCred.vIBS, 2);
      c.Dec("vCBS", t.gTransfCred.vCBS, 2);
    });
    g.Group("gAjusteCompet", A::Reading || grupo == "gAjusteCompet", [&](A& c) {
      CompetenciaApuracao(c, t.gAjusteCompet.competApur);
      c.Dec("vIBS", t.gAjusteCompet.vIBS, 2);
      c.Dec("vCBS", t.gAjusteCompet.vCBS, 2);
    });
    g.Group("gEstornoCred", t.gEstornoCred != TEstornoCredito{}, [&](A& c) {
      c.Dec("vIBSEstCred", t.gEstornoCred.vIBSEstCred, 2);
      c.Dec("vCBSEstCred", t.gEstornoCred.vCBSEstCred, 2);
    });
    TCreditoPresumidoOperacao& o = t.gCredPresOper;
    g.Group("gCredPresOper", A::Reading || credito == "gCredPresOper", [&](A& c) {
      c.Dec("vBCCredPres", o.vBCCredPres, 2);
      c.Text("cCredPres", o.cCredPres);
      CreditoPresumido(c, "gIBSCredPres", o.gIBSCredPres);
      CreditoPresumido(c, "gCBSCredPres", o.gCBSCredPres);
    });
    TCreditoPresumidoIBSZFM& z = t.gCredPresIBSZFM;
    g.Group("gCredPresIBSZFM", A::Reading || credito == "gCredPresIBSZFM", [&](A& c) {
      CompetenciaApuracao(c, z.competApur);
      c.Int("tpCredPresIBSZFM", z.tpCredPresIBSZFM);
      c.Dec("vCredPresIBSZFM", z.vCredPresIBSZFM, 2);
    });
  });
}

template <class A>
void Imposto(A& a, TImposto& i) {
  a.Dec("vTotTrib", i.vTotTrib, 2, Opt);
  ICMS(a, i.ICMS);
  IPI(a, i.IPI);
  PisCofins(a, "PIS", i.PIS, i.PIS.pPIS, i.PIS.vPIS, "pPIS", "vPIS");
  a.Group("PISST", i.PISST.vPIS != 0, [&](A& g) {
    g.Dec("vBC", i.PISST.vBC, 2);
    g.Dec("pPIS", i.PISST.pPIS, 4);
    g.Dec("vPIS", i.PISST.vPIS, 2);
  });
  PisCofins(a, "COFINS", i.COFINS, i.COFINS.pCOFINS, i.COFINS.vCOFINS, "pCOFINS", "vCOFINS");
  a.Group("COFINSST", i.COFINSST.vCOFINS != 0, [&](A& g) {
    g.Dec("vBC", i.COFINSST.vBC, 2);
    g.Dec("pCOFINS", i.COFINSST.pCOFINS, 4);
    g.Dec("vCOFINS", i.COFINSST.vCOFINS, 2);
  });
  TICMSUFDest& u = i.ICMSUFDest;
  a.Group("ICMSUFDest", u.vBCUFDest != 0, [&](A& g) {
    g.Dec("vBCUFDest", u.vBCUFDest, 2);
    g.Dec("vBCFCPUFDest", u.vBCFCPUFDest, 2);
    g.Dec("pFCPUFDest", u.pFCPUFDest, 4);
    g.Dec("pICMSUFDest", u.pICMSUFDest, 4);
    g.Dec("pICMSInter", u.pICMSInter, 2);
    g.Dec("pICMSInterPart", u.pICMSInterPart, 4);
    g.Dec("vFCPUFDest", u.vFCPUFDest, 2);
    g.Dec("vICMSUFDest", u.vICMSUFDest, 2);
    g.Dec("vICMSUFRemet", u.vICMSUFRemet, 2);
  });
  TIS& is = i.IS;
  a.Group("IS", !is.CSTIS.empty(), [&](A& g) {
    g.Text("CSTIS", is.CSTIS);
    g.Text("cClassTribIS", is.cClassTribIS);
    if (A::Reading || is.vBCIS != 0 || is.pIS != 0 || is.pISEspec != 0 || !is.uTrib.empty() || is.vIS != 0) {
      g.Dec("vBCIS", is.vBCIS, 2);
      g.Dec("pIS", is.pIS, 4);
      g.Dec("pISEspec", is.pISEspec, 4, Opt);
      g.Text("uTrib", is.uTrib, Opt);
      if (A::Reading || !is.uTrib.empty()) g.Dec("qTrib", is.qTrib, 4);
      g.Dec("vIS", is.vIS, 2);
    }
  });
  IBSCBS(a, i.IBSCBS);
}

}  // namespace nfe::xml
