#pragma once

// The two directions of the NF-e layout's description: a writer that emits elements in order and a
// reader that takes them in the same order from an element's children. Every group of the layout is
// one function template over either, so writing and reading cannot drift apart.

#include "platform/nfe/NFeXml.h"
#include "platform/nfe/XmlLeitura.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace nfe::xml {

// "yyyy-mm-dd" of a day count.
std::string FormatDate(double date);
// A whole decimal number, nothing else.
bool ParseInt(std::string_view text, int& value);
// FormatDate's text back; XmlError otherwise.
double ParseDate(const std::string& text);

enum class Occurs { Required, Optional };
constexpr Occurs Req = Occurs::Required;
constexpr Occurs Opt = Occurs::Optional;

class Writer {
public:
  static constexpr bool Reading = false;

  explicit Writer(xmlNodePtr node, int offset) : node_(node), offset_(offset) {}

  void Text(const char* name, std::string& value, Occurs occurs = Req) {
    if (occurs == Opt && value.empty()) return;
    xmlNewTextChild(node_, nullptr, BAD_CAST name, BAD_CAST value.c_str());
  }
  void Int(const char* name, int32_t& value, Occurs occurs = Req, int width = 0) {
    if (occurs == Opt && value == 0) return;
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    std::string text = buffer;
    Text(name, text);
  }
  void Dec(const char* name, double& value, int decimals, Occurs occurs = Req) {
    if (occurs == Opt && value == 0) return;
    std::string text = FormatDecimal(value, decimals);
    Text(name, text);
  }
  void Date(const char* name, double& value, Occurs occurs = Req) {
    if (occurs == Opt && value == 0) return;
    std::string text = FormatDate(value);
    Text(name, text);
  }
  void DateTime(const char* name, double& value, Occurs occurs = Req) {
    if (occurs == Opt && value == 0) return;
    std::string text = FormatDateTime(value, offset_);
    Text(name, text);
  }
  template <typename E>
  void Code(const char* name, E& value) {
    std::string text = ToText(value);
    Text(name, text);
  }
  void Attr(const char* name, std::string& value) { xmlNewProp(node_, BAD_CAST name, BAD_CAST value.c_str()); }
  // CNPJ for 14 characters, else CPF; nothing when empty.
  void CNPJCPF(std::string& value) {
    if (!value.empty()) Text(value.size() == 14 ? "CNPJ" : "CPF", value);
  }
  // A child group, written when `present`.
  template <typename F>
  void Group(const char* name, bool present, F&& body) {
    if (!present) return;
    Writer child(xmlNewChild(node_, nullptr, BAD_CAST name, nullptr), offset_);
    body(child);
  }
  // One of several groups: `name` says which.
  template <typename F>
  void Choice(std::string& name, F&& body) {
    Group(name.c_str(), true, body);
  }
  template <typename T, typename F>
  void List(const char* name, std::vector<T>& items, F&& body) {
    for (T& item : items) Group(name, true, [&](Writer& w) { body(w, item); });
  }
  // An element kept as it was read (the signature).
  void Raw(std::string& xml) {
    if (xml.empty()) return;
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR);
    if (!doc) throw XmlError("Elemento inválido: " + xml.substr(0, 40));
    xmlAddChild(node_, xmlDocCopyNode(xmlDocGetRootElement(doc), node_->doc, 1));
    xmlFreeDoc(doc);
  }
  int& Offset() { return offset_; }

private:
  xmlNodePtr node_;
  int offset_;
};

// The element's own text; entity references are left out, never expanded.
inline std::string Content(xmlNodePtr node) {
  std::string text;
  for (xmlNodePtr c = node->children; c; c = c->next)
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      text += reinterpret_cast<const char*>(c->content);
  return text;
}

class Reader {
public:
  static constexpr bool Reading = true;

  explicit Reader(xmlNodePtr node, int& offset) : node_(node), next_(FirstElement(node->children)), offset_(offset) {}

