#include "platform/nfe/EventosNFe.h"

#include "platform/nfe/NFeXml.h"
#include "platform/nfe/WebServicesNFe.h"
#include "platform/nfe/XmlLeitura.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <memory>

namespace nfe {

namespace {

using xml::DataHora;
using xml::Filho;
using xml::GravarIsolado;
using xml::Inteiro;
using xml::Ler;
using xml::TDoc;
using xml::Texto;

std::string Gravar(xmlDocPtr doc) {
  return xml::Gravar(doc, xmlDocGetRootElement(doc));
}

// Elements written with their text escaped.
xmlNodePtr Add(xmlNodePtr pai, const char* nome, const std::string& valor) {
  return xmlNewTextChild(pai, nullptr, BAD_CAST nome, BAD_CAST valor.c_str());
}
xmlNodePtr Add(xmlNodePtr pai, const char* nome, int32_t valor) {
  return Add(pai, nome, std::to_string(valor));
}

std::string Zeros(int32_t valor, int largura) {
  char texto[24];
  std::snprintf(texto, sizeof texto, "%0*d", largura, valor);
  return texto;
}

xmlNodePtr Raiz(TDoc& doc, const char* nome, const char* ns, const char* versao) {
  doc.reset(xmlNewDoc(BAD_CAST "1.0"));
  xmlNodePtr raiz = xmlNewNode(nullptr, BAD_CAST nome);
  xmlDocSetRootElement(doc.get(), raiz);
  xmlSetNs(raiz, xmlNewNs(raiz, BAD_CAST ns, nullptr));
  xmlNewProp(raiz, BAD_CAST "versao", BAD_CAST versao);
  return raiz;
}

void InfEvento(xmlNodePtr evento, const TEventoDFe& e, const char* campoChave) {
  const bool nfe = std::string(campoChave) == "chNFe";
  xmlNodePtr inf = xmlNewChild(evento, nullptr, BAD_CAST "infEvento", nullptr);
  xmlNewProp(inf, BAD_CAST "Id", BAD_CAST IdEvento(e).c_str());
  Add(inf, "cOrgao", e.cOrgao);
  Add(inf, "tpAmb", e.tpAmb);
  Add(inf, "CNPJ", e.CNPJ);
  Add(inf, campoChave, e.chave);
  Add(inf, "dhEvento", FormatDateTime(e.dhEvento, e.OffsetMinutos));
  Add(inf, "tpEvento", e.tpEvento);
  Add(inf, "nSeqEvento", e.nSeqEvento);
  if (nfe) Add(inf, "verEvento", "1.00");
  xmlNodePtr det = xmlNewChild(inf, nullptr, BAD_CAST "detEvento", nullptr);
  xmlNewProp(det, BAD_CAST(nfe ? "versao" : "versaoEvento"), BAD_CAST "1.00");
  Add(det, "descEvento", e.descEvento);
  if (!e.nProt.empty()) Add(det, "nProt", e.nProt);
  Add(det, "xJust", e.xJust);
}

// The signed events of the request by their Id, each as text.
std::string EventoEnviado(xmlDocPtr enviado, const std::string& chave, int32_t nSeq) {
  xmlNodePtr raiz = enviado ? xmlDocGetRootElement(enviado) : nullptr;
  auto confere = [&](xmlNodePtr evento) {
    xmlNodePtr inf = Filho(evento, "infEvento");
    return inf && (Texto(inf, "chNFe") == chave || Texto(inf, "chNFCom") == chave) && Inteiro(inf, "nSeqEvento") == nSeq;
  };
  if (raiz && xmlStrEqual(raiz->name, BAD_CAST "eventoNFCom")) return confere(raiz) ? GravarIsolado(raiz) : "";
  for (xmlNodePtr n = raiz ? raiz->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "evento") && confere(n)) return GravarIsolado(n);
  return {};
}

// The processed event: the signed event and the answer, each declaring the namespace as the authority's
// files do.
TRetEvento LerRetEvento(xmlNodePtr retEvento, xmlDocPtr enviado, const char* campoChave, const char* proc,
                        const char* ns) {
  TRetEvento r;
  xmlNodePtr inf = Filho(retEvento, "infEvento");
  r.cStat = Inteiro(inf, "cStat");
  r.xMotivo = Texto(inf, "xMotivo");
  r.nProt = Texto(inf, "nProt");
  r.dhRegEvento = DataHora(Texto(inf, "dhRegEvento"));
  const std::string evento = EventoEnviado(enviado, Texto(inf, campoChave), Inteiro(inf, "nSeqEvento"));
  r.Xml = std::string("<") + proc + " xmlns=\"" + ns + "\" versao=\"1.00\">" + evento + GravarIsolado(retEvento) +
          "</" + proc + ">";
  return r;
}

}  // namespace

