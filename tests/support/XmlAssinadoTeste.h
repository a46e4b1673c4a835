#pragma once

// The signed files the tests write, checked as an outside reader checks them: an element taken out of the
// file as text, and its signature verified by xmlsec1 against the test CA.

#include <string>

namespace mardo::test {

// From "<name" (the element itself, not one whose name starts alike) to its closing tag; empty when absent.
std::string ElementoComoTexto(const std::string& xml, const std::string& nome);

// Whether the xmlsec1 program verifies the text's signature, the element referenced by the attribute Id
// of `elementoId` (infNFe, infEvento), with certificates of the CA in `caPem`. `nome` names the temporary file.
bool AssinaturaConfereXmlSec1(const std::string& xml, const std::string& elementoId, const std::string& caPem,
                              const std::string& nome);

}  // namespace mardo::test
