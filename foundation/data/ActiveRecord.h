#pragma once

// Base of every persistent record of the domain. A record holds the calling thread's pooled connection for
// its whole life and creates its query, statement builder and error list on first use. Each record class
// states its table, key, load and save; the base fixes the order of the operations every record follows.
//
// A record class declares its columns once, in a static table walked by LoadFromDataSet, SaveToDataSet,
// Assign and ApplyFieldValues:
//
//   class TBanco : public zyl::TActiveRecord {
//   public:
//     using TActiveRecord::TActiveRecord;
//     int32_t Id = 0;
//     std::string Nome;
//     std::string TableName() const override { return "TFinBanco"; }
//     const zyl::TRecordFields& FieldTable() const override {
//       static const zyl::TRecordFields fields{zyl::Column("Id", &TBanco::Id), zyl::Column("Nome", &TBanco::Nome)};
//       return fields;
//     }
//   };
//   std::unique_ptr<TBanco> banco = zyl::NewRecord<TBanco>();   // constructs, then Initialize
//
// Records are created only through NewRecord (their constructors take a TCreateKey), so Initialize always
// runs on the complete object.

#include "foundation/data/Query.h"
#include "foundation/data/QueryBuilder.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/ErrorList.h"
#include "foundation/util/Variant.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace zyl {

class TSQLConnection;
class TActiveRecord;

// A record failed its validation; the message is its error list's joined text.
ZYL_DECLARE_EXCEPTION(EValidationError, ZylException);
// A record class that lacks an operation the caller needs, or a malformed key.
ZYL_DECLARE_EXCEPTION(EActiveRecordError, ZylException);

// The class name without namespaces ("TBanco").
std::string ClassNameOf(const std::type_info& type);

// ---- creation -------------------------------------------------------------------------------------------

// Only the factory below can make one, so records and collections cannot be constructed without Initialize.
class TCreateKey {
  TCreateKey() = default;
  friend struct TObjectFactory;
};

struct TObjectFactory {
  template <class T, class... Args>
  static std::unique_ptr<T> Make(Args&&... args) {
    auto object = std::make_unique<T>(TCreateKey{}, std::forward<Args>(args)...);
    object->Initialize();
    return object;
  }
};

// A new record of class T on the calling thread's connection, initialised.
template <class T, class... Args>
std::unique_ptr<T> NewRecord(Args&&... args) {
  static_assert(std::is_base_of_v<TActiveRecord, T>, "not a record class");
  return TObjectFactory::Make<T>(std::forward<Args>(args)...);
}

// A record class as a value: collections and enumerators create their items from it.
struct TActiveRecordClass {
  std::string Name;
  std::unique_ptr<TActiveRecord> (*Create)();
};

template <class T>
const TActiveRecordClass& RecordClassOf() {
  static const TActiveRecordClass cls{ClassNameOf(typeid(T)),
                                      [] { return std::unique_ptr<TActiveRecord>(NewRecord<T>()); }};
  return cls;
}

// ---- primary keys ---------------------------------------------------------------------------------------

// One value of a key: an integer, a character or a text.
using TKeyValue = std::variant<int64_t, char, std::string>;

// One entry of MakePrimaryKey: a column name, or a value.
class TKeyArg {
public:
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) TKeyArg(T value) : value_(static_cast<int64_t>(value)) {}
  TKeyArg(char value) : value_(value) {}
  TKeyArg(const char* text) : value_(std::string(text ? text : "")) {}
  TKeyArg(std::string text) : value_(std::move(text)) {}
  TKeyArg(std::string_view text) : value_(std::string(text)) {}
  const TKeyValue& Value() const { return value_; }

private:
  TKeyValue value_;
};

struct TKeyPair {
  std::string Name;
  TKeyValue Value;
};

struct TPrimaryKey {
  std::vector<TKeyPair> Pairs;
  bool Empty() const { return Pairs.empty(); }
};

// Alternating names and values: MakePrimaryKey({"Empresa", 1, "Id", 42}). An odd number of entries, or a name
// that is not a text, raises EActiveRecordError "Invalid PrimaryKey definition".
TPrimaryKey MakePrimaryKey(std::initializer_list<TKeyArg> entries);

// ---- column tables --------------------------------------------------------------------------------------

// How a column's value is exchanged with datasets: integers, floats, booleans and texts as such, a character
// as a one-letter text, an enumeration as its ordinal.
enum class TFieldKind : uint8_t { Integer, Int64, Float, Currency, DateTime, Boolean, Char, String, Enumeration };

struct TRecordField {
  std::string Name;
  TFieldKind Kind;
  std::function<Variant(const TActiveRecord&)> Get;
  // Null and Empty set the kind's zero value (0, empty text, false, date 0).
  std::function<void(TActiveRecord&, const Variant&)> Set;
};

class TRecordFields {
public:
  TRecordFields(std::initializer_list<TRecordField> fields) : fields_(fields) {}
  // A derived class's table: the base class's columns, then its own.
  TRecordFields(const TRecordFields& base, std::initializer_list<TRecordField> fields);

