#pragma once

// Reading XML with XPath over libxml2. Documents are parsed without network access and without
// expanding external entities, so a document from outside cannot make the reader fetch or read
// anything else.

#include "foundation/util/Exception.h"

#include <memory>
#include <string>

namespace zyl {

// The text could not be parsed; the message is libxml2's.
ZYL_DECLARE_EXCEPTION(XMLParseError, ZylException);
// The expression selects no node (or is no valid node-set expression).
ZYL_DECLARE_EXCEPTION(XMLInvalidXPath, ZylException);

class TXMLDocument {
public:
  static std::shared_ptr<TXMLDocument> CreateFromText(const std::string& text);
  // A file that cannot be read raises EInOutError.
  static std::shared_ptr<TXMLDocument> CreateFromFile(const std::string& fileName);

  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;
  ~TXMLDocument();

  // Makes the prefix usable in later expressions.
  void RegisterNamespace(const std::string& prefix, const std::string& uri);
  // The text content of the first node the expression selects; XMLInvalidXPath when none.
  std::string NodeText(const std::string& expression) const;

  struct TImpl;

private:
  explicit TXMLDocument(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
};

// NodeText of the expression in the file; the empty text on any failure.
std::string XMLTextAtPath(const std::string& fileName, const std::string& expression);

}  // namespace zyl
