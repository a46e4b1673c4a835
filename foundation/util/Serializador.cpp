#include "foundation/util/Serializador.h"

#include "foundation/util/XMLDocument.h"

#include <cxxabi.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace zyl {

namespace {

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct TDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TParserFree {
  void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
};

bool HasChildElements(const xmlNode* node) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) return true;
  }
  return false;
}

// "std::runtime_error" rather than the mangled name.
std::string TypeName(const std::exception& e) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? name.get() : typeid(e).name();
}

std::string Name(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

std::string Content(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

void Fill(IDeserializavel& objeto, const xmlNode* parent) {
  for (const xmlNode* node = parent->children; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (HasChildElements(node)) {
      if (IDeserializavel* child = objeto.Propriedade(Name(node))) Fill(*child, node);
    } else {
      objeto.AtribuirPropriedade(Name(node), Content(node));
    }
  }
}

void Read(IDeserializavel& objeto, const std::string& fileName) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  std::unique_ptr<xmlParserCtxt, TParserFree> parser(xmlNewParserCtxt());
  if (!parser) throw ZylException("Sem memória para ler o XML");
  std::unique_ptr<xmlDoc, TDocFree> doc(xmlCtxtReadFile(parser.get(), fileName.c_str(), nullptr, kParseOptions));
  if (!doc || !parser->wellFormed) {
    xmlErrorPtr error = xmlCtxtGetLastError(parser.get());
    std::string message = error && error->message ? error->message : "XML inválido";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    throw XMLParseError(message);
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root) Fill(objeto, root);
}

}  // namespace

void TSerializador::Deserializar(IDeserializavel& objeto, const std::string& fileName) const {
  std::error_code error;
  if (!std::filesystem::is_regular_file(fileName, error)) {
    throw ESerializador("Arquivo não existe! File: " + fileName);
  }
  auto fail = [&](const std::string& message, const std::string& className) {
    throw ESerializador("Erro ao deserializar XML para a classe " + objeto.ClassName() + " ! Motivo: " + message +
                        " (" + className + ")");
  };
  try {
    Read(objeto, fileName);
  } catch (const ZylException& e) {
    fail(e.what(), e.ClassName());
  } catch (const std::exception& e) {
    fail(e.what(), TypeName(e));
  }
}

}  // namespace zyl
