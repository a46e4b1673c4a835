/*
 * Wraps libxml2 to parse XML from text or a file and read node text by XPath. CreateFromText sets
 * the library up once and parses with a fresh parser context. It rejects input that is not well
 * formed with the parser's last message, and builds one XPath context per document. TImpl holds
 * the document and that context through deleters, so both are freed with the TXMLDocument.
 * RegisterNamespace and NodeText share the context under the per-document mutex; XMLTextAtPath is
 * a one-shot helper that turns any std::exception into the empty text.
 */
#include "foundation/util/XMLDocument.h"

#include "foundation/util/Files.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <fstream>
#include <mutex>
#include <sstream>

namespace zyl {

namespace {

// Network access and external entities stay off; errors are collected, not printed.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// libxml2 is set up once per process and never cleaned up while running: cleaning up after one
// document would pull the parser's global state from under other documents and threads.
void InitParser() {
  static std::once_flag once;
  // std::call_once runs the setup exactly once even when the first documents are created on
  // several threads.
  std::call_once(once, [] { xmlInitParser(); });
}

// Set as the XPath context's error callback, so a failed expression reports nothing itself and
// shows only as the exception NodeText throws.
void IgnoreXPathError(void*, xmlErrorPtr) {}

std::string TrimmedMessage(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Deleters for std::unique_ptr, so whatever has been allocated is freed when a later step throws.
struct TDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TContextFree {
  void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct TParserFree {
  void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
};
struct TObjectFree {
  void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

}  // namespace

struct TXMLDocument::TImpl {
  std::unique_ptr<xmlDoc, TDocFree> Doc;
  std::unique_ptr<xmlXPathContext, TContextFree> Context;
  // An XPath context carries evaluation state, so expressions on one document run one at a time.
  std::mutex Mutex;
};

TXMLDocument::TXMLDocument(std::unique_ptr<TImpl> impl) : impl_(std::move(impl)) {}

TXMLDocument::~TXMLDocument() = default;

std::shared_ptr<TXMLDocument> TXMLDocument::CreateFromText(const std::string& text) {
  // xmlCtxtReadMemory takes an int length, so larger texts are refused before the cast could
  // truncate it.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) throw XMLParseError("XML grande demais");
  InitParser();
  // The parser context is only needed while reading and is freed at scope exit, including when a
  // step below throws.
  std::unique_ptr<xmlParserCtxt, TParserFree> parser(xmlNewParserCtxt());
  if (!parser) throw XMLParseError("Sem memória para ler o XML");
  auto impl = std::make_unique<TImpl>();
  impl->Doc.reset(
      xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()), nullptr, nullptr, kParseOptions));
  // A missing document and a parser that marked the input as not well formed are both rejected.
  if (!impl->Doc || !parser->wellFormed) {
    xmlErrorPtr error = xmlCtxtGetLastError(parser.get());
    throw XMLParseError(error && error->message ? TrimmedMessage(error->message) : "XML inválido");
  }
  // If this throws, the unique_ptr in impl frees the parsed document.
  impl->Context.reset(xmlXPathNewContext(impl->Doc.get()));
  if (!impl->Context) throw XMLParseError("Sem memória para ler o XML");
  impl->Context->error = IgnoreXPathError;
  return std::shared_ptr<TXMLDocument>(new TXMLDocument(std::move(impl)));
}

std::shared_ptr<TXMLDocument> TXMLDocument::CreateFromFile(const std::string& fileName) {
  // Binary mode passes bytes unchanged; the line loop turns CRLF into LF and always ends the text
  // with '\n'.
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw EInOutError("Não foi possível abrir o arquivo \"" + fileName + "\"");
  std::string text;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += line;
    text += '\n';
  }
  return CreateFromText(text);
}

void TXMLDocument::RegisterNamespace(const std::string& prefix, const std::string& uri) {
  std::lock_guard lock(impl_->Mutex);
  // A prefix must be registered here before NodeText can use it in an expression; a nonzero result
  // means registration failed.
  if (xmlXPathRegisterNs(impl_->Context.get(), reinterpret_cast<const xmlChar*>(prefix.c_str()),
                         reinterpret_cast<const xmlChar*>(uri.c_str())) != 0) {
    throw XMLParseError("Não foi possível registrar o namespace \"" + prefix + "\"");
  }
}

std::string TXMLDocument::NodeText(const std::string& expression) const {
  std::lock_guard lock(impl_->Mutex);
  std::unique_ptr<xmlXPathObject, TObjectFree> result(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), impl_->Context.get()));
  // An expression that fails to evaluate, or yields a number or text, selects no node either.
  if (!result || result->type != XPATH_NODESET || !result->nodesetval || result->nodesetval->nodeNr == 0) {
    // The same exception covers a bad expression, a non-node result and an empty node set.
    throw XMLInvalidXPath("Error: invalid path \"" + expression + "\"");
  }
  // Only the first selected node is read; for an element, its content is the text of all its
  // descendants joined together.
  xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[0]);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

std::string XMLTextAtPath(const std::string& fileName, const std::string& expression) {
  try {
    return TXMLDocument::CreateFromFile(fileName)->NodeText(expression);
  } catch (const std::exception&) {
    // A missing file, a parse error and a bad path all come back empty, and so does a node whose
    // text really is empty.
    return {};
  }
}

}  // namespace zyl
