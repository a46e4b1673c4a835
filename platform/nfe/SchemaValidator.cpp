/*
 * Validates NF-e XML against XSD files with libxml2. Each call parses the text into a document and
 * picks or receives a schema file. It then validates through a context whose error callback
 * collects libxml2's messages into the caller's string. Parsed schemas are cached in a
 * process-wide map guarded by a mutex, so a schema file is read only once unless it fails to load.
 */
#include "platform/nfe/SchemaValidator.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace nfe {

namespace {

struct SchemaFree {
  void operator()(xmlSchemaPtr schema) const { xmlSchemaFree(schema); }
};

// Parsed schemas by file, kept for the process's life (a parsed schema is read-only and shareable).
xmlSchemaPtr Schema(const std::string& file) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<xmlSchema, SchemaFree>> schemas;
  std::lock_guard lock(mutex);
  // operator[] inserts an empty entry on first use, and a failed parse erases it so that a later
  // call tries the file again. The lock is held during the parse, so other threads wait while a
  // schema loads for the first time.
  auto& schema = schemas[file];
  if (!schema) {
    std::unique_ptr<xmlSchemaParserCtxt, decltype(&xmlSchemaFreeParserCtxt)> parser(
        xmlSchemaNewParserCtxt(file.c_str()), xmlSchemaFreeParserCtxt);
    // Silences the schema parser's own error output; a failure is reported only through the
    // exception below.
    xmlSchemaSetParserStructuredErrors(
        parser.get(), [](void*, xmlErrorPtr) {}, nullptr);
    schema.reset(parser ? xmlSchemaParse(parser.get()) : nullptr);
    if (!schema) {
      schemas.erase(file);
      throw std::runtime_error("Schema do XML não encontrado ou inválido: " + file);
    }
  }
  // The pointer stays owned by the map and remains valid for the life of the process.
  return schema.get();
}

void AcumularErro(void* destino, xmlErrorPtr erro) {
  if (!erro || !erro->message) return;
  std::string& texto = *static_cast<std::string*>(destino);
  std::string mensagem = erro->message;
  while (!mensagem.empty() && (mensagem.back() == '\n' || mensagem.back() == ' ')) mensagem.pop_back();
  if (!texto.empty()) texto += '\n';
  texto += mensagem;
}

using TDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

TDoc ReadDoc(const std::string& xml) {
  // XML_PARSE_NONET keeps the parser off the network. The other two flags keep parse errors out of
  // the output, so a failure shows only as a null document.
  return TDoc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
              xmlFreeDoc);
}

bool ValidateDoc(xmlDocPtr doc, const std::string& schemaFile, std::string& errors) {
  xmlSchemaPtr schema = Schema(schemaFile);
  std::unique_ptr<xmlSchemaValidCtxt, decltype(&xmlSchemaFreeValidCtxt)> contexto(xmlSchemaNewValidCtxt(schema),
                                                                                  xmlSchemaFreeValidCtxt);
  xmlSchemaSetValidStructuredErrors(contexto.get(), AcumularErro, &errors);
  int resultado = xmlSchemaValidateDoc(contexto.get(), doc);
  // A failure with no message collected still leaves the caller a text.
  if (resultado != 0 && errors.empty()) errors = "XML não confere com o schema";
  return resultado == 0;
}

}  // namespace

bool ValidateSchema(const std::string& xml, const std::string& schemaFolder, std::string& errors) {
  errors.clear();
  TDoc doc = ReadDoc(xml);
  if (!doc) {
    errors = "XML mal formado";
    return false;
  }
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  // A text without a root element is checked against nfe_v4.00.xsd.
  const char* arquivo = root && xmlStrEqual(root->name, BAD_CAST "nfeProc") ? "procNFe_v4.00.xsd" : "nfe_v4.00.xsd";
  // A schema that fails to load throws from here, with errors left empty.
  return ValidateDoc(doc.get(), schemaFolder + "/" + arquivo, errors);
}

bool ValidateSchemaFile(const std::string& xml, const std::string& schemaFile, std::string& errors) {
  errors.clear();
  TDoc doc = ReadDoc(xml);
  if (!doc) {
    errors = "XML mal formado";
    return false;
  }
  return ValidateDoc(doc.get(), schemaFile, errors);
}

}  // namespace nfe
