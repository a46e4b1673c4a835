#include "foundation/data/ActiveRecord.h"

#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/ValueErrors.h"
#include "platform/fb/Client.h"

#include <cxxabi.h>

#include <cstdlib>

namespace zyl {

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                        &std::free);
  const std::string full = status == 0 && demangled ? demangled.get() : type.name();
  // The last "::" outside template arguments starts the class's own name.
  size_t start = 0;
  int depth = 0;
  for (size_t i = 0; i + 1 < full.size(); ++i) {
    if (full[i] == '<') ++depth;
    if (full[i] == '>') --depth;
    if (depth == 0 && full[i] == ':' && full[i + 1] == ':') start = i + 2;
  }
  return full.substr(start);
}

TPrimaryKey MakePrimaryKey(std::initializer_list<TKeyArg> entries) {
  if (entries.size() % 2 != 0) throw EActiveRecordError("Invalid PrimaryKey definition");
  TPrimaryKey key;
  for (auto it = entries.begin(); it != entries.end(); it += 2) {
    const auto* name = std::get_if<std::string>(&it->Value());
    if (!name || name->empty()) throw EActiveRecordError("Invalid PrimaryKey definition");
    key.Pairs.push_back(TKeyPair{*name, (it + 1)->Value()});
  }
  return key;
}

// ---- column tables --------------------------------------------------------------------------------------

TRecordFields::TRecordFields(const TRecordFields& base, std::initializer_list<TRecordField> fields)
    : fields_(base.fields_) {
  fields_.insert(fields_.end(), fields.begin(), fields.end());
}

const TRecordField* TRecordFields::Find(std::string_view name) const {
  for (const TRecordField& f : fields_)
    if (SameText(f.Name, name)) return &f;
  return nullptr;
}

namespace detail {

bool FlagFromVariant(const Variant& value) {
  if (value.Type() == TVarType::String) {
    // The builder writes booleans into text columns as "S"/"N"; read them back the same way.
    const std::string text = value.AsString();
    return !text.empty() && std::string_view("SsTtYy").find(text[0]) != std::string_view::npos;
  }
  return value.AsBoolean();
}

char CharFromVariant(const Variant& value) {
  const std::string text = value.AsString();
  return text.empty() ? '\0' : text[0];
}

}  // namespace detail

namespace {

const TRecordFields& NoFields() {
  static const TRecordFields none{};
  return none;
}

fb::Value KeyToFb(const TKeyValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  if (const auto* c = std::get_if<char>(&value)) return std::string(1, *c);
  return std::get<std::string>(value);
}

std::string KeyToText(const TKeyValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return IntToStr(*i);
  if (const auto* c = std::get_if<char>(&value)) return std::string(1, *c);
  return std::get<std::string>(value);
}

// An id that names no row: 0 or less, an empty text, a NUL character.
bool IsEmptyKeyValue(const TKeyValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i <= 0;
  if (const auto* c = std::get_if<char>(&value)) return *c == '\0';
  return std::get<std::string>(value).empty();
}

}  // namespace

// ---- TActiveRecord --------------------------------------------------------------------------------------

TActiveRecord::TActiveRecord(TCreateKey) : ownerThread_(CurrentThreadId()) {}

TActiveRecord::~TActiveRecord() {
  errors_.reset();
  query_.reset();
  builder_.reset();
  // connection_ goes last, with the members above already freed
}

void TActiveRecord::CheckThread() const {
  const int32_t self = CurrentThreadId();
  if (self != ownerThread_)
    throw EDatabaseError(Format("%s: a conexão do registro pertence à thread %d e não pode ser usada na thread %d",
                                ClassName(), ownerThread_, self));
}

IQuery& TActiveRecord::GetQuery() {
  CheckThread();
  if (!query_) query_ = std::make_shared<TZylQuery>(connection_.Get());
  return *query_;
}

TQueryBuilder& TActiveRecord::GetQueryBuilder() {
  CheckThread();
  if (!builder_) builder_ = std::make_unique<TQueryBuilder>(connection_.Get());
  return *builder_;
}

TErrorList& TActiveRecord::GetErrors() {
  if (!errors_) errors_ = std::make_unique<TErrorList>();
  return *errors_;
}

bool TActiveRecord::Save() {
  return Validate();
}

void TActiveRecord::CheckValid() {
  if (!TActiveRecord::Save()) throw EValidationError(GetErrors().GetText());
}

void TActiveRecord::Load(int64_t) {
  State = StatePersisted;
  FreeQuery();
}

TPrimaryKey TActiveRecord::GetPrimaryKey() const {
  throw EActiveRecordError(Format("Method %s::GetPrimaryKey not implemented!", ClassName()));
}

std::string TActiveRecord::GetQueryProximoId() const {
  throw EActiveRecordError(Format("GetQueryProximoId não implementado na classe %s !", ClassName()));
}

void TActiveRecord::InternalSave() {
  throw EActiveRecordError("TActiveRecord.Save is not implemented!");
}

int64_t TActiveRecord::NextIdFromQuery() {
  IQuery& query = GetQuery();
  query.Open(GetQueryProximoId());
  if (query.Eof()) return 0;
  return query.FieldByName("ID").AsLargeInt() + 1;
}

