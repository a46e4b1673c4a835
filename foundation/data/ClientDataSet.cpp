#include "foundation/data/ClientDataSet.h"

#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

namespace zyl {

namespace {

Variant AsKind(const TFieldDef& def, const Variant& value) {
  if (value.IsEmptyOrNull()) return Variant::Null();
  switch (def.Kind) {
    case TFieldKind::Integer:
    case TFieldKind::Enumeration:
      return Variant(value.AsInteger());
    case TFieldKind::Int64:
      return Variant(static_cast<long long>(value.AsInt64()));
    case TFieldKind::Float:
      return Variant(value.AsFloat());
    case TFieldKind::Currency:
      return Variant(value.AsCurrency());
    case TFieldKind::DateTime:
      return Variant(value.AsDateTime());
    case TFieldKind::Boolean:
      return Variant(detail::FlagFromVariant(value));  // "S"/"N" as the records write flags
    case TFieldKind::Char:
    case TFieldKind::String: {
      const std::string text = value.AsString();
      if (def.Size > 0) return Variant(std::string(Utf8Left(text, static_cast<size_t>(def.Size))));
      return Variant(text);
    }
  }
  return value;
}

}  // namespace

void TClientDataSet::CreateDataSet(std::vector<TFieldDef> fields) {
  rows_.clear();
  defs_ = std::move(fields);
  row_ = 0;
}

void TClientDataSet::EmptyDataSet() {
  rows_.clear();
  row_ = 0;
}

void TClientDataSet::Append() {
  rows_.emplace_back(defs_.size(), Variant::Null());
  row_ = rows_.size() - 1;
}

void TClientDataSet::Next() {
  if (row_ < rows_.size()) ++row_;
}

TField& TClientDataSet::FieldByName(const std::string& name) {
  throw EDatabaseError(Format("TClientDataSet: o campo %s é lido com GetFieldValue", name));
}

int TClientDataSet::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (AsciiSameText(defs_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

size_t TClientDataSet::FieldIndex(const std::string& name) const {
  const int index = IndexOf(name);
  if (index < 0) throw EDatabaseError(Format("TClientDataSet: campo '%s' não encontrado", name));
  return static_cast<size_t>(index);
}

std::vector<Variant>& TClientDataSet::CurrentRow() {
  if (row_ >= rows_.size()) throw EDatabaseError("TClientDataSet: não há registro corrente");
  return rows_[row_];
}

Variant TClientDataSet::GetFieldValue(const std::string& name) {
  const size_t index = FieldIndex(name);
  return CurrentRow()[index];
}

void TClientDataSet::SetFieldValue(const std::string& name, const Variant& value) {
  const size_t index = FieldIndex(name);
  CurrentRow()[index] = AsKind(defs_[index], value);
}

}  // namespace zyl
