#pragma once

// The NF-e 4.00 XML of a TNFe and back (libxml2). Writing follows the layout's order and rounds every
// amount to its type's decimals; reading fills every field that writing writes, so a document read
// and written again gives the same bytes. Reading never touches the network nor expands entities.

#include "platform/nfe/NFe.h"

#include <stdexcept>
#include <string>

namespace nfe {

inline constexpr const char* NFeNamespace = "http://www.portalfiscal.inf.br/nfe";

// A text that is no NF-e (not XML, another root, a value of the wrong form).
class XmlError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The document as XML: "NFe", or "nfeProc" with protNFe when the document has an authorisation.
std::string WriteXml(const TNFe& nfe);
// The document of an "NFe" or "nfeProc" text; raises XmlError when it is neither.
TNFe ReadXml(const std::string& xml);

// The amount with that many decimals, half away from zero ("10.00").
std::string FormatDecimal(double value, int decimals);
// "yyyy-mm-ddThh:mm:ss+hh:mm" of a day count, at that offset in minutes.
std::string FormatDateTime(double dateTime, int offsetMinutes);
// Reads FormatDateTime's text; the offset is returned in offsetMinutes.
double ParseDateTime(const std::string& text, int& offsetMinutes);

}  // namespace nfe