std::string TActiveRecord::MaxIdSQL(const std::string& table, const std::string& keyColumn, int32_t company) const {
  std::string sql = Format("SELECT MAX(%s) Id FROM %s ", keyColumn, table);
  if (company > 0) sql += Format("WHERE Empresa = %d", company);
  return sql;
}

int64_t TActiveRecord::NextId(const std::string& table, const std::string& keyColumn, int32_t company) {
  CheckThread();
  CheckIdentifier(table);
  CheckIdentifier(keyColumn);
  // A query of its own: the record's query may hold rows the caller still reads.
  TZylQuery query(connection_.Get());
  query.Open(MaxIdSQL(table, keyColumn, company));
  if (query.Eof()) return 1;
  return StrToInt64Def(query.FieldByName("Id").AsString(), 0) + 1;
}

const TRecordFields& TActiveRecord::FieldTable() const {
  return NoFields();
}

void TActiveRecord::LoadFromDataSet(IDataSet& dataSet) {
  for (const TRecordField& field : FieldTable())
    if (dataSet.FieldExists(field.Name)) field.Set(*this, dataSet.GetFieldValue(field.Name));
  Loaded = true;
}

void TActiveRecord::SaveToDataSet(IDataSet& dataSet) const {
  for (const TRecordField& field : FieldTable())
    if (dataSet.FieldExists(field.Name)) dataSet.SetFieldValue(field.Name, field.Get(*this));
  if (dataSet.FieldExists("InstanceRef"))
    dataSet.SetFieldValue("InstanceRef", Variant(static_cast<long long>(reinterpret_cast<intptr_t>(this))));
}

void TActiveRecord::ApplyFieldValues(IQueryBuilder& builder, std::initializer_list<std::string_view> except) const {
  for (const TRecordField& field : FieldTable()) {
    bool skip = false;
    for (std::string_view name : except) skip = skip || SameText(name, field.Name);
    if (!skip) builder.SetValue(field.Name, field.Get(*this));
  }
}

void TActiveRecord::Delete() {
  const TPrimaryKey key = GetPrimaryKey();
  if (key.Empty() || IsEmptyKeyValue(key.Pairs.back().Value)) return;
  CheckThread();
  const std::string table = TableName();
  CheckIdentifier(table);
  // The key's values are bound, never written into the text.
  std::string sql = "DELETE FROM " + table + " WHERE ";
  std::vector<fb::Value> values;
  for (size_t i = 0; i < key.Pairs.size(); ++i) {
    CheckIdentifier(key.Pairs[i].Name);
    if (i > 0) sql += " AND ";
    sql += key.Pairs[i].Name + " = ?";
    values.push_back(KeyToFb(key.Pairs[i].Value));
  }
  try {
    connection_->ExecuteDirect(sql, values);
  } catch (const fb::Error& e) {
    RaiseDatabaseError(e, sql, true);
  }
}

int64_t TActiveRecord::DeleteWhere(const std::string& condition, const std::vector<Variant>& values) {
  CheckThread();
  const std::string table = TableName();
  CheckIdentifier(table);
  const std::string where = Trim(condition);
  if (where.empty())
    throw EDatabaseError("Exclusão sem condição recusada na tabela " + table +
                         ": para excluir todos os registros use DeleteAllFromTable.");
  const std::string sql = "DELETE FROM " + table + " WHERE " + where;
  std::vector<fb::Value> bound;
  bound.reserve(values.size());
  for (const Variant& v : values) bound.push_back(VariantToFb(v));
  try {
    return static_cast<int64_t>(connection_->ExecuteDirect(sql, bound));
  } catch (const fb::Error& e) {
    RaiseDatabaseError(e, sql, true);
  }
}

TActiveRecord& TActiveRecord::Refresh() {
  Modified = false;
  return *this;
}

void TActiveRecord::RefreshIfModified() {
  if (!Modified) return;
  Refresh();
  Modified = false;
}

void TActiveRecord::DoChange() {
  if (OnChange) OnChange(*this);
}

std::string TActiveRecord::ToString() const {
  return Format("<%s instance at $%s>", ClassName(), IntToHex(reinterpret_cast<uintptr_t>(this), 8));
}

void TActiveRecord::Assign(const TActiveRecord& source) {
  if (&source == this) return;
  source.AssignTo(*this);
}

void TActiveRecord::AssignTo(TActiveRecord& target) const {
  // Same dynamic class: the column table's accessors fit both objects.
  if (typeid(target) != typeid(*this))
    throw EConvertError(Format("Cannot assign a %s to a %s", ClassName(), target.ClassName()));
  for (const TRecordField& field : FieldTable()) field.Set(target, field.Get(*this));
}

std::string TActiveRecord::PrimaryKeyToWhere(const TPrimaryKey& key) {
  std::string where;
  for (const TKeyPair& pair : key.Pairs) {
    if (!where.empty()) where += " AND ";
    where += pair.Name + "=";
    if (const auto* i = std::get_if<int64_t>(&pair.Value))
      where += IntToStr(*i);
    else
      where += QuoteSqlText(KeyToText(pair.Value));
  }
  return where;
}

void TActiveRecord::ApplyPrimaryKey(const TPrimaryKey& key, TBuilderOperation operation, IQueryBuilder& builder) {
  for (const TKeyPair& pair : key.Pairs) (builder.*operation)(pair.Name, Variant(KeyToText(pair.Value)));
}

}  // namespace zyl
