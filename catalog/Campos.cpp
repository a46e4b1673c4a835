#include "catalog/Campos.h"

#include "foundation/util/Strings.h"

namespace vexa {

namespace {

// The column's value, or Null when the row lacks it.
zyl::Variant Valor(zyl::IDataSet& dataSet, const std::string& nome) {
  return zyl::FieldValueDef(dataSet, nome, zyl::Variant::Null());
}

}  // namespace

std::string TextoCampo(zyl::IDataSet& dataSet, const std::string& nome, const std::string& padrao) {
  const zyl::Variant valor = Valor(dataSet, nome);
  return valor.IsEmptyOrNull() ? padrao : valor.AsString();
}

int32_t InteiroCampo(zyl::IDataSet& dataSet, const std::string& nome, int32_t padrao) {
  const zyl::Variant valor = Valor(dataSet, nome);
  return valor.IsEmptyOrNull() ? padrao : valor.AsInteger();
}

double RealCampo(zyl::IDataSet& dataSet, const std::string& nome, double padrao) {
  const zyl::Variant valor = Valor(dataSet, nome);
  return valor.IsEmptyOrNull() ? padrao : valor.AsFloat();
}

zyl::Currency MoedaCampo(zyl::IDataSet& dataSet, const std::string& nome) {
  const zyl::Variant valor = Valor(dataSet, nome);
  return valor.IsEmptyOrNull() ? zyl::Currency() : valor.AsCurrency();
}

zyl::TDateTime DataCampo(zyl::IDataSet& dataSet, const std::string& nome) {
  const zyl::Variant valor = Valor(dataSet, nome);
  return valor.IsEmptyOrNull() ? zyl::TDateTime() : valor.AsDateTime();
}

bool FlagCampo(zyl::IDataSet& dataSet, const std::string& nome, bool padrao) {
  const zyl::Variant valor = Valor(dataSet, nome);
  return valor.IsEmptyOrNull() ? padrao : zyl::SNToBool(valor.AsString());
}

}  // namespace vexa
