#include "foundation/data/Query.h"

#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Strings.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>

namespace zyl {

namespace {

bool ReturnsCursor(unsigned type) {
  return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

const fb::Value kNull{};

}  // namespace

// ---- TZylQuery ------------------------------------------------------------------------------

TZylQuery::TZylQuery(TSQLConnection* connection) : connection_(connection) {
  if (!connection_) {
    connection_ = AcquireConnection();
    ownsConnection_ = true;
  }
}

TZylQuery::~TZylQuery() {
  if (ownsConnection_) ReleaseConnection(connection_);
}

void TZylQuery::SetSQL(const std::string& text) {
  Close();
  sql_ = text;
  Parse();
}

void TZylQuery::SetParamCheck(bool value) {
  if (value == paramCheck_) return;  // the same text parsed the same way gives the same parameters
  paramCheck_ = value;
  Parse();
}

void TZylQuery::Parse() {
  TParams previous = std::move(params_);
  params_ = TParams();
  if (!paramCheck_) {
    parsed_ = TParsedSql{sql_, {}};
    return;
  }
  parsed_ = ParseParams(sql_);
  for (const auto& name : parsed_.Names) {
    const size_t at = params_.Count();
    TParam& p = params_.Add(name);
    if (params_.Count() == at) continue;  // a name used twice
    // A statement run again with new values has its names where they were.
    TParam* old = at < previous.Count() && AsciiSameText(previous[at].Name(), name) ? &previous[at]
                                                                                     : previous.FindParam(name);
    if (old && old->Bound()) p.SetValue(old->Value());
  }
}

void TZylQuery::BindTo(fb::Statement& stmt) const {
  const auto& names = parsed_.Names;
  if (stmt.ParamCount() != names.size())
    throw EDatabaseError("O comando tem " + std::to_string(stmt.ParamCount()) + " parâmetros e o texto marca " +
                         std::to_string(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    // Parameters sit in the order their names first appear: unless a name repeats, the i-th is the one.
    const TParam* p = i < params_.Count() && AsciiSameText(params_[i].Name(), names[i]) ? &params_[i]
                                                                                         : params_.FindParam(names[i]);
    if (!p || !p->Bound()) throw EDatabaseError("Nenhum valor para o parâmetro '" + names[i] + "'");
    stmt.Bind(i, VariantToFb(p->Value()));
  }
}

void TZylQuery::Open(const std::string& text) {
  SetSQL(text);
  Open();
}

void TZylQuery::Open() {
  Close();
  const std::string& text = parsed_.Text;
  connection_->Run([&](fb::Transaction& tra) {
    fb::Statement& stmt = connection_->Prepare(tra, text);
    BindTo(stmt);
    if (ReturnsCursor(stmt.Type())) {
      auto rs = stmt.Open(tra);
      columns_.clear();
      for (size_t i = 0; i < rs->ColumnCount(); ++i) columns_.push_back(rs->ColumnAt(i));
      while (rs->Next()) {
        std::vector<fb::Value> row;
        row.reserve(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i) row.push_back(rs->Get(i));
        rows_.push_back(std::move(row));
      }
      rs->Close();
    } else {
      // INSERT ... RETURNING and procedures answer with one row of output.
      rowsAffected_ = static_cast<int64_t>(stmt.Execute(tra));
      columns_ = stmt.OutputColumns();
      if (!columns_.empty()) rows_.push_back(stmt.Output());
    }
  });
  fields_.clear();
  for (size_t i = 0; i < columns_.size(); ++i) fields_.emplace_back(*this, i);
  active_ = true;
  bof_ = true;
  row_ = 0;
  recNo_ = 1;
}

void TZylQuery::Close() {
  active_ = false;
  bof_ = true;
  row_ = 0;
  rows_.clear();
  columns_.clear();
  fields_.clear();
}

int64_t TZylQuery::ExecSQL() {
  Close();
  try {
    rowsAffected_ = connection_->Run([&](fb::Transaction& tra) {
      fb::Statement& stmt = connection_->Prepare(tra, parsed_.Text);
      BindTo(stmt);
      return static_cast<int64_t>(stmt.Execute(tra));
    });
  } catch (const fb::Error& e) {
    RaiseDatabaseError(e, sql_, false);
  }
  return rowsAffected_;
}

void TZylQuery::Next() {
  if (!active_) return;
  if (row_ < rows_.size()) ++row_;
  bof_ = false;
  ++recNo_;
}

void TZylQuery::First() {
  row_ = 0;
  bof_ = true;
  recNo_ = 1;
}

int TZylQuery::FieldIndex(const std::string& name) const {
  const std::string wanted = AsciiUpperCase(name);
  for (size_t i = 0; i < columns_.size(); ++i)
    if (AsciiUpperCase(columns_[i].name) == wanted) return static_cast<int>(i);
  return -1;
}

TField& TZylQuery::FieldByName(const std::string& name) {
  const int index = FieldIndex(name);
  if (index < 0) throw EDatabaseError("Campo '" + name + "' não encontrado");
  return fields_[static_cast<size_t>(index)];
}

bool TZylQuery::FieldExists(const std::string& name) const {
  return FieldIndex(name) >= 0;
}

Variant TZylQuery::GetFieldValue(const std::string& name) {
  return FieldByName(name).Value();
}

void TZylQuery::SetFieldValue(const std::string& name, const Variant& value) {
  FieldByName(name).SetValue(value);
}

const fb::Value& TZylQuery::ValueAt(size_t index) const {
  if (!active_ || row_ >= rows_.size()) return kNull;
  return rows_[row_].at(index);
}

void TZylQuery::SetValueAt(size_t index, fb::Value value) {
  if (!active_ || row_ >= rows_.size()) throw EDatabaseError("Nenhum registro corrente");
  rows_[row_].at(index) = std::move(value);
}

int32_t TZylQuery::RecordCount() {
  TZylQuery count(connection_);
  count.SetParamCheck(paramCheck_);
  count.SetSQL("WITH vtable AS (" + sql_ + ") SELECT COUNT(*) FROM vtable");
  for (size_t i = 0; i < params_.Count(); ++i)
    if (TParam* p = count.Params().FindParam(params_[i].Name()); p && params_[i].Bound())
      p->SetValue(params_[i].Value());
  count.Open();
  return count.Eof() ? 0 : count.Fields().at(0).AsInteger();
}

// ---- module operations ----------------------------------------------------------------------

IQueryPtr NewQuery(TSQLConnection* connection) {
  return std::make_shared<TZylQuery>(connection);
}

IQueryPtr OpenQuery(const std::string& text) {
  IQueryPtr query = NewQuery();
  // EXECUTE BLOCK bodies use ":variable" for their own variables.
  if (AsciiUpperCase(text).find("EXECUTE BLOCK") != std::string::npos) query->SetParamCheck(false);
  query->Open(text);
  return query;
}

int64_t ExecuteSQL(const std::string& text) {
  IQueryPtr query = NewQuery();
  if (AsciiUpperCase(text).find("EXECUTE BLOCK") != std::string::npos) query->SetParamCheck(false);
  query->SetSQL(text);
  return query->ExecSQL();
}

std::string FormatSQLList(std::string_view text, std::span<const FormatArg> args) {
  // Text arguments travel with their quotes doubled, so they cannot end the literal they are put in.
  std::vector<std::string> escaped;
  escaped.reserve(args.size());
  std::vector<FormatArg> safe;
  safe.reserve(args.size());
  for (const FormatArg& a : args) {
    if (a.GetKind() == FormatArg::Kind::Text || a.GetKind() == FormatArg::Kind::Char) {
      const std::string raw = a.GetKind() == FormatArg::Kind::Char ? std::string(1, a.Char()) : std::string(a.Text());
      escaped.push_back(EscapeQuotes(raw));
      safe.emplace_back(escaped.back());
    } else {
      safe.push_back(a);
    }
  }
  std::string format(text);
  size_t pos = 0;
  for (const FormatArg& a : args) {
    const size_t mark = format.find('?', pos);
    if (mark == std::string::npos) break;
    std::string placeholder;
    switch (a.GetKind()) {
      case FormatArg::Kind::Int:
      case FormatArg::Kind::UInt:
        placeholder = "%d";
        break;
      case FormatArg::Kind::Float:
      case FormatArg::Kind::Curr:
        placeholder = "%f";
        break;
      case FormatArg::Kind::Text:
      case FormatArg::Kind::Char:
        placeholder = "'%s'";
        break;
    }
    format.replace(mark, 1, placeholder);
    pos = mark + placeholder.size();
  }
  return FormatList(format, safe, SqlFormatSettings());
}

Variant QueryScalarParams(const std::string& text, const std::vector<Variant>& values) {
  IQueryPtr query = NewQuery();
  query->SetSQL(text);
  for (size_t i = 0; i < values.size() && i < query->Params().Count(); ++i) query->Params()[i].SetValue(values[i]);
  query->Open();
  if (query->Eof() || query->Fields().empty()) return Variant();
  const TField& field = query->Fields().front();
  if (field.IsNull()) return Variant::Null();
  Variant value = field.Value();
  // Exact numerics read as floating point, as the callers expect of a scalar.
  if (value.Type() == TVarType::Currency) return Variant(value.AsFloat());
  return value;
}

Variant QueryScalar(const std::string& text) {
  return QueryScalarParams(text, {});
}

int64_t DeleteFromTableList(const std::string& table, std::string_view conditionFormat,
                            std::span<const FormatArg> args) {
  CheckIdentifier(table);
  const std::string condition =
      AsciiTrim(args.empty() ? std::string(conditionFormat) : FormatList(conditionFormat, args, SqlFormatSettings()));
  if (condition.empty())
    throw EDatabaseError("Exclusão sem condição recusada na tabela " + table +
                         ": para excluir todos os registros use DeleteAllFromTable.");
  const std::string sql = "DELETE FROM " + table + " WHERE " + condition;
  TPooledConnection conn;
  try {
    return static_cast<int64_t>(conn->ExecuteDirect(sql));
  } catch (const fb::Error& e) {
    RaiseDatabaseError(e, sql, false);
  }
}

int64_t DeleteAllFromTable(const std::string& table) {
  CheckIdentifier(table);
  const std::string sql = "DELETE FROM " + table;
  TPooledConnection conn;
  try {
    return static_cast<int64_t>(conn->ExecuteDirect(sql));
  } catch (const fb::Error& e) {
    RaiseDatabaseError(e, sql, false);
  }
}

bool ReopenHasRows(IDataSet& dataSet) {
  if (auto* query = dynamic_cast<IQuery*>(&dataSet)) query->Close();
  dataSet.Open();
  return !(dataSet.Bof() && dataSet.Eof());
}

bool ReopenQueryHasRows(const IQueryPtr& query) {
  return ReopenHasRows(*query);
}

Variant FieldValueDef(IDataSet& dataSet, const std::string& name, const Variant& defaultValue) {
  if (!dataSet.FieldExists(name)) return defaultValue;
  // Through the value, not the field: datasets in memory have no query fields.
  const Variant value = dataSet.GetFieldValue(name);
  return value.IsEmptyOrNull() ? defaultValue : value;
}

bool TryFindField(IDataSet& dataSet, const std::string& name, TField*& field) {
  field = dataSet.FieldExists(name) ? &dataSet.FieldByName(name) : nullptr;
  return field != nullptr;
}

TField* FindFirstField(IDataSet& dataSet, std::initializer_list<std::string> names) {
  for (const auto& name : names)
    if (dataSet.FieldExists(name)) return &dataSet.FieldByName(name);
  return nullptr;
}

}  // namespace zyl
