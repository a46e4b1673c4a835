#pragma once

// Builds INSERT, INSERT ... RETURNING, UPDATE, DELETE and UPDATE OR INSERT ... MATCHING statements from
// column/value pairs, rendering each value by its column's declared type, length, scale and nullability,
// and runs them. The text a caller reads (GetSQL) has every value written in (texts with their quotes doubled,
// numbers only when they are numbers); the statement that runs carries a mark per value and the rendered
// values as bound parameters, so one shape of statement is prepared once per connection and reused.

#include "foundation/data/Query.h"
#include "foundation/data/TableList.h"
#include "foundation/util/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zyl {

class TSQLConnection;

enum class TQueryBuilderKind : uint8_t {
  Insert = 0,
  InsertReturning = 1,
  Update = 2,
  Delete = 3,
  UpdateOrInsert = 4,
  Condition = 5,  // only as the target of a rendered value: the condition list
  Raw = 6,
};

ZYL_DECLARE_EXCEPTION(EInvalidSqlValue, ZylException);

// A blob value already written as an SQL literal (x'...').
struct TFirebirdHexBLOB {
  std::string Text;
};

class IQueryBuilder {
public:
  virtual ~IQueryBuilder() = default;
  // A statement written by hand: kind Raw; ":name" marks take values from SetValue.
  virtual void SetSQL(const std::string& text) = 0;
  // The statement as it would run; with InlineBlobs the bound blob values appear as x'...'.
  virtual std::string GetSQL() = 0;
  virtual std::string TableName() const = 0;
  virtual bool HasValues() const = 0;
  virtual bool InlineBlobs() const = 0;
  virtual void SetInlineBlobs(bool value) = 0;
  // Starts a statement on the table; extra is the RETURNING list (kind 1), the WHERE text (kinds 2 and 3)
  // or the MATCHING columns (kind 4).
  virtual IQueryBuilder& Init(TQueryBuilderKind kind, const std::string& table, const std::string& extra = {}) = 0;
  virtual IQueryBuilder& SetKind(TQueryBuilderKind kind) = 0;
  virtual IQueryBuilder& SetValue(const std::string& column, const Variant& value) = 0;
  // A blob column filled from bytes, always as a bound parameter.
  virtual IQueryBuilder& SetStream(const std::string& column, const std::string& bytes) = 0;
  virtual IQueryBuilder& SetHexBlob(const std::string& column, const TFirebirdHexBLOB& blob) = 0;
  // Appends SQL text written by the program to the value list.
  virtual IQueryBuilder& AddRawValue(const std::string& text) = 0;
  // column = value (IS NULL when the value renders NULL), joined with AND; replaces the extra text.
  virtual IQueryBuilder& Where(const std::string& column, const Variant& value) = 0;
  // A condition written by the program, joined with AND.
  virtual IQueryBuilder& AddCondition(const std::string& text) = 0;
  virtual void Execute() = 0;
};

using IQueryBuilderPtr = std::shared_ptr<IQueryBuilder>;

// Observes every builder of the process; the installed one does nothing.
class IQueryBuilderHook {
public:
  virtual ~IQueryBuilderHook() = default;
  virtual void OnValue(IQueryBuilder& builder, const std::string& column, const Variant& value) = 0;
  virtual void OnBeforeExecute(IQueryBuilder& builder) = 0;
  virtual void OnAfterExecute(IQueryBuilder& builder) = 0;
};

class TDummyQueryBuilderHook : public IQueryBuilderHook {
public:
  void OnValue(IQueryBuilder&, const std::string&, const Variant&) override {}
  void OnBeforeExecute(IQueryBuilder&) override {}
  void OnAfterExecute(IQueryBuilder&) override {}
};

IQueryBuilderHook& QueryBuilderHook();

class TAbstractQueryBuilder : public IQueryBuilder {
public:
  TAbstractQueryBuilder() = default;
  TAbstractQueryBuilder(const TAbstractQueryBuilder&) = delete;
  TAbstractQueryBuilder& operator=(const TAbstractQueryBuilder&) = delete;

  void SetSQL(const std::string& text) override;
  std::string GetSQL() override;
  std::string TableName() const override { return table_; }
  bool HasValues() const override { return hasValues_; }
  bool InlineBlobs() const override { return inlineBlobs_; }
  void SetInlineBlobs(bool value) override { inlineBlobs_ = value; }
  IQueryBuilder& Init(TQueryBuilderKind kind, const std::string& table, const std::string& extra = {}) override;
  IQueryBuilder& InitInsert(const std::string& table, const std::string& extra = {}) {
    return Init(TQueryBuilderKind::Insert, table, extra);
  }
  IQueryBuilder& SetKind(TQueryBuilderKind kind) override;
  IQueryBuilder& SetValue(const std::string& column, const Variant& value) override;
  IQueryBuilder& SetStream(const std::string& column, const std::string& bytes) override;
  IQueryBuilder& AddRawValue(const std::string& text) override;
  IQueryBuilder& Where(const std::string& column, const Variant& value) override;
  IQueryBuilder& AddCondition(const std::string& text) override;
  void Execute() override;

