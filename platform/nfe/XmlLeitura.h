#pragma once

// Reading the authority's answers with libxml2: a document parsed without network nor entities, a named
// child, its text and number, a date-time, and a node written back as text.

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nfe::xml {

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using TDoc = std::unique_ptr<xmlDoc, DocFree>;

// The parsed text; null when it is no XML.
TDoc Ler(const std::string& xml);
// The first element child; null when none.
xmlNodePtr PrimeiroElemento(xmlNodePtr pai);
// The first element child of that name; null when none (or no parent).
xmlNodePtr Filho(xmlNodePtr pai, const char* nome);
// The child's text; empty when absent.
std::string Texto(xmlNodePtr pai, const char* nome);
// The child's text as a number; 0 when absent or not a number.
int32_t Inteiro(xmlNodePtr pai, const char* nome);
// A layout date-time as days; 0 when empty or malformed.
double DataHora(const std::string& texto);
// The node as XML text.
std::string Gravar(xmlDocPtr doc, xmlNodePtr node);
// The whole document as UTF-8 text, with its XML declaration.
std::string TextoDocumento(xmlDocPtr doc);
// The element as a text of its own, declaring the namespaces it uses, as a reader that takes it out of its
// parent needs (its canonical form, and so a signature inside it, stays the same).
std::string GravarIsolado(xmlNodePtr elemento);
// Declares the element's namespace on the element itself, when only an ancestor declares it.
void DeclararNamespace(xmlNodePtr elemento);

}  // namespace nfe::xml
