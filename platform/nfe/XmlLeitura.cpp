#include "platform/nfe/XmlLeitura.h"

#include "platform/nfe/NFeXml.h"

#include <libxml/parser.h>

#include <new>

namespace nfe::xml {

TDoc Ler(const std::string& xml) {
  return TDoc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

xmlNodePtr PrimeiroElemento(xmlNodePtr pai) {
  for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) return n;
  return nullptr;
}

xmlNodePtr Filho(xmlNodePtr pai, const char* nome) {
  for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome)) return n;
  return nullptr;
}

std::string Texto(xmlNodePtr pai, const char* nome) {
  xmlNodePtr n = Filho(pai, nome);
  if (!n) return {};
  xmlChar* conteudo = xmlNodeGetContent(n);
  std::string texto = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
  xmlFree(conteudo);
  return texto;
}

int32_t Inteiro(xmlNodePtr pai, const char* nome) {
  std::string texto = Texto(pai, nome);
  try {
    return texto.empty() ? 0 : std::stoi(texto);
  } catch (const std::exception&) {
    return 0;
  }
}

double DataHora(const std::string& texto) {
  if (texto.empty()) return 0;
  int offset = 0;
  try {
    return ParseDateTime(texto, offset);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string Gravar(xmlDocPtr doc, xmlNodePtr node) {
  std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
  xmlNodeDump(buffer.get(), doc, node, 0, 0);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<size_t>(xmlBufferLength(buffer.get())));
}

std::string TextoDocumento(xmlDocPtr doc) {
  xmlChar* buffer = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &buffer, &size, "UTF-8");
  std::string texto(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
  xmlFree(buffer);
  return texto;
}

std::string GravarIsolado(xmlNodePtr elemento) {
  TDoc copia(xmlNewDoc(BAD_CAST "1.0"));
  // A copy out of its tree takes the declarations of the namespaces it uses onto itself.
  xmlNodePtr no = xmlDocCopyNode(elemento, copia.get(), 1);
  if (!no) throw std::bad_alloc();
  xmlDocSetRootElement(copia.get(), no);
  return Gravar(copia.get(), no);
}

void DeclararNamespace(xmlNodePtr elemento) {
  if (!elemento || !elemento->ns) return;
  for (xmlNsPtr ns = elemento->nsDef; ns; ns = ns->next)
    if (xmlStrEqual(ns->prefix, elemento->ns->prefix)) return;
  xmlSetNs(elemento, xmlNewNs(elemento, elemento->ns->href, elemento->ns->prefix));
}

}  // namespace nfe::xml
