#pragma once

// The item's tax group (imposto) in the NF-e layout: ICMS by situation (a table of each group's fields),
// IPI, PIS and COFINS with their substitution parts, the destination state's ICMS, IBS and CBS.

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

// The ICMS group of each situation code (CST or CSOSN).
const std::map<std::string, GrupoICMS, std::less<>>& GruposICMS();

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
      std::string codigo = icms.CST != TCSTIcms::cstVazio ? ToText(icms.CST) : ToText(icms.CSOSN);
      auto it = GruposICMS().find(codigo);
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

template <class A>
void IBSCBS(A& a, TIBSCBS& t) {
  a.Group("IBSCBS", !t.CST.empty(), [&](A& g) {
    g.Text("CST", t.CST);
    g.Text("cClassTrib", t.cClassTrib);
    g.Group("gIBSCBS", t.gIBSCBS.vBC != 0, [&](A& c) {
      TGrupoIBSCBS& v = t.gIBSCBS;
      c.Dec("vBC", v.vBC, 2);
      c.Group("gIBSUF", true, [&](A& u) {
        u.Dec("pIBSUF", v.gIBSUF.pIBSUF, 4);
        u.Dec("vIBSUF", v.gIBSUF.vIBSUF, 2);
      });
      c.Group("gIBSMun", true, [&](A& m) {
        m.Dec("pIBSMun", v.gIBSMun.pIBSMun, 4);
        m.Dec("vIBSMun", v.gIBSMun.vIBSMun, 2);
      });
      c.Dec("vIBS", v.vIBS, 2);
      c.Group("gCBS", true, [&](A& b) {
        b.Dec("pCBS", v.gCBS.pCBS, 4);
        b.Dec("vCBS", v.gCBS.vCBS, 2);
      });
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
  IBSCBS(a, i.IBSCBS);
}

}  // namespace nfe::xml
