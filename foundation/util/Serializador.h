#pragma once

// Fills an object's properties from an XML file (saved report parameters).
//
// File layout: a root element whose child elements are the properties. An element without child
// elements is a simple property with its text; an element with child elements is an object
// property, filled from them when the object offers it.

#include "foundation/util/Exception.h"

#include <string>

namespace zyl {

ZYL_DECLARE_EXCEPTION(ESerializador, ZylException);

// What an object offers to be filled from a file.
class IDeserializavel {
public:
  virtual ~IDeserializavel() = default;
  virtual std::string ClassName() const = 0;
  // A simple property; the object decides what an unknown name or a bad value does (a throw is
  // reported with the file's failure message).
  virtual void AtribuirPropriedade(const std::string& nome, const std::string& valor) = 0;
  // The object behind an object property, or nullptr to skip it.
  virtual IDeserializavel* Propriedade(const std::string& nome) {
    (void)nome;
    return nullptr;
  }
};

class TSerializador {
public:
  explicit TSerializador(int formato = 0) : formato_(formato) {}
  int Formato() const { return formato_; }

  // ESerializador "Arquivo não existe! File: <name>" for a missing file; any other failure as
  // ESerializador "Erro ao deserializar XML para a classe <class> ! Motivo: <message> (<exception class>)".
  void Deserializar(IDeserializavel& objeto, const std::string& fileName) const;

private:
  int formato_;
};

}  // namespace zyl