  // Case-insensitive; null when the table has no such column.
  const TRecordField* Find(std::string_view name) const;
  size_t Size() const { return fields_.size(); }
  auto begin() const { return fields_.begin(); }
  auto end() const { return fields_.end(); }

private:
  std::vector<TRecordField> fields_;
};

namespace detail {

template <class V>
constexpr TFieldKind FieldKindOf() {
  if constexpr (std::is_same_v<V, bool>)
    return TFieldKind::Boolean;
  else if constexpr (std::is_same_v<V, char>)
    return TFieldKind::Char;
  else if constexpr (std::is_enum_v<V>)
    return TFieldKind::Enumeration;
  else if constexpr (std::is_integral_v<V>)
    return sizeof(V) > 4 ? TFieldKind::Int64 : TFieldKind::Integer;
  else if constexpr (std::is_floating_point_v<V>)
    return TFieldKind::Float;
  else if constexpr (std::is_same_v<V, Currency>)
    return TFieldKind::Currency;
  else if constexpr (std::is_same_v<V, TDateTime>)
    return TFieldKind::DateTime;
  else {
    static_assert(std::is_same_v<V, std::string>, "a record column is a number, boolean, character, date or text");
    return TFieldKind::String;
  }
}

// Texts read as booleans by their first letter: S(im), T(rue), Y(es); numbers by zero or not.
bool FlagFromVariant(const Variant& value);
char CharFromVariant(const Variant& value);

template <class V>
V FromVariant(const Variant& value) {
  if (value.IsEmptyOrNull()) return V{};
  if constexpr (std::is_same_v<V, bool>)
    return FlagFromVariant(value);
  else if constexpr (std::is_same_v<V, char>)
    return CharFromVariant(value);
  else if constexpr (std::is_enum_v<V>)
    return static_cast<V>(value.AsInteger());
  else if constexpr (std::is_integral_v<V>)
    return static_cast<V>(sizeof(V) > 4 ? value.AsInt64() : value.AsInteger());
  else if constexpr (std::is_floating_point_v<V>)
    return static_cast<V>(value.AsFloat());
  else if constexpr (std::is_same_v<V, Currency>)
    return value.AsCurrency();
  else if constexpr (std::is_same_v<V, TDateTime>)
    return value.AsDateTime();
  else
    return value.AsString();
}

template <class V>
Variant ToVariant(const V& value) {
  if constexpr (std::is_same_v<V, char>)
    return value ? Variant(std::string(1, value)) : Variant(std::string());
  else if constexpr (std::is_enum_v<V>)
    return Variant(static_cast<int>(value));
  else if constexpr (std::is_same_v<V, bool>)
    return Variant(value);
  else if constexpr (std::is_integral_v<V>)
    return sizeof(V) > 4 ? Variant(static_cast<long long>(value)) : Variant(static_cast<int>(value));
  else if constexpr (std::is_floating_point_v<V>)
    return Variant(static_cast<double>(value));
  else
    return Variant(value);
}

}  // namespace detail

// A column kept in a data member: Column("Nome", &TBanco::Nome).
template <class R, class M>
TRecordField Column(std::string name, M R::*member) {
  return TRecordField{
      std::move(name), detail::FieldKindOf<M>(),
      [member](const TActiveRecord& r) { return detail::ToVariant(static_cast<const R&>(r).*member); },
      [member](TActiveRecord& r, const Variant& v) { static_cast<R&>(r).*member = detail::FromVariant<M>(v); }};
}

// A column behind a getter and a setter.
template <class R, class G, class S>
TRecordField Column(std::string name, G (R::*getter)() const, void (R::*setter)(S)) {
  using V = std::remove_cvref_t<G>;
  return TRecordField{
      std::move(name), detail::FieldKindOf<V>(),
      [getter](const TActiveRecord& r) { return detail::ToVariant<V>((static_cast<const R&>(r).*getter)()); },
      [setter](TActiveRecord& r, const Variant& v) { (static_cast<R&>(r).*setter)(detail::FromVariant<V>(v)); }};
}

// ---- the record -----------------------------------------------------------------------------------------

class TActiveRecord {
public:
  static constexpr uint8_t StateNew = 0;        // after creation: Save inserts
  static constexpr uint8_t StatePersisted = 1;  // after Load or an insert: Save updates
  static constexpr uint8_t StateDeleted = 3;    // marked for deletion by a collection's owner

  // Acquires the calling thread's pooled connection (ENoConnection when there is none).
  explicit TActiveRecord(TCreateKey);
  // Frees the error list, the query and the builder, then releases the connection.
  virtual ~TActiveRecord();
  TActiveRecord(const TActiveRecord&) = delete;
  TActiveRecord& operator=(const TActiveRecord&) = delete;

  uint8_t State = StateNew;
  bool Modified = false;
  bool Loaded = false;
  std::function<void(TActiveRecord&)> OnChange;

