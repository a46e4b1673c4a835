// The NFCom XML of a TNFCom and back, on the same two-way description as the NF-e's: each group is one
// template over the writer and the reader, so a document read and written again gives the same bytes.

#include "platform/nfe/NFCom.h"
#include "platform/nfe/XmlArchive.h"
#include "platform/nfe/XmlLeitura.h"

#include <array>
#include <cstdio>
#include <memory>

namespace nfe {

namespace {

using xml::Opt;
using xml::Reader;
using xml::Req;
using xml::Writer;

constexpr std::array<const char*, 7> kCSTICMS{"00", "20", "40", "41", "51", "90", "60"};
constexpr std::array<const char*, 7> kCSTPisCofins{"01", "02", "06", "07", "08", "09", "49"};

// An ordinal of a code list written as its text and read back from it.
template <class A, size_t N>
void Ordinal(A& a, const char* nome, int32_t& valor, const std::array<const char*, N>& textos) {
  std::string texto = valor >= 0 && static_cast<size_t>(valor) < N ? textos[static_cast<size_t>(valor)] : "";
  a.Text(nome, texto);
  if (A::Reading) {
    for (size_t i = 0; i < N; ++i)
      if (texto == textos[i]) valor = static_cast<int32_t>(i);
  }
}

// The unit is written as the layout's code 1..4.
template <class A>
void Unidade(A& a, int32_t& uMed) {
  int32_t codigo = uMed + 1;
  a.Int("uMed", codigo);
  if (A::Reading) uMed = codigo - 1;
}

// A competence month, "yyyymm"; read back as the first day of that month.
template <class A>
void Competencia(A& a, const char* nome, double& data) {
  std::string texto;
  if (!A::Reading && data != 0) {
    std::string dia = xml::FormatDate(data);
    texto = dia.substr(0, 4) + dia.substr(5, 2);
  }
  a.Text(nome, texto);
  if (A::Reading && texto.size() == 6) data = xml::ParseDate(texto.substr(0, 4) + "-" + texto.substr(4, 2) + "-01");
}

template <class A>
void Endereco(A& a, TNFComEndereco& e) {
  a.Text("xLgr", e.xLgr);
  a.Text("nro", e.nro);
  a.Text("xCpl", e.xCpl, Opt);
  a.Text("xBairro", e.xBairro);
  a.Int("cMun", e.cMun);
  a.Text("xMun", e.xMun);
  a.Int("CEP", e.CEP, Opt, 8);
  a.Text("UF", e.UF);
  a.Text("fone", e.fone, Opt);
  a.Text("email", e.email, Opt);
}

template <class A>
void Ide(A& a, TNFComIde& i) {
  a.Int("cUF", i.cUF);
  a.Int("tpAmb", i.tpAmb);
  a.Int("mod", i.mod);
  a.Int("serie", i.serie);
  a.Int("nNF", i.nNF);
  a.Int("cNF", i.cNF, Req, 7);
  a.Int("cDV", i.cDV);
  a.DateTime("dhEmi", i.dhEmi);
  a.Int("tpEmis", i.tpEmis);
  a.Int("nSiteAutoriz", i.nSiteAutoriz);
  a.Int("cMunFG", i.cMunFG);
  a.Int("finNFCom", i.finNFCom);
  a.Int("tpFat", i.tpFat);
  a.Text("verProc", i.verProc);
  a.Int("indPrePago", i.indPrePago, Opt);
  a.Int("indCessaoMeiosRede", i.indCessaoMeiosRede, Opt);
  a.Int("indNotaEntrada", i.indNotaEntrada, Opt);
  a.DateTime("dhCont", i.dhCont, Opt);
  a.Text("xJust", i.xJust, Opt);
}

template <class A>
void Emit(A& a, TNFComEmit& e) {
  a.Text("CNPJ", e.CNPJ);
  a.Text("IE", e.IE);
  a.Text("xNome", e.xNome);
  a.Text("xFant", e.xFant, Opt);
  a.Group("enderEmit", true, [&](A& g) { Endereco(g, e.enderEmit); });
}

template <class A>
void Dest(A& a, TNFComDest& d) {
  a.Text("xNome", d.xNome);
  a.CNPJCPF(d.CNPJCPF);
  a.Code("indIEDest", d.indIEDest);
  a.Text("IE", d.IE, Opt);
  a.Text("IM", d.IM, Opt);
  a.Group("enderDest", true, [&](A& g) { Endereco(g, d.enderDest); });
}

template <class A>
void Assinante(A& a, TNFComAssinante& s) {
  a.Group("assinante", s.Informado, [&](A& g) {
    s.Informado = true;
    g.Text("iCodAssinante", s.iCodAssinante);
    g.Int("tpAssinante", s.tpAssinante);
    g.Int("tpServUtil", s.tpServUtil);
    g.Text("nContrato", s.nContrato, Opt);
    g.Date("dContratoIni", s.dContratoIni, Opt);
    g.Date("dContratoFim", s.dContratoFim, Opt);
    g.Text("NroTermPrinc", s.NroTermPrinc, Opt);
    g.Int("cUFPrinc", s.cUFPrinc, Opt);
  });
}

template <class A>
void Substituicao(A& a, TNFComSub& s) {
  a.Group("gSub", !s.chNFCom.empty() || !s.gNF.CNPJ.empty(), [&](A& g) {
    g.Text("chNFCom", s.chNFCom, Opt);
    g.Group("gNF", !s.gNF.CNPJ.empty(), [&](A& n) {
      n.Text("CNPJ", s.gNF.CNPJ);
      n.Int("mod", s.gNF.mod);
      n.Text("serie", s.gNF.serie);
      n.Int("nNF", s.gNF.nNF);
      Competencia(n, "CompetEmis", s.gNF.CompetEmis);
      n.Text("hash115", s.gNF.hash115, Opt);
    });
    g.Int("motSub", s.motSub);
  });
}

template <class A>
void Imposto(A& a, TNFComImposto& i) {
  // The group is named by the CST: 41 shares 40's.
  std::string grupo = "ICMS" + std::string(i.ICMS.CST == 3 ? "40" : kCSTICMS[static_cast<size_t>(i.ICMS.CST) % 7]);
  a.Choice(grupo, [&](A& g) {
    Ordinal(g, "CST", i.ICMS.CST, kCSTICMS);
    if (A::Reading || i.ICMS.pICMS > 0) {
      g.Dec("vBC", i.ICMS.vBC, 2, Opt);
      g.Dec("pICMS", i.ICMS.pICMS, 2, Opt);
      g.Dec("vICMS", i.ICMS.vICMS, 2, Opt);
    }
  });
  auto contribuicao = [&](const char* nome, const char* aliquota, const char* valor, TNFComContribuicao& c) {
    a.Group(nome, true, [&](A& g) {
      Ordinal(g, "CST", c.CST, kCSTPisCofins);
      if (A::Reading || c.Aliquota > 0) {
        g.Dec("vBC", c.vBC, 2, Opt);
        g.Dec(aliquota, c.Aliquota, 2, Opt);
        g.Dec(valor, c.Valor, 2, Opt);
      }
    });
  };
  contribuicao("PIS", "pPIS", "vPIS", i.PIS);
  contribuicao("COFINS", "pCOFINS", "vCOFINS", i.COFINS);
  auto fundo = [&](const char* nome, const char* aliquota, const char* valor, TNFComFundo& f) {
    a.Group(nome, f.Aliquota > 0, [&](A& g) {
      g.Dec("vBC", f.vBC, 2);
      g.Dec(aliquota, f.Aliquota, 2);
      g.Dec(valor, f.Valor, 2);
    });
  };
  fundo("FUST", "pFUST", "vFUST", i.FUST);
  fundo("FUNTTEL", "pFunttel", "vFunttel", i.FUNTTEL);
  TNFComRetTrib& r = i.retTrib;
  const bool retem = r.vRetPIS != 0 || r.vRetCofins != 0 || r.vRetCSLL != 0 || r.vBCIRRF != 0 || r.vIRRF != 0;
  a.Group("retTrib", retem, [&](A& g) {
    g.Dec("vRetPIS", r.vRetPIS, 2);
    g.Dec("vRetCofins", r.vRetCofins, 2);
    g.Dec("vRetCSLL", r.vRetCSLL, 2);
    g.Dec("vBCIRRF", r.vBCIRRF, 2);
    g.Dec("vIRRF", r.vIRRF, 2);
  });
}

template <class A>
void Det(A& a, TNFComDet& d) {
  std::string numero = std::to_string(d.nItem);
  a.Attr("nItem", numero);
  if (A::Reading && !xml::ParseInt(numero, d.nItem)) throw XmlError("Valor inválido em nItem: " + numero);
  a.Group("prod", true, [&](A& g) {
    TNFComProd& p = d.prod;
    g.Int("cClass", p.cClass, Req, 7);
    g.Text("cProd", p.cProd);
    g.Text("xProd", p.xProd);
    Unidade(g, p.uMed);
    g.Dec("qFaturada", p.qFaturada, 4);
    g.Dec("vItem", p.vItem, 2);
    g.Dec("vDesc", p.vDesc, 2, Opt);
    g.Dec("vOutro", p.vOutro, 2, Opt);
    g.Dec("vProd", p.vProd, 2);
  });
  a.Group("imposto", true, [&](A& g) { Imposto(g, d.imposto); });
}

template <class A>
void Total(A& a, TNFComTotal& t) {
  a.Dec("vProd", t.vProd, 2);
  a.Group("ICMSTot", true, [&](A& g) {
    g.Dec("vBC", t.vBC, 2);
    g.Dec("vICMS", t.vICMS, 2);
    g.Dec("vICMSDeson", t.vICMSDeson, 2);
    g.Dec("vFCP", t.vFCP, 2);
  });
  a.Dec("vCOFINS", t.vCOFINS, 2);
  a.Dec("vPIS", t.vPIS, 2);
  a.Dec("vFUNTTEL", t.vFUNTTEL, 2);
  a.Dec("vFUST", t.vFUST, 2);
  a.Group("vRetTribTot", true, [&](A& g) {
    g.Dec("vRetPIS", t.vRetPIS, 2);
    g.Dec("vRetCofins", t.vRetCofins, 2);
    g.Dec("vRetCSLL", t.vRetCSLL, 2);
    g.Dec("vIRRF", t.vIRRF, 2);
  });
  a.Dec("vDesc", t.vDesc, 2);
  a.Dec("vOutro", t.vOutro, 2);
  a.Dec("vNF", t.vNF, 2);
}

template <class A>
void Fatura(A& a, TNFComFat& f) {
  a.Group("gFat", f.Informado, [&](A& g) {
    f.Informado = true;
    Competencia(g, "CompetFat", f.CompetFat);
    g.Date("dVencFat", f.dVencFat);
    g.Date("dPerUsoIni", f.dPerUsoIni, Opt);
    g.Date("dPerUsoFim", f.dPerUsoFim, Opt);
    g.Text("codBarras", f.codBarras);
    g.Text("codDebAuto", f.codDebAuto, Opt);
    g.Text("codBanco", f.codBanco, Opt);
    g.Text("codAgencia", f.codAgencia, Opt);
    g.Group("enderCorresp", !f.enderCorresp.xLgr.empty(), [&](A& e) { Endereco(e, f.enderCorresp); });
    g.Group("gPIX", !f.urlQRCodePIX.empty(), [&](A& p) { p.Text("urlQRCodePIX", f.urlQRCodePIX); });
  });
}

template <class A>
void InfNFCom(A& a, TNFCom& n) {
  a.Attr("versao", n.versao);
  a.Attr("Id", n.Id);
  a.Group("ide", true, [&](A& g) { Ide(g, n.ide); });
  a.Group("emit", true, [&](A& g) { Emit(g, n.emit); });
  a.Group("dest", true, [&](A& g) { Dest(g, n.dest); });
  Assinante(a, n.assinante);
  Substituicao(a, n.gSub);
  a.List("det", n.det, [](A& g, TNFComDet& d) { Det(g, d); });
  a.Group("total", true, [&](A& g) { Total(g, n.total); });
  Fatura(a, n.gFat);
  a.Group("infAdic", !n.infAdic.infAdFisco.empty() || !n.infAdic.infCpl.empty(), [&](A& g) {
    g.Text("infAdFisco", n.infAdic.infAdFisco, Opt);
    g.Text("infCpl", n.infAdic.infCpl, Opt);
  });
}

template <class A>
void NFComGrupo(A& a, TNFCom& n) {
  a.Group("infNFCom", true, [&](A& g) { InfNFCom(g, n); });
  a.Raw(n.Signature);
}

}  // namespace

std::string TNFCom::Chave() const {
  if (Id.size() != 49 || Id.compare(0, 5, "NFCom") != 0) return {};
  for (size_t i = 5; i < Id.size(); ++i)
    if (Id[i] < '0' || Id[i] > '9') return {};
  return Id.substr(5);
}

std::string WriteXmlNFCom(const TNFCom& nfcom) {
  TNFCom n = nfcom;  // the archive functions take references for both directions
  xml::TDoc doc(xmlNewDoc(BAD_CAST "1.0"));
  const bool processada = !n.protNFCom.nProt.empty() || n.protNFCom.cStat != 0;
  xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST(processada ? "nfcomProc" : "NFCom"));
  xmlDocSetRootElement(doc.get(), root);
  xmlSetNs(root, xmlNewNs(root, BAD_CAST NFComNamespace, nullptr));
  Writer w(root, n.fusoHorario);
  if (processada) {
    w.Attr("versao", n.versao);
    w.Group("NFCom", true, [&](Writer& g) { NFComGrupo(g, n); });
    n.protNFCom.versao = n.versao;
    xml::EscreverProtocolo(w, root, n.protNFCom, "protNFCom", "chNFCom", n.fusoHorario);
  } else {
    NFComGrupo(w, n);
  }
  return xml::TextoDocumento(doc.get());
}

TNFCom ReadXmlNFCom(const std::string& texto) {
  // No entity expansion and no network.
  xml::TDoc doc(xmlReadMemory(texto.data(), static_cast<int>(texto.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) throw XmlError("XML inválido: não é um documento XML");
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!root || !root->ns || !xmlStrEqual(root->ns->href, BAD_CAST NFComNamespace))
    throw XmlError("XML inválido: não é uma NFCom");
  TNFCom n;
  int offset = n.fusoHorario;
  Reader r(root, offset);
  if (xmlStrEqual(root->name, BAD_CAST "nfcomProc")) {
    r.Attr("versao", n.versao);
    r.Group("NFCom", true, [&](Reader& g) { NFComGrupo(g, n); });
    r.Group("protNFCom", true, [&](Reader& g) { xml::Protocolo(g, n.protNFCom, "chNFCom"); });
  } else if (xmlStrEqual(root->name, BAD_CAST "NFCom")) {
    NFComGrupo(r, n);
  } else {
    throw XmlError("XML inválido: não é uma NFCom");
  }
  if (n.Id.empty()) throw XmlError("XML inválido: infNFCom ausente");
  n.fusoHorario = offset;
  return n;
}

}  // namespace nfe