  void Text(const char* name, std::string& value, Occurs = Req) {
    if (xmlNodePtr n = Take(name)) value = Content(n);
  }
  void Int(const char* name, int32_t& value, Occurs = Req, int = 0) {
    if (xmlNodePtr n = Take(name)) {
      std::string text = Content(n);
      if (!ParseInt(text, value)) throw XmlError("Valor inválido em " + std::string(name) + ": " + text);
    }
  }
  void Dec(const char* name, double& value, int, Occurs = Req) {
    if (xmlNodePtr n = Take(name)) {
      std::string text = Content(n);
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error != std::errc() || end != text.data() + text.size())
        throw XmlError("Valor inválido em " + std::string(name) + ": " + text);
    }
  }
  void Date(const char* name, double& value, Occurs = Req) {
    if (xmlNodePtr n = Take(name)) value = ParseDate(Content(n));
  }
  void DateTime(const char* name, double& value, Occurs = Req) {
    if (xmlNodePtr n = Take(name)) value = ParseDateTime(Content(n), offset_);
  }
  template <typename E>
  void Code(const char* name, E& value) {
    if (xmlNodePtr n = Take(name)) {
      std::string text = Content(n);
      if (!TryFromText(text, value)) throw XmlError("Valor inválido em " + std::string(name) + ": " + text);
    }
  }
  void Attr(const char* name, std::string& value) {
    xmlChar* prop = xmlGetProp(node_, BAD_CAST name);
    value = prop ? reinterpret_cast<const char*>(prop) : "";
    xmlFree(prop);
  }
  void CNPJCPF(std::string& value) {
    Text("CNPJ", value);
    Text("CPF", value);
  }
  template <typename F>
  void Group(const char* name, bool, F&& body) {
    if (xmlNodePtr n = Take(name)) {
      Reader child(n, offset_);
      body(child);
    }
  }
  template <typename F>
  void Choice(std::string& name, F&& body) {
    if (!next_) return;
    name = reinterpret_cast<const char*>(next_->name);
    Group(name.c_str(), true, body);
  }
  template <typename T, typename F>
  void List(const char* name, std::vector<T>& items, F&& body) {
    items.clear();
    while (next_ && xmlStrEqual(next_->name, BAD_CAST name)) {
      items.emplace_back();
      Group(name, true, [&](Reader& r) { body(r, items.back()); });
    }
  }
  void Raw(std::string& xml) {
    if (!next_) return;
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, next_->doc, next_, 0, 0);
    xml.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    next_ = FirstElement(next_->next);
  }
  int& Offset() { return offset_; }
  const char* NextName() const { return next_ ? reinterpret_cast<const char*>(next_->name) : ""; }

private:
  static xmlNodePtr FirstElement(xmlNodePtr n) {
    while (n && n->type != XML_ELEMENT_NODE) n = n->next;
    return n;
  }
  xmlNodePtr Take(const char* name) {
    if (!next_ || !xmlStrEqual(next_->name, BAD_CAST name)) return nullptr;
    xmlNodePtr taken = next_;
    next_ = FirstElement(next_->next);
    return taken;
  }

  xmlNodePtr node_;
  xmlNodePtr next_;
  int& offset_;
};

// The authority's protocol in a processed file (protNFe, protNFCom): one group, under each model's key element.
template <class A>
void Protocolo(A& a, TProtNFe& p, const char* elementoChave) {
  a.Attr("versao", p.versao);
  a.Group("infProt", true, [&](A& g) {
    g.Int("tpAmb", p.tpAmb);
    g.Text("verAplic", p.verAplic);
    g.Text(elementoChave, p.chNFe);
    g.Text("dhRecbto", p.dhRecbtoTexto);
    g.Text("nProt", p.nProt, Opt);
    g.Text("digVal", p.digVal, Opt);
    g.Int("cStat", p.cStat);
    g.Text("xMotivo", p.xMotivo);
  });
  if (A::Reading && !p.dhRecbtoTexto.empty()) {
    int offset = 0;
    p.dhRecbto = ParseDateTime(p.dhRecbtoTexto, offset);
  }
}

// Writes the protocol after the signed document of a processed file (root). The signed document and the
// protocol each declare the namespace, as the authority's files do, so either can be taken out as text and
// still be read, validated and verified.
inline void EscreverProtocolo(Writer& w, xmlNodePtr root, TProtNFe& p, const char* grupo, const char* elementoChave,
                              int offsetMinutes) {
  if (p.dhRecbtoTexto.empty() && p.dhRecbto != 0) p.dhRecbtoTexto = FormatDateTime(p.dhRecbto, offsetMinutes);
  w.Group(grupo, true, [&](Writer& g) { Protocolo(g, p, elementoChave); });
  for (xmlNodePtr filho = root->children; filho; filho = filho->next)
    if (filho->type == XML_ELEMENT_NODE) DeclararNamespace(filho);
}

}  // namespace nfe::xml