  // Run by NewRecord on the complete object: records create their sub-objects and defaults here.
  virtual void Initialize() {}
  // Runs Validate and returns its result; records then write their row (see the protocol below).
  virtual bool Save();
  // Marks the record persisted and frees the query; records select their row first.
  virtual void Load(int64_t id);
  // Raises EActiveRecordError "Method <class>::GetPrimaryKey not implemented!".
  virtual TPrimaryKey GetPrimaryKey() const;
  // Runs GetQueryProximoId on the record's query: 0 without a row, else the field ID + 1.
  virtual int64_t NextIdFromQuery();
  // MAX + 1 of the key column (of the company when company > 0); 1 on an empty table.
  virtual int64_t NextId(const std::string& table, const std::string& keyColumn, int32_t company = 0);
  virtual std::string MaxIdSQL(const std::string& table, const std::string& keyColumn, int32_t company) const;
  // Raises EActiveRecordError "GetQueryProximoId não implementado na classe <class> !".
  virtual std::string GetQueryProximoId() const;
  // Copies every column of the current row that the record's table declares, then sets Loaded.
  virtual void LoadFromDataSet(IDataSet& dataSet);
  // Writes the declared columns into the dataset fields of the same names, and the record's identity into
  // a field "InstanceRef" when the dataset has one.
  virtual void SaveToDataSet(IDataSet& dataSet) const;
  // Raises EActiveRecordError "TActiveRecord.Save is not implemented!".
  virtual void InternalSave();
  // Deletes the row of the record's key (nothing when the key's last value is empty). A referenced row
  // raises EForeignKeyViolation.
  virtual void Delete();
  // Clears Modified; records that keep a changeable key reload themselves first.
  virtual TActiveRecord& Refresh();
  // Records clear their error list, add one message per problem and answer whether the list is empty.
  virtual bool Validate() { return true; }
  virtual bool Equals(const TActiveRecord& other) const { return this == &other; }
  // "<TBanco instance at $0012F3A0>"
  virtual std::string ToString() const;
  // DELETE FROM the record's table WHERE the condition, with the values bound to its "?" marks, on the
  // record's connection; returns the rows deleted. The condition is program text, never outside input; an
  // empty condition is refused.
  virtual int64_t DeleteWhere(const std::string& condition, const std::vector<Variant>& values = {});
  // The class name; records return their table.
  virtual std::string TableName() const { return ClassName(); }
  // Copies the source into this record: the source's AssignTo.
  virtual void Assign(const TActiveRecord& source);
  // Copies the declared columns into a record of the same class; any other target raises EConvertError
  // "Cannot assign a <this class> to a <target class>".
  virtual void AssignTo(TActiveRecord& target) const;
  // The class's column table; the base declares none.
  virtual const TRecordFields& FieldTable() const;
  virtual std::string ClassName() const { return ClassNameOf(typeid(*this)); }

  // The lazily created objects, on the record's connection. A record belongs to the thread that created
  // it: using its connection from another thread raises EDatabaseError.
  IQuery& GetQuery();
  TQueryBuilder& GetQueryBuilder();
  TErrorList& GetErrors();
  // A later GetQuery creates a new query.
  void FreeQuery() { query_.reset(); }
  TSQLConnection& Connection() const { return *connection_; }
  // The thread that created the record (its connection's thread).
  int32_t OwnerThread() const { return ownerThread_; }

  void MarkModified(bool value = true) { Modified = value; }
  void ClearModified() { Modified = false; }
  void MarkLoaded(bool value = true) { Loaded = value; }
  // Refresh when Modified is set.
  void RefreshIfModified();
  // Calls OnChange with the record when one is set.
  void DoChange();

  // SetValue on the builder for every declared column except the named ones.
  void ApplyFieldValues(IQueryBuilder& builder, std::initializer_list<std::string_view> except = {}) const;

  // name=value for each pair joined by " AND ": integers in digits, characters and texts quoted.
  static std::string PrimaryKeyToWhere(const TPrimaryKey& key);
  static bool IsCompositeKey(const TPrimaryKey& key) { return key.Pairs.size() > 1; }
  // Calls the builder operation (Where, SetValue) once per pair with the value as text.
  using TBuilderOperation = IQueryBuilder& (IQueryBuilder::*)(const std::string&, const Variant&);
  static void ApplyPrimaryKey(const TPrimaryKey& key, TBuilderOperation operation, IQueryBuilder& builder);

protected:
  // Raises EValidationError with the error list's text when Save (that is, Validate) fails.
  void CheckValid();
  // Raises EDatabaseError when called on a thread other than the creating one.
  void CheckThread() const;

private:
  TPooledConnection connection_;
  int32_t ownerThread_;
  std::shared_ptr<TZylQuery> query_;
  std::unique_ptr<TQueryBuilder> builder_;
  std::unique_ptr<TErrorList> errors_;
};

// A record of class T loaded by id, or null when Load raises ERecordNotFound.
template <class T>
std::unique_ptr<T> FindRecord(int64_t id) {
  std::unique_ptr<T> record = NewRecord<T>();
  try {
    record->Load(id);
  } catch (const ERecordNotFound&) {
    return nullptr;
  }
  return record;
}

}  // namespace zyl
