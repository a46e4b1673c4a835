#pragma once

// Fields of a query's current row and parameters of its statement.

#include "foundation/util/Variant.h"
#include "platform/fb/Attachment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zyl {

class TZylQuery;

// Values read from Firebird as variants: exact numerics up to four decimals as Currency, others as Double;
// integers of SMALLINT/INTEGER columns as Integer, BIGINT as Int64; dates, times and timestamps as TDateTime.
Variant FbToVariant(const fb::Value& value, const fb::Column* column = nullptr);
// Variants as values to bind: Currency as NUMERIC(18,4), TDateTime as a timestamp, Empty and Null as NULL.
fb::Value VariantToFb(const Variant& value);

// One column of the current row. A NULL column reads as 0, the empty text, False or date 0.
class TField {
public:
  TField(TZylQuery& query, size_t index) : query_(&query), index_(index) {}

  const std::string& FieldName() const;
  const fb::Column& Column() const;
  bool IsNull() const;
  Variant Value() const;
  void SetValue(const Variant& value);

  std::string AsString() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;

private:
  const fb::Value& Raw() const;
  TZylQuery* query_;
  size_t index_;
};

class TParam {
public:
  explicit TParam(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  // True once a value (NULL included) was given.
  bool Bound() const { return bound_; }
  const Variant& Value() const { return value_; }

  void SetValue(const Variant& value) {
    value_ = value;
    bound_ = true;
  }
  void SetNull() { SetValue(Variant::Null()); }
  void SetAsString(const std::string& value) { SetValue(Variant(value)); }
  void SetAsBlob(const std::string& value) { SetValue(Variant(value)); }
  void SetAsInteger(int64_t value) { SetValue(Variant(static_cast<long long>(value))); }
  void SetAsFloat(double value) { SetValue(Variant(value)); }
  void SetAsCurrency(Currency value) { SetValue(Variant(value)); }
  void SetAsDateTime(TDateTime value) { SetValue(Variant(value)); }
  void SetAsBoolean(bool value) { SetValue(Variant(value)); }
  // An optional reference to another row: 0 (none) goes as NULL, as the statement builder writes it.
  void SetAsReference(int64_t id) {
    if (id == 0)
      SetNull();
    else
      SetAsInteger(id);
  }

private:
  std::string name_;
  Variant value_;
  bool bound_ = false;
};

class TParams {
public:
  size_t Count() const { return items_.size(); }
  TParam& operator[](size_t index) { return items_.at(index); }
  const TParam& operator[](size_t index) const { return items_.at(index); }
  // Case-insensitive; null when missing.
  TParam* FindParam(const std::string& name);
  const TParam* FindParam(const std::string& name) const;
  // Raises EDatabaseError for a name the statement does not have.
  TParam& ParamByName(const std::string& name);
  void Clear() { items_.clear(); }
  // Adds a parameter unless one of that name exists; returns it.
  TParam& Add(const std::string& name);

private:
  std::vector<TParam> items_;
};

// The statement text with every ":name" outside literals and comments turned into "?", and the names in
// order of appearance (a name used twice appears twice).
struct TParsedSql {
  std::string Text;
  std::vector<std::string> Names;
};
TParsedSql ParseParams(const std::string& sql);

// Walks the text and offers every parameter mark outside literals and comments to the rewriter: ":name" with
// its name, "?" with positional set. The rewriter answers the text to put in place of the mark, or nothing
// to keep it.
using TParamMarkRewriter = std::function<std::optional<std::string>(std::string_view name, bool positional)>;
std::string RewriteParamMarks(const std::string& sql, const TParamMarkRewriter& rewrite);

}  // namespace zyl
