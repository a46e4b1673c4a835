#pragma once

// Validation of NF-e XML against the official schemas (libxml2). Each schema file is parsed once per
// process and shared; validations may run on several threads at once.

#include <string>

namespace nfe {

// Whether the document (NFe, or nfeProc) is valid against the schemas of `schemaFolder` (the folder of
// nfe_v4.00.xsd and procNFe_v4.00.xsd). `errors` gets libxml2's messages, one a line, each naming the
// element. A schema that does not load raises std::runtime_error naming its file.
bool ValidateSchema(const std::string& xml, const std::string& schemaFolder, std::string& errors);
// Whether the document is valid against that schema file (a batch, a query); as above otherwise.
bool ValidateSchemaFile(const std::string& xml, const std::string& schemaFile, std::string& errors);

}  // namespace nfe