  // Init as a delete, then Execute. An empty condition raises; use DeleteAll for every row.
  void Delete(const std::string& table, const std::string& extra);
  template <typename... Args>
  void DeleteFmt(const std::string& table, std::string_view format, const Args&... args) {
    Delete(table, "WHERE " + Format(format, args...));
  }
  // DELETE FROM table, every row.
  void DeleteAll(const std::string& table);

  TQueryBuilderKind Kind() const { return kind_; }
  // The text of the last statement run, with its marks when the values were bound (or the raw text).
  const std::string& StatementText() const { return sql_; }

  // Called with the builder at the start of Execute.
  std::function<void(TAbstractQueryBuilder&)> OnBeforeBuild;

  // On (the default), each value is rendered as always but travels as a bound parameter: the statement text
  // depends only on its columns, so the connection prepares it once and reuses it. Off runs GetSQL's text.
  void SetBindValues(bool value) { bindValues_ = value; }
  bool BindValues() const { return bindValues_; }

protected:
  // A value ready for the text: NULL, a quoted literal, bare text the builder itself made (numbers,
  // placeholders of bound parameters), or bytes written as a hexadecimal literal.
  struct TRendered {
    enum class Form { Null, Quoted, Bare, Hex } form;
    std::string text;
  };

  // One bound parameter of the statement: name and bytes (the rendered text of a bound value), or NULL.
  struct TBlobParam {
    std::string name;
    std::string bytes;
    bool null = false;
  };

  virtual void ExecuteSQL(const std::string& text) = 0;
  // The column's declaration, for rendering.
  virtual const TFieldDefinition& FieldOf(const std::string& column) = 0;

  // The statement with every value written in, or with a mark per bound value.
  std::string Build(bool bound) const;
  TRendered Render(const TFieldDefinition& field, const Variant& value);
  // Places the value in both texts; with bind, the text that runs gets a mark and the value a parameter
  // (a NULL condition stays IS NULL in both).
  void Place(TQueryBuilderKind target, const std::string& column, const TRendered& value, bool bind);
  void ReplaceRawParam(const std::string& name, const Variant& value);

  // Long blobs and streams: their marks are in both texts. Cleared once bound.
  const std::vector<TBlobParam>& BlobParams() const { return params_; }
  void ClearBlobParams() { params_.clear(); }
  // The values of the marks of the text that runs; kept until the next Init, so SetKind can run it again.
  const std::vector<TBlobParam>& BoundParams() const { return bound_; }

private:
  // One list as written in and as marked.
  struct TText {
    std::string written;
    std::string marked;
    bool empty() const { return written.empty(); }
    void clear() { written.clear(), marked.clear(); }
    void assign(const std::string& text) { written = marked = text; }
    void append(const std::string& text) { written += text, marked += text; }
  };

  bool inlineBlobs_ = false;
  bool bindValues_ = true;
  bool hasValues_ = false;
  bool deleteAll_ = false;
  std::string table_;
  std::string head_;
  std::string columns_;
  TText values_;
  TText conditions_;
  TText tail_;
  std::string sql_;
  TQueryBuilderKind kind_ = TQueryBuilderKind::Insert;
  std::vector<TBlobParam> params_;
  std::vector<TBlobParam> bound_;
};

class TQueryBuilder : public TAbstractQueryBuilder {
public:
  // On the given connection, or with none on the calling thread's pooled connection (released when freed).
  explicit TQueryBuilder(TSQLConnection* connection = nullptr);
  ~TQueryBuilder() override;

  IQueryBuilder& SetHexBlob(const std::string& column, const TFirebirdHexBLOB& blob) override;
  // The first column of the row returned by the last INSERT ... RETURNING.
  int64_t GetReturnedId() const;
  TSQLConnection& Connection() const { return *connection_; }

protected:
  void ExecuteSQL(const std::string& text) override;
  const TFieldDefinition& FieldOf(const std::string& column) override;

private:
  TSQLConnection* connection_;
  bool ownsConnection_ = false;
  std::shared_ptr<TZylQuery> query_;
  const TTable* metadata_ = nullptr;  // the table of the statement, once looked up
};

// A builder on the given connection or the thread's pooled one, freed when the last reference goes.
std::shared_ptr<TQueryBuilder> NewQueryBuilder(TSQLConnection* connection = nullptr);

}  // namespace zyl