std::string IdEvento(const TEventoDFe& evento) {
  return "ID" + std::to_string(evento.tpEvento) + evento.chave + Zeros(evento.nSeqEvento, 2);
}

std::string XmlEnvEvento(const std::vector<TEventoDFe>& eventos, const std::string& lote) {
  TDoc doc;
  xmlNodePtr raiz = Raiz(doc, "envEvento", NFeNamespace, "1.00");
  Add(raiz, "idLote", lote);
  for (const TEventoDFe& e : eventos) {
    xmlNodePtr evento = xmlNewChild(raiz, nullptr, BAD_CAST "evento", nullptr);
    xmlNewProp(evento, BAD_CAST "versao", BAD_CAST "1.00");
    InfEvento(evento, e, "chNFe");
  }
  return Gravar(doc.get());
}

std::string XmlEventoNFCom(const TEventoDFe& evento) {
  TDoc doc;
  xmlNodePtr raiz = Raiz(doc, "eventoNFCom", NFComNamespace, "1.00");
  InfEvento(raiz, evento, "chNFCom");
  return Gravar(doc.get());
}

TRetornoEvento LerRetornoEvento(const std::string& xml, const std::string& enviado) {
  TRetornoEvento r;
  r.XmlRetorno = xml;
  TDoc doc = Ler(xml);
  TDoc pedido = Ler(enviado);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!raiz) return r;
  r.cStat = Inteiro(raiz, "cStat");
  r.xMotivo = Texto(raiz, "xMotivo");
  for (xmlNodePtr n = raiz->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "retEvento"))
      r.Eventos.push_back(LerRetEvento(n, pedido.get(), "chNFe", "procEventoNFe", NFeNamespace));
  return r;
}

TRetornoEvento LerRetornoEventoNFCom(const std::string& xml, const std::string& enviado) {
  TRetornoEvento r;
  r.XmlRetorno = xml;
  TDoc doc = Ler(xml);
  TDoc pedido = Ler(enviado);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!raiz) return r;
  // One event, one answer: the event's status is the answer's.
  TRetEvento e = LerRetEvento(raiz, pedido.get(), "chNFCom", "procEventoNFCom", NFComNamespace);
  r.cStat = e.cStat;
  r.xMotivo = e.xMotivo;
  r.Eventos.push_back(std::move(e));
  return r;
}

std::string IdInutilizacao(const TInutilizacaoDFe& i) {
  return "ID" + Zeros(i.cUF, 2) + Zeros(i.Ano % 100, 2) + i.CNPJ + Zeros(i.Modelo, 2) + Zeros(i.Serie, 3) +
         Zeros(i.NumeroInicial, 9) + Zeros(i.NumeroFinal, 9);
}

std::string XmlInutilizacao(const TInutilizacaoDFe& i) {
  TDoc doc;
  xmlNodePtr raiz = Raiz(doc, "inutNFe", NFeNamespace, "4.00");
  xmlNodePtr inf = xmlNewChild(raiz, nullptr, BAD_CAST "infInut", nullptr);
  xmlNewProp(inf, BAD_CAST "Id", BAD_CAST IdInutilizacao(i).c_str());
  Add(inf, "tpAmb", i.tpAmb);
  Add(inf, "xServ", "INUTILIZAR");
  Add(inf, "cUF", i.cUF);
  Add(inf, "ano", Zeros(i.Ano % 100, 2));
  Add(inf, "CNPJ", i.CNPJ);
  Add(inf, "mod", i.Modelo);
  Add(inf, "serie", i.Serie);
  Add(inf, "nNFIni", i.NumeroInicial);
  Add(inf, "nNFFin", i.NumeroFinal);
  Add(inf, "xJust", i.xJust);
  return Gravar(doc.get());
}

TRetornoInutilizacao LerRetornoInutilizacao(const std::string& xml, const std::string& enviado) {
  TRetornoInutilizacao r;
  r.XmlRetorno = xml;
  TDoc doc = Ler(xml);
  xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  xmlNodePtr inf = Filho(raiz, "infInut");
  if (!inf) return r;
  r.cStat = Inteiro(inf, "cStat");
  r.xMotivo = Texto(inf, "xMotivo");
  r.nProt = Texto(inf, "nProt");
  r.dhRecbto = DataHora(Texto(inf, "dhRecbto"));
  if (r.cStat == 102)
    r.XmlProcessado = std::string("<ProcInutNFe xmlns=\"") + NFeNamespace + "\" versao=\"4.00\">" +
                      SemDeclaracaoXml(enviado) + GravarIsolado(raiz) + "</ProcInutNFe>";
  return r;
}

}  // namespace nfe
