#pragma once

// Queries on the calling thread's pooled connection, and one-call helpers to open, execute, read a single
// value or delete rows. A query fetches its whole result when opened.

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/Field.h"
#include "foundation/util/Format.h"
#include "foundation/util/SqlText.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zyl {

class TSQLConnection;

class IDataSet {
public:
  virtual ~IDataSet() = default;
  virtual void Next() = 0;
  virtual void First() = 0;
  virtual bool Active() const = 0;
  virtual std::vector<TField>& Fields() = 0;
  // Raises EDatabaseError for a name the result lacks.
  virtual TField& FieldByName(const std::string& name) = 0;
  virtual bool Bof() const = 0;
  virtual bool Eof() const = 0;
  // 1 after opening, plus 1 on every Next.
  virtual int32_t RecNo() const = 0;
  virtual bool IsEmpty() const = 0;
  // COUNT(*) of the current text, run as a separate statement.
  virtual int32_t RecordCount() = 0;
  virtual bool FieldExists(const std::string& name) const = 0;
  virtual Variant GetFieldValue(const std::string& name) = 0;
  // Changes the value held for the current row (the database is not touched).
  virtual void SetFieldValue(const std::string& name, const Variant& value) = 0;
  virtual void Open() = 0;
};

class IQuery : public IDataSet {
public:
  using IDataSet::Open;
  virtual void Close() = 0;
  // Runs the text; a write conflict raises EFirebirdDeadlock. Returns the rows affected.
  virtual int64_t ExecSQL() = 0;
  virtual std::string SQL() const = 0;
  // Closes the query; with ParamCheck, ":name" marks become parameters (values of names kept are kept).
  virtual void SetSQL(const std::string& text) = 0;
  virtual int64_t RowsAffected() const = 0;
  virtual bool ParamCheck() const = 0;
  virtual void SetParamCheck(bool value) = 0;
  virtual TParam& ParamByName(const std::string& name) = 0;
  virtual TParams& Params() = 0;
  virtual TSQLConnection& Connection() const = 0;
  // SetSQL, then Open.
  virtual void Open(const std::string& text) = 0;

  // Format (SQL number settings), then Open.
  template <typename... Args>
  void OpenFmt(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0)
      Open(std::string(format));
    else
      Open(Format(format, args...));
  }
};

using IQueryPtr = std::shared_ptr<IQuery>;

class TZylQuery : public IQuery {
public:
  // On the given connection, or with none on the calling thread's pooled connection (released when freed).
  explicit TZylQuery(TSQLConnection* connection = nullptr);
  ~TZylQuery() override;
  TZylQuery(const TZylQuery&) = delete;
  TZylQuery& operator=(const TZylQuery&) = delete;

  void Next() override;
  void First() override;
  bool Active() const override { return active_; }
  std::vector<TField>& Fields() override { return fields_; }
  TField& FieldByName(const std::string& name) override;
  bool Bof() const override { return bof_; }
  bool Eof() const override { return !active_ || row_ >= rows_.size(); }
  int32_t RecNo() const override { return recNo_; }
  bool IsEmpty() const override { return rows_.empty(); }
  int32_t RecordCount() override;
  bool FieldExists(const std::string& name) const override;
  Variant GetFieldValue(const std::string& name) override;
  void SetFieldValue(const std::string& name, const Variant& value) override;
  void Open() override;

  void Close() override;
  int64_t ExecSQL() override;
  std::string SQL() const override { return sql_; }
  void SetSQL(const std::string& text) override;
  int64_t RowsAffected() const override { return rowsAffected_; }
  bool ParamCheck() const override { return paramCheck_; }
  void SetParamCheck(bool value) override;
  TParam& ParamByName(const std::string& name) override { return params_.ParamByName(name); }
  TParams& Params() override { return params_; }
  TSQLConnection& Connection() const override { return *connection_; }
  void Open(const std::string& text) override;

  // For fields: the column and the current row's value.
  const fb::Column& ColumnAt(size_t index) const { return columns_.at(index); }
  const fb::Value& ValueAt(size_t index) const;
  void SetValueAt(size_t index, fb::Value value);

private:
  void Parse();
  // Binds the parameters in the order the text uses them.
  void BindTo(fb::Statement& stmt) const;
  int FieldIndex(const std::string& name) const;

  TSQLConnection* connection_;
  bool ownsConnection_ = false;
  std::string sql_;
  TParsedSql parsed_;
  bool paramCheck_ = true;
  TParams params_;

  bool active_ = false;
  bool bof_ = true;
  int32_t recNo_ = 1;
  int64_t rowsAffected_ = 0;
  size_t row_ = 0;
  std::vector<fb::Column> columns_;
  std::vector<std::vector<fb::Value>> rows_;
  std::vector<TField> fields_;
};

// A query on the given connection, or with none on the calling thread's pooled connection.
IQueryPtr NewQuery(TSQLConnection* connection = nullptr);

// New pooled query, opened on the text (parameter checking off for EXECUTE BLOCK texts).
IQueryPtr OpenQuery(const std::string& text);

// With no arguments the text is used as written.
template <typename... Args>
IQueryPtr OpenQueryFmt(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0)
    return OpenQuery(std::string(format));
  else
    return OpenQuery(Format(format, args...));
}

// Runs the text on a new pooled query; returns the rows affected.
int64_t ExecuteSQL(const std::string& text);

template <typename... Args>
int64_t ExecuteSQLFmt(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0)
    return ExecuteSQL(std::string(format));
  else
    return ExecuteSQL(Format(format, args...));
}

// QuotedSql (foundation/util/SqlText.h): in single quotes, inner single quotes doubled, everything else kept.
inline std::string QuoteSqlText(std::string_view text) {
  return QuotedSql(text);
}

// Replaces each "?" of the text, in order, by the argument: integers in digits, floats and Currency with two
// decimals and ".", texts (and characters) as quoted literals. Surplus arguments are ignored.
std::string FormatSQLList(std::string_view text, std::span<const FormatArg> args);

template <typename... Args>
std::string FormatSQL(std::string_view text, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return FormatSQLList(text, list);
}

// The first column of the first row (Empty when there is none): texts as String, SMALLINT/INTEGER as
// Integer, BIGINT as Int64, floats and exact numerics as Double, dates and times as DateTime.
Variant QueryScalar(const std::string& text);
// The same with the values bound to the parameters by position.
Variant QueryScalarParams(const std::string& text, const std::vector<Variant>& values);

// DELETE FROM table WHERE condition on the pooled connection; returns the rows deleted. An empty
// condition raises: deleting every row is asked for with DeleteAllFromTable.
int64_t DeleteFromTableList(const std::string& table, std::string_view conditionFormat,
                            std::span<const FormatArg> args);

template <typename... Args>
int64_t DeleteFromTable(const std::string& table, std::string_view conditionFormat, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  return DeleteFromTableList(table, conditionFormat, list);
}

int64_t DeleteAllFromTable(const std::string& table);

// Close and open again; true when the result has rows.
bool ReopenHasRows(IDataSet& dataSet);
bool ReopenQueryHasRows(const IQueryPtr& query);

// The field's value, or the default when the field is missing or NULL.
Variant FieldValueDef(IDataSet& dataSet, const std::string& name, const Variant& defaultValue);
bool TryFindField(IDataSet& dataSet, const std::string& name, TField*& field);
// The field of the first name the result has, or null.
TField* FindFirstField(IDataSet& dataSet, std::initializer_list<std::string> names);

}  // namespace zyl
