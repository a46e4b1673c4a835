#include "platform/nfe/NFeXml.h"

#include "platform/nfe/ImpostoXml.h"
#include "platform/nfe/XmlArchive.h"
#include "platform/nfe/XmlLeitura.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace nfe {

std::string TNFe::Chave() const {
  if (Id.size() != 47 || Id.compare(0, 3, "NFe") != 0) return {};
  for (size_t i = 3; i < Id.size(); ++i)
    if (Id[i] < '0' || Id[i] > '9') return {};
  return Id.substr(3);
}

// ---- values as text ------------------------------------------------------------------------------------

std::string FormatDecimal(double value, int decimals) {
  // A nudge of a few ulps keeps 2.675 (stored as 2.67499...) rounding up, as a person writes it.
  double nudged = value + std::copysign(std::abs(value) * 1e-13, value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, nudged);
  std::string text = buffer;
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

namespace xml {

constexpr double UnixEpochDays = 25569;  // 1970-01-01 as a day count since 1899-12-30

// Days since 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::string FormatDate(double date) {
  int y, m, d;
  CivilFromDays(static_cast<int64_t>(std::floor(date + 1e-9)) - static_cast<int64_t>(UnixEpochDays), y, m, d);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  return buffer;
}

bool ParseInt(std::string_view text, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

double ParseDate(const std::string& text) {
  int y, m, d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !ParseInt(std::string_view(text).substr(0, 4), y) ||
      !ParseInt(std::string_view(text).substr(5, 2), m) || !ParseInt(std::string_view(text).substr(8, 2), d) || m < 1 ||
      m > 12 || d < 1 || d > 31)
    throw XmlError("Data inválida no XML: " + text);
  return static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d))) + UnixEpochDays;
}

}  // namespace xml

using namespace xml;

std::string FormatDateTime(double dateTime, int offsetMinutes) {
  int64_t seconds = std::llround((dateTime - UnixEpochDays) * 86400.0);
  int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  int64_t rest = seconds - days * 86400;
  int y, m, d;
  CivilFromDays(days, y, m, d);
  int offset = std::abs(offsetMinutes);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", y, m, d,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60),
                offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return buffer;
}

double ParseDateTime(const std::string& text, int& offsetMinutes) {
  int h, mi, s, oh, om;
  std::string_view v(text);
  if (text.size() != 25 || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      (text[19] != '-' && text[19] != '+') || text[22] != ':' || !ParseInt(v.substr(11, 2), h) ||
      !ParseInt(v.substr(14, 2), mi) || !ParseInt(v.substr(17, 2), s) || !ParseInt(v.substr(20, 2), oh) ||
      !ParseInt(v.substr(23, 2), om) || h > 23 || mi > 59 || s > 59)
    throw XmlError("Data e hora inválidas no XML: " + text);
  offsetMinutes = (text[19] == '-' ? -1 : 1) * (oh * 60 + om);
  return ParseDate(text.substr(0, 10)) + (h * 3600 + mi * 60 + s) / 86400.0;
}

namespace {

// ---- the groups of infNFe ------------------------------------------------------------------------------

template <class A>
void Endereco(A& a, TEndereco& e, bool cepObrigatorio) {
  a.Text("xLgr", e.xLgr);
  a.Text("nro", e.nro);
  a.Text("xCpl", e.xCpl, Opt);
  a.Text("xBairro", e.xBairro);
  a.Int("cMun", e.cMun, Req, 7);
  a.Text("xMun", e.xMun);
  a.Text("UF", e.UF);
  a.Int("CEP", e.CEP, cepObrigatorio ? Req : Opt, 8);
  a.Int("cPais", e.cPais, Opt);
  a.Text("xPais", e.xPais, Opt);
  a.Text("fone", e.fone, Opt);
}

template <class A>
void Ide(A& a, TIde& i) {
  a.Int("cUF", i.cUF);
  a.Int("cNF", i.cNF, Req, 8);
  a.Text("natOp", i.natOp);
  a.Code("mod", i.mod);
  a.Int("serie", i.serie);
  a.Int("nNF", i.nNF);
  a.DateTime("dhEmi", i.dhEmi);
  a.DateTime("dhSaiEnt", i.dhSaiEnt, Opt);
  a.Date("dPrevEntrega", i.dPrevEntrega, Opt);
  a.Int("tpNF", i.tpNF);
  a.Code("idDest", i.idDest);
  a.Int("cMunFG", i.cMunFG, Req, 7);
  a.Int("tpImp", i.tpImp);
  a.Int("tpEmis", i.tpEmis);
  a.Int("cDV", i.cDV);
  a.Int("tpAmb", i.tpAmb);
  a.Int("finNFe", i.finNFe);
  a.Int("indFinal", i.indFinal);
  a.Code("indPres", i.indPres);
  if (!A::Reading && i.indIntermed >= 0) a.Int("indIntermed", i.indIntermed);
  if (A::Reading) {
    i.indIntermed = -1;
    a.Int("indIntermed", i.indIntermed);
  }
  a.Int("procEmi", i.procEmi);
  a.Text("verProc", i.verProc);
  if (A::Reading || i.dhCont != 0) {
    a.DateTime("dhCont", i.dhCont);
    a.Text("xJust", i.xJust);
  }
  a.List("NFref", i.NFref, [](A& r, TNFRef& ref) {
    if (A::Reading || !ref.refNFe.empty()) r.Text("refNFe", ref.refNFe);
    for (const auto& grupo : {std::pair<const char*, TRefNF*>{"refNF", &ref.refNF}, {"refNFP", &ref.refNFP}}) {
      const char* tag = grupo.first;
      TRefNF* nf = grupo.second;  // not a structured binding: clang 14 cannot capture one
      const bool produtor = nf == &ref.refNFP;
      r.Group(tag, nf->nNF != 0, [&](A& g) {
        g.Int("cUF", nf->cUF);
        g.Text("AAMM", nf->AAMM);
        if (produtor)
          g.CNPJCPF(nf->CNPJCPF);
        else
          g.Text("CNPJ", nf->CNPJCPF);
        if (produtor) g.Text("IE", nf->IE);
        g.Text("mod", nf->mod);
        g.Int("serie", nf->serie);
        g.Int("nNF", nf->nNF);
      });
    }
    if (A::Reading || !ref.refCTe.empty()) r.Text("refCTe", ref.refCTe);
    r.Group("refECF", !ref.refECF_nCOO.empty(), [&](A& e) {
      e.Text("mod", ref.refECF_mod);
      e.Text("nECF", ref.refECF_nECF);
      e.Text("nCOO", ref.refECF_nCOO);
    });
  });
}

template <class A>
void Emit(A& a, TEmit& e) {
  a.CNPJCPF(e.CNPJCPF);
  a.Text("xNome", e.xNome);
  a.Text("xFant", e.xFant, Opt);
  a.Group("enderEmit", true, [&](A& d) { Endereco(d, e.enderEmit, true); });
  a.Text("IE", e.IE);
  a.Text("IEST", e.IEST, Opt);
  if (A::Reading || !e.IM.empty()) {
    a.Text("IM", e.IM);
    a.Text("CNAE", e.CNAE, Opt);
  }
  a.Code("CRT", e.CRT);
}

template <class A>
void Dest(A& a, TDest& d) {
  if (A::Reading || d.idEstrangeiro.empty()) a.CNPJCPF(d.CNPJCPF);
  if (A::Reading || !d.idEstrangeiro.empty()) a.Text("idEstrangeiro", d.idEstrangeiro);
  a.Text("xNome", d.xNome, Opt);
  a.Group("enderDest", !d.EnderDest.xLgr.empty(), [&](A& g) { Endereco(g, d.EnderDest, false); });
  a.Code("indIEDest", d.indIEDest);
  a.Text("IE", d.IE, Opt);
  a.Text("ISUF", d.ISUF, Opt);
  a.Text("IM", d.IM, Opt);
  a.Text("email", d.email, Opt);
}

template <class A>
void Local(A& a, const char* tag, TLocal& l) {
  a.Group(tag, !l.CNPJCPF.empty(), [&](A& g) {
    g.CNPJCPF(l.CNPJCPF);
    g.Text("xNome", l.xNome, Opt);
    Endereco(g, l.Endereco, false);
    g.Text("email", l.email, Opt);
    g.Text("IE", l.IE, Opt);
  });
}

template <class A>
void Prod(A& a, TProd& p) {
  a.Text("cProd", p.cProd);
  a.Text("cEAN", p.cEAN);
  a.Text("xProd", p.xProd);
  a.Text("NCM", p.NCM);
  a.Text("CEST", p.CEST, Opt);
  a.Text("cBenef", p.cBenef, Opt);
  a.Text("EXTIPI", p.EXTIPI, Opt);
  a.Text("CFOP", p.CFOP);
  a.Text("uCom", p.uCom);
  a.Dec("qCom", p.qCom, 4);
  a.Dec("vUnCom", p.vUnCom, 10);
  a.Dec("vProd", p.vProd, 2);
  a.Text("cEANTrib", p.cEANTrib);
  a.Text("uTrib", p.uTrib);
  a.Dec("qTrib", p.qTrib, 4);
  a.Dec("vUnTrib", p.vUnTrib, 10);
  a.Dec("vFrete", p.vFrete, 2, Opt);
  a.Dec("vSeg", p.vSeg, 2, Opt);
  a.Dec("vDesc", p.vDesc, 2, Opt);
  a.Dec("vOutro", p.vOutro, 2, Opt);
  a.Int("indTot", p.indTot);
  a.Text("xPed", p.xPed, Opt);
  a.Text("nItemPed", p.nItemPed, Opt);
  a.List("rastro", p.rastro, [](A& r, TRastro& l) {
    r.Text("nLote", l.nLote);
    r.Dec("qLote", l.qLote, 3);
    r.Date("dFab", l.dFab);
    r.Date("dVal", l.dVal);
    r.Text("cAgreg", l.cAgreg, Opt);
  });
  TVeicProd& v = p.veicProd;
  a.Group("veicProd", !v.chassi.empty(), [&](A& g) {
    for (auto [nome, campo] : {std::pair{"tpOp", &v.tpOp},
                               {"chassi", &v.chassi},
                               {"cCor", &v.cCor},
                               {"xCor", &v.xCor},
                               {"pot", &v.pot},
                               {"cilin", &v.cilin},
                               {"pesoL", &v.pesoL},
                               {"pesoB", &v.pesoB},
                               {"nSerie", &v.nSerie},
                               {"tpComb", &v.tpComb},
                               {"nMotor", &v.nMotor},
                               {"CMT", &v.CMT},
                               {"dist", &v.dist},
                               {"anoMod", &v.anoMod},
                               {"anoFab", &v.anoFab},
                               {"tpPint", &v.tpPint},
                               {"tpVeic", &v.tpVeic},
                               {"espVeic", &v.espVeic},
                               {"VIN", &v.VIN},
                               {"condVeic", &v.condVeic},
                               {"cMod", &v.cMod},
                               {"cCorDENATRAN", &v.cCorDENATRAN},
                               {"lota", &v.lota},
                               {"tpRest", &v.tpRest}})
      g.Text(nome, *campo);
  });
  a.Group("med", !p.med.cProdANVISA.empty(), [&](A& g) {
    g.Text("cProdANVISA", p.med.cProdANVISA);
    g.Text("xMotivoIsencao", p.med.xMotivoIsencao, Opt);
    g.Dec("vPMC", p.med.vPMC, 2);
  });
  a.Group("comb", !p.comb.cProdANP.empty(), [&](A& g) {
    g.Text("cProdANP", p.comb.cProdANP);
    g.Text("descANP", p.comb.descANP);
    g.Dec("pGLP", p.comb.pGLP, 4, Opt);
    g.Dec("pGNn", p.comb.pGNn, 4, Opt);
    g.Dec("pGNi", p.comb.pGNi, 4, Opt);
    g.Dec("vPart", p.comb.vPart, 2, Opt);
    g.Text("CODIF", p.comb.CODIF, Opt);
    g.Dec("qTemp", p.comb.qTemp, 4, Opt);
    g.Text("UFCons", p.comb.UFCons);
    g.Dec("pBio", p.comb.pBio, 4, Opt);
    g.List("origComb", p.comb.origComb, [](A& o, TOrigComb& origem) {
      o.Int("indImport", origem.indImport);
      o.Int("cUFOrig", origem.cUFOrig);
      o.Dec("pOrig", origem.pOrig, 4);
    });
  });
}

template <class A>
void Det(A& a, TItemNFe& item) {
  std::string nItem = std::to_string(item.nItem);
  a.Attr("nItem", nItem);
  if (A::Reading && !ParseInt(nItem, item.nItem)) throw XmlError("Valor inválido em nItem: " + nItem);
  a.Group("prod", true, [&](A& g) { Prod(g, item.Prod); });
  a.Group("imposto", true, [&](A& g) { Imposto(g, item.Imposto); });
  a.Group("impostoDevol", item.pDevol != 0, [&](A& g) {
    g.Dec("pDevol", item.pDevol, 2);
    g.Group("IPI", true, [&](A& i) { i.Dec("vIPIDevol", item.vIPIDevol, 2); });
  });
  a.Text("infAdProd", item.infAdProd, Opt);
}

template <class A>
void Total(A& a, TTotal& total) {
  TICMSTot& t = total.ICMSTot;
  a.Group("ICMSTot", true, [&](A& g) {
    g.Dec("vBC", t.vBC, 2);
    g.Dec("vICMS", t.vICMS, 2);
    g.Dec("vICMSDeson", t.vICMSDeson, 2);
    g.Dec("vFCPUFDest", t.vFCPUFDest, 2, Opt);
    g.Dec("vICMSUFDest", t.vICMSUFDest, 2, Opt);
    g.Dec("vICMSUFRemet", t.vICMSUFRemet, 2, Opt);
    g.Dec("vFCP", t.vFCP, 2);
    g.Dec("vBCST", t.vBCST, 2);
    g.Dec("vST", t.vST, 2);
    g.Dec("vFCPST", t.vFCPST, 2);
    g.Dec("vFCPSTRet", t.vFCPSTRet, 2);
    g.Dec("qBCMono", t.qBCMono, 2, Opt);
    g.Dec("vICMSMono", t.vICMSMono, 2, Opt);
    g.Dec("qBCMonoReten", t.qBCMonoReten, 2, Opt);
    g.Dec("vICMSMonoReten", t.vICMSMonoReten, 2, Opt);
    g.Dec("qBCMonoRet", t.qBCMonoRet, 2, Opt);
    g.Dec("vICMSMonoRet", t.vICMSMonoRet, 2, Opt);
    g.Dec("vProd", t.vProd, 2);
    g.Dec("vFrete", t.vFrete, 2);
    g.Dec("vSeg", t.vSeg, 2);
    g.Dec("vDesc", t.vDesc, 2);
    g.Dec("vII", t.vII, 2);
    g.Dec("vIPI", t.vIPI, 2);
    g.Dec("vIPIDevol", t.vIPIDevol, 2);
    g.Dec("vPIS", t.vPIS, 2);
    g.Dec("vCOFINS", t.vCOFINS, 2);
    g.Dec("vOutro", t.vOutro, 2);
    g.Dec("vNF", t.vNF, 2);
    g.Dec("vTotTrib", t.vTotTrib, 2, Opt);
  });
  a.Group("ISTot", total.ISTot_vIS != 0, [&](A& g) { g.Dec("vIS", total.ISTot_vIS, 2); });
  TIBSCBSTot& r = total.IBSCBSTot;
  a.Group("IBSCBSTot", r != TIBSCBSTot{}, [&](A& g) {
    g.Dec("vBCIBSCBS", r.vBCIBSCBS, 2);
    g.Group("gIBS", true, [&](A& i) {
      i.Group("gIBSUF", true, [&](A& u) {
        u.Dec("vDif", r.vDifIBSUF, 2);
        u.Dec("vDevTrib", r.vDevTribIBSUF, 2);
        u.Dec("vIBSUF", r.vIBSUF, 2);
      });
      i.Group("gIBSMun", true, [&](A& m) {
        m.Dec("vDif", r.vDifIBSMun, 2);
        m.Dec("vDevTrib", r.vDevTribIBSMun, 2);
        m.Dec("vIBSMun", r.vIBSMun, 2);
      });
      i.Dec("vIBS", r.vIBS, 2);
      i.Dec("vCredPres", r.vCredPresIBS, 2);
      i.Dec("vCredPresCondSus", r.vCredPresCondSusIBS, 2);
    });
    g.Group("gCBS", true, [&](A& c) {
      c.Dec("vDif", r.vDifCBS, 2);
      c.Dec("vDevTrib", r.vDevTribCBS, 2);
      c.Dec("vCBS", r.vCBS, 2);
      c.Dec("vCredPres", r.vCredPresCBS, 2);
      c.Dec("vCredPresCondSus", r.vCredPresCondSusCBS, 2);
    });
    bool mono = r.vIBSMono != 0 || r.vCBSMono != 0 || r.vIBSMonoReten != 0 || r.vCBSMonoReten != 0 ||
                r.vIBSMonoRet != 0 || r.vCBSMonoRet != 0;
    g.Group("gMono", mono, [&](A& m) {
      m.Dec("vIBSMono", r.vIBSMono, 2);
      m.Dec("vCBSMono", r.vCBSMono, 2);
      m.Dec("vIBSMonoReten", r.vIBSMonoReten, 2);
      m.Dec("vCBSMonoReten", r.vCBSMonoReten, 2);
      m.Dec("vIBSMonoRet", r.vIBSMonoRet, 2);
      m.Dec("vCBSMonoRet", r.vCBSMonoRet, 2);
    });
    g.Group("gEstornoCred", r.vIBSEstCred != 0 || r.vCBSEstCred != 0, [&](A& e) {
      e.Dec("vIBSEstCred", r.vIBSEstCred, 2);
      e.Dec("vCBSEstCred", r.vCBSEstCred, 2);
    });
  });
  a.Dec("vNFTot", total.vNFTot, 2, Opt);
}

template <class A>
void Transp(A& a, TTransp& t) {
  a.Int("modFrete", t.modFrete);
  bool transportadora = !t.transporta_CNPJCPF.empty() || !t.transporta_xNome.empty();
  a.Group("transporta", transportadora, [&](A& g) {
    g.CNPJCPF(t.transporta_CNPJCPF);
    g.Text("xNome", t.transporta_xNome, Opt);
    g.Text("IE", t.transporta_IE, Opt);
    g.Text("xEnder", t.transporta_xEnder, Opt);
    g.Text("xMun", t.transporta_xMun, Opt);
    g.Text("UF", t.transporta_UF, Opt);
  });
  a.Group("retTransp", !t.retTransp.CFOP.empty(), [&](A& g) {
    g.Dec("vServ", t.retTransp.vServ, 2);
    g.Dec("vBCRet", t.retTransp.vBCRet, 2);
    g.Dec("pICMSRet", t.retTransp.pICMSRet, 4);
    g.Dec("vICMSRet", t.retTransp.vICMSRet, 2);
    g.Text("CFOP", t.retTransp.CFOP);
    g.Int("cMunFG", t.retTransp.cMunFG);
  });
  a.Group("veicTransp", !t.veicTransp_placa.empty(), [&](A& g) {
    g.Text("placa", t.veicTransp_placa);
    g.Text("UF", t.veicTransp_UF, Opt);
    g.Text("RNTC", t.veicTransp_RNTC, Opt);
  });
  a.List("reboque", t.reboque, [](A& g, TVeiculoTransp& r) {
    g.Text("placa", r.placa);
    g.Text("UF", r.UF, Opt);
    g.Text("RNTC", r.RNTC, Opt);
  });
  a.Text("vagao", t.vagao, Opt);
  a.Text("balsa", t.balsa, Opt);
  a.List("vol", t.vol, [](A& g, TVol& v) {
    g.Int("qVol", v.qVol, Opt);
    g.Text("esp", v.esp, Opt);
    g.Text("marca", v.marca, Opt);
    g.Text("nVol", v.nVol, Opt);
    g.Dec("pesoL", v.pesoL, 3, Opt);
    g.Dec("pesoB", v.pesoB, 3, Opt);
    g.List("lacres", v.lacres, [](A& l, std::string& lacre) { l.Text("nLacre", lacre); });
  });
}

template <class A>
void Cobr(A& a, TCobr& c) {
  a.Group("cobr", !c.nFat.empty() || !c.dup.empty(), [&](A& g) {
    g.Group("fat", !c.nFat.empty(), [&](A& f) {
      f.Text("nFat", c.nFat);
      f.Dec("vOrig", c.vOrig, 2);
      f.Dec("vDesc", c.vDesc, 2);
      f.Dec("vLiq", c.vLiq, 2);
    });
    g.List("dup", c.dup, [](A& d, TDup& dup) {
      d.Text("nDup", dup.nDup, Opt);
      d.Date("dVenc", dup.dVenc, Opt);
      d.Dec("vDup", dup.vDup, 2);
    });
  });
}

template <class A>
void Pag(A& a, TPag& p) {
  a.Group("pag", true, [&](A& g) {
    g.List("detPag", p.detPag, [](A& d, TDetPag& pagamento) {
      if (A::Reading) pagamento.indPag = -1;
      if (A::Reading || pagamento.indPag >= 0) d.Int("indPag", pagamento.indPag);
      d.Text("tPag", pagamento.tPag);
      d.Text("xPag", pagamento.xPag, Opt);
      d.Dec("vPag", pagamento.vPag, 2);
      d.Group("card", pagamento.tpIntegra != 0, [&](A& c) {
        c.Int("tpIntegra", pagamento.tpIntegra);
        c.Text("CNPJ", pagamento.CNPJ, Opt);
        c.Text("tBand", pagamento.tBand, Opt);
        c.Text("cAut", pagamento.cAut, Opt);
      });
    });
    g.Dec("vTroco", p.vTroco, 2, Opt);
  });
}

template <class A>
void InfAdic(A& a, TInfAdic& i) {
  bool presente =
      !i.infAdFisco.empty() || !i.infCpl.empty() || !i.obsCont.empty() || !i.obsFisco.empty() || !i.procRef.empty();
  a.Group("infAdic", presente, [&](A& g) {
    g.Text("infAdFisco", i.infAdFisco, Opt);
    g.Text("infCpl", i.infCpl, Opt);
    auto obs = [](A& o, TObs& observacao) {
      o.Attr("xCampo", observacao.xCampo);
      o.Text("xTexto", observacao.xTexto);
    };
    g.List("obsCont", i.obsCont, obs);
    g.List("obsFisco", i.obsFisco, obs);
    g.List("procRef", i.procRef, [](A& p, TProcRef& ref) {
      p.Text("nProc", ref.nProc);
      p.Text("indProc", ref.indProc);
    });
  });
}

template <class A>
void Agropecuario(A& a, TAgropecuario& g) {
  bool presente = !g.defensivo.empty() || g.guiaTransito_tpGuia != 0;
  a.Group("agropecuario", presente, [&](A& ag) {
    ag.List("defensivo", g.defensivo, [](A& d, TDefensivo& def) {
      d.Text("nReceituario", def.nReceituario);
      d.Text("CPFRespTec", def.CPFRespTec);
    });
    ag.Group("guiaTransito", g.defensivo.empty(), [&](A& t) {
      t.Int("tpGuia", g.guiaTransito_tpGuia);
      t.Text("UFGuia", g.guiaTransito_UFGuia, Opt);
      t.Text("serieGuia", g.guiaTransito_serieGuia, Opt);
      t.Text("nGuia", g.guiaTransito_nGuia);
    });
  });
}

template <class A>
void InfNFe(A& a, TNFe& n) {
  a.Attr("versao", n.versao);
  a.Attr("Id", n.Id);
  a.Group("ide", true, [&](A& g) { Ide(g, n.ide); });
  a.Group("emit", true, [&](A& g) { Emit(g, n.emit); });
  bool temDest = !n.dest.CNPJCPF.empty() || !n.dest.idEstrangeiro.empty() || !n.dest.xNome.empty();
  a.Group("dest", temDest, [&](A& g) { Dest(g, n.dest); });
  Local(a, "retirada", n.retirada);
  Local(a, "entrega", n.entrega);
  a.List("autXML", n.autXML, [](A& g, std::string& documento) { g.CNPJCPF(documento); });
  a.List("det", n.det, [](A& g, TItemNFe& item) { Det(g, item); });
  a.Group("total", true, [&](A& g) { Total(g, n.total); });
  a.Group("transp", true, [&](A& g) { Transp(g, n.transp); });
  Cobr(a, n.cobr);
  Pag(a, n.pag);
  InfAdic(a, n.infAdic);
  bool compra = !n.compra.xNEmp.empty() || !n.compra.xPed.empty() || !n.compra.xCont.empty();
  a.Group("compra", compra, [&](A& g) {
    g.Text("xNEmp", n.compra.xNEmp, Opt);
    g.Text("xPed", n.compra.xPed, Opt);
    g.Text("xCont", n.compra.xCont, Opt);
  });
  a.Group("infRespTec", !n.infRespTec.CNPJ.empty(), [&](A& g) {
    g.Text("CNPJ", n.infRespTec.CNPJ);
    g.Text("xContato", n.infRespTec.xContato);
    g.Text("email", n.infRespTec.email);
    g.Text("fone", n.infRespTec.fone);
  });
  Agropecuario(a, n.agropecuario);
}

template <class A>
void NFe(A& a, TNFe& n) {
  a.Group("infNFe", true, [&](A& g) { InfNFe(g, n); });
  a.Group("infNFeSupl", !n.infNFeSupl.qrCode.empty(), [&](A& g) {
    g.Text("qrCode", n.infNFeSupl.qrCode);
    g.Text("urlChave", n.infNFeSupl.urlChave);
  });
  a.Raw(n.Signature);
}

}  // namespace

std::string WriteXml(const TNFe& nfe) {
  TNFe n = nfe;  // the archive functions take references for both directions
  xml::TDoc doc(xmlNewDoc(BAD_CAST "1.0"));
  bool processada = !n.protNFe.nProt.empty() || n.protNFe.cStat != 0;
  xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST(processada ? "nfeProc" : "NFe"));
  xmlDocSetRootElement(doc.get(), root);
  xmlSetNs(root, xmlNewNs(root, BAD_CAST NFeNamespace, nullptr));
  Writer w(root, n.fusoHorario);
  if (processada) {
    w.Attr("versao", n.versao);
    w.Group("NFe", true, [&](Writer& g) { NFe(g, n); });
    xml::EscreverProtocolo(w, root, n.protNFe, "protNFe", "chNFe", n.fusoHorario);
  } else {
    NFe(w, n);
  }
  return xml::TextoDocumento(doc.get());
}

TNFe ReadXml(const std::string& xml) {
  // No XML_PARSE_NOENT (entities stay unexpanded) and no network.
  xml::TDoc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) throw XmlError("XML inválido: não é um documento XML");
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!root || !root->ns || !xmlStrEqual(root->ns->href, BAD_CAST NFeNamespace))
    throw XmlError("XML inválido: não é uma NF-e");
  TNFe n;
  int offset = n.fusoHorario;
  Reader r(root, offset);
  if (xmlStrEqual(root->name, BAD_CAST "nfeProc")) {
    r.Group("NFe", true, [&](Reader& g) { NFe(g, n); });
    r.Group("protNFe", true, [&](Reader& g) { xml::Protocolo(g, n.protNFe, "chNFe"); });
  } else if (xmlStrEqual(root->name, BAD_CAST "NFe")) {
    NFe(r, n);
  } else {
    throw XmlError("XML inválido: não é uma NF-e");
  }
  if (n.Id.empty()) throw XmlError("XML inválido: infNFe ausente");
  n.fusoHorario = offset;
  return n;
}

}  // namespace nfe
