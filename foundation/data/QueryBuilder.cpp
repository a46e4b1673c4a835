#include "foundation/data/QueryBuilder.h"

#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseSchema.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <cctype>
#include <cmath>

namespace zyl {

namespace {

constexpr double kDefaultDate = 2.0;  // 01.01.1900, what NOT NULL dates get for a missing value
constexpr size_t kInlineBlobLimit = 255;

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number written by a person or a program: sign, digits, one '.' or ',' and an optional exponent,
// blanks around. Answers the canonical form ("-0.5", "12", "1.5E3") or nothing.
std::optional<std::string> CanonicalNumber(std::string_view raw) {
  const std::string text = AsciiTrim(raw);
  size_t i = 0;
  std::string sign;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? "-" : "";
  std::string whole, fraction, exponent;
  while (i < text.size() && IsDigit(text[i])) whole += text[i++];
  bool point = false;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    point = true;
    ++i;
    while (i < text.size() && IsDigit(text[i])) fraction += text[i++];
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    const size_t digitsAt = exponent.size();
    while (i < text.size() && IsDigit(text[i])) exponent += text[i++];
    if (exponent.size() == digitsAt) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  if (whole.empty()) whole = "0";
  std::string out = sign + whole;
  if (point && !fraction.empty()) out += "." + fraction;
  if (!exponent.empty()) out += "E" + exponent;
  return out;
}

std::optional<int64_t> StrictInteger(std::string_view raw) {
  const std::string text = AsciiTrim(raw);
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  for (size_t j = i; j < text.size(); ++j)
    if (!IsDigit(text[j])) return std::nullopt;
  int64_t value = 0;
  if (!TryStrToInt64(text[0] == '+' ? std::string_view(text).substr(1) : std::string_view(text), value))
    return std::nullopt;
  return value;
}

bool TryParseDate(const std::string& text, TDateTime& out) {
  // Dates as people type them here first, then the SQL and ISO forms.
  if (TryStrToDateTime(text, out, DisplayFormatSettings())) return true;
  if (TryStrToDateTime(text, out, SqlFormatSettings())) return true;
  try {
    out = Variant(text).AsDateTime();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsNumberKind(TVarType t) {
  return t == TVarType::Integer || t == TVarType::Int64 || t == TVarType::Double || t == TVarType::Currency;
}

}  // namespace

IQueryBuilderHook& QueryBuilderHook() {
  static TDummyQueryBuilderHook hook;
  return hook;
}

// ---- statements -----------------------------------------------------------------------------

IQueryBuilder& TAbstractQueryBuilder::Init(TQueryBuilderKind kind, const std::string& table, const std::string& extra) {
  kind_ = kind;
  hasValues_ = false;
  deleteAll_ = false;
  table_ = AsciiTrim(table);
  if (table_.empty()) throw ZylException("Nome da tabela não informado!");
  CheckIdentifier(table_);
  head_.clear();
  columns_.clear();
  values_.clear();
  conditions_.clear();
  tail_.clear();
  params_.clear();
  bound_.clear();
  switch (kind) {
    case TQueryBuilderKind::Insert:
      head_ = "INSERT INTO " + table_;
      break;
    case TQueryBuilderKind::InsertReturning:
      head_ = "INSERT INTO " + table_;
      tail_.assign("RETURNING " + extra);
      break;
    case TQueryBuilderKind::Update:
      head_ = "UPDATE " + table_ + " SET ";
      tail_.assign(extra);
      break;
    case TQueryBuilderKind::Delete:
      head_ = "DELETE FROM " + table_;
      tail_.assign(extra);
      break;
    case TQueryBuilderKind::UpdateOrInsert:
      head_ = "UPDATE OR INSERT INTO " + table_;
      if (!extra.empty()) tail_.assign("MATCHING (" + extra + ")");
      break;
    case TQueryBuilderKind::Condition:
    case TQueryBuilderKind::Raw:
      break;
  }
  return *this;
}

IQueryBuilder& TAbstractQueryBuilder::SetKind(TQueryBuilderKind kind) {
  kind_ = kind;
  hasValues_ = false;
  return *this;
}

std::string TAbstractQueryBuilder::Build(bool bound) const {
  const std::string& values = bound ? values_.marked : values_.written;
  const std::string& tail = bound ? tail_.marked : tail_.written;
  std::string text;
  switch (kind_) {
    case TQueryBuilderKind::Insert:
      text = head_ + " (" + columns_ + ") VALUES (" + values + ") ";
      break;
    case TQueryBuilderKind::InsertReturning:
    case TQueryBuilderKind::UpdateOrInsert:
      text = head_ + " (" + columns_ + ") VALUES (" + values + ") " + tail;
      break;
    case TQueryBuilderKind::Update:
      text = head_ + values + " " + tail;
      break;
    case TQueryBuilderKind::Delete:
      text = head_ + " " + tail;
      break;
    case TQueryBuilderKind::Raw:
      text = sql_;
      break;
    case TQueryBuilderKind::Condition:
      break;
  }
  return AsciiTrim(text);
}

void TAbstractQueryBuilder::Execute() {
  if (OnBeforeBuild) OnBeforeBuild(*this);
  const std::string text = Build(bindValues_);
  // A forgotten condition must not empty the table.
  if (kind_ == TQueryBuilderKind::Delete && AsciiTrim(tail_.written).empty() && !deleteAll_)
    throw EDatabaseError("Exclusão sem condição recusada na tabela " + table_ +
                         ": para excluir todos os registros use DeleteAll.");
  sql_ = text;
  ExecuteSQL(text);
}

void TAbstractQueryBuilder::Delete(const std::string& table, const std::string& extra) {
  Init(TQueryBuilderKind::Delete, table, extra);
  Execute();
}

void TAbstractQueryBuilder::DeleteAll(const std::string& table) {
  Init(TQueryBuilderKind::Delete, table);
  deleteAll_ = true;
  Execute();
}

IQueryBuilder& TAbstractQueryBuilder::AddRawValue(const std::string& text) {
  if (!values_.empty()) values_.append(", ");
  values_.append(text);
  hasValues_ = true;
  return *this;
}

IQueryBuilder& TAbstractQueryBuilder::AddCondition(const std::string& text) {
  conditions_.append(conditions_.empty() ? " WHERE " : " AND ");
  conditions_.append(text);
  tail_ = conditions_;
  return *this;
}

IQueryBuilder& TAbstractQueryBuilder::SetValue(const std::string& column, const Variant& value) {
  hasValues_ = true;
  const std::string name = AsciiTrim(column);
  if (kind_ == TQueryBuilderKind::Raw) {
    ReplaceRawParam(name, value);
  } else {
    const TFieldDefinition& field = FieldOf(name);
    Place(kind_, field.Name, Render(field, value), true);
  }
  QueryBuilderHook().OnValue(*this, name, value);
  return *this;
}

IQueryBuilder& TAbstractQueryBuilder::Where(const std::string& column, const Variant& value) {
  const TFieldDefinition& field = FieldOf(AsciiTrim(column));
  Place(TQueryBuilderKind::Condition, field.Name, Render(field, value), true);
  tail_ = conditions_;
  QueryBuilderHook().OnValue(*this, column, value);
  return *this;
}

IQueryBuilder& TAbstractQueryBuilder::SetStream(const std::string& column, const std::string& bytes) {
  const TFieldDefinition& field = FieldOf(AsciiTrim(column));
  hasValues_ = true;
  params_.push_back({field.Name, bytes});
  Place(kind_, field.Name, {TRendered::Form::Bare, ":" + field.Name}, false);
  return *this;
}

void TAbstractQueryBuilder::Place(TQueryBuilderKind target, const std::string& column, const TRendered& value,
                                  bool bind) {
  using Form = TRendered::Form;
  const std::string written = value.form == Form::Null     ? std::string("NULL")
                              : value.form == Form::Quoted ? QuotedSql(value.text)
                              : value.form == Form::Hex    ? "x'" + Hex(value.text) + "'"
                                                           : value.text;
  // A placeholder is a parameter already; "= NULL" matches nothing, so a NULL key is looked for as such.
  const bool placeholder = value.form == Form::Bare && value.text.starts_with(':');
  const bool isNullCondition = target == TQueryBuilderKind::Condition && value.form == Form::Null;
  std::string marked = written;
  if (bind && !placeholder && !isNullCondition && target != TQueryBuilderKind::Delete &&
      target != TQueryBuilderKind::Raw) {
    // The engine converts the rendered text to the column's type as it converts the literal.
    const std::string name = "zyl_v" + std::to_string(bound_.size() + 1);
    bound_.push_back({name, value.text, value.form == Form::Null});
    marked = ":" + name;
  }
  switch (target) {
    case TQueryBuilderKind::Insert:
    case TQueryBuilderKind::InsertReturning:
    case TQueryBuilderKind::UpdateOrInsert: {
      const char* separator = columns_.empty() ? "" : ", ";
      columns_ += separator + column;
      values_.written += separator + written;
      values_.marked += separator + marked;
      break;
    }
    case TQueryBuilderKind::Update:
      if (!values_.empty()) values_.append(", ");
      values_.written += column + "=" + written;
      values_.marked += column + "=" + marked;
      break;
    case TQueryBuilderKind::Condition:
      conditions_.append(conditions_.empty() ? " WHERE " : " AND ");
      if (isNullCondition) {
        conditions_.append(column + " IS NULL");
      } else {
        conditions_.written += column + "=" + written;
        conditions_.marked += column + "=" + marked;
      }
      break;
    case TQueryBuilderKind::Delete:
    case TQueryBuilderKind::Raw:
      break;
  }
}

// ---- rendering by column --------------------------------------------------------------------

TAbstractQueryBuilder::TRendered TAbstractQueryBuilder::Render(const TFieldDefinition& field, const Variant& value) {
  using Form = TRendered::Form;
  const TVarType type = value.Type();
  const bool notNull = field.NotNull;
  auto invalid = [&]() -> EInvalidSqlValue {
    return EInvalidSqlValue(Format("Valor inválido para o campo %s: \"%s\"", field.Name, VarToStr(value)));
  };

  switch (field.FieldType) {
    case TColumnType::FixedText:
    case TColumnType::VarText: {
      std::string text;
      bool isNull = type == TVarType::Null;
      if (!isNull) text = type == TVarType::Boolean ? (value.AsBoolean() ? "S" : "N") : VarToStr(value);
      if (text.empty() || text == "NULL") isNull = true;
      if (isNull) return notNull ? TRendered{Form::Quoted, " "} : TRendered{Form::Null, {}};
      if (field.Length > 0 && Utf8Length(text) > static_cast<size_t>(field.Length))
        text = std::string(Utf8Left(text, static_cast<size_t>(field.Length)));
      return {Form::Quoted, std::move(text)};
    }

    case TColumnType::SmallInt:
    case TColumnType::Integer:
    case TColumnType::BigInt: {
      if (field.SubType == 0) {
        int64_t n = 0;
        if (type == TVarType::Boolean) {
          n = value.AsBoolean() ? 1 : 0;
        } else if (IsNumberKind(type) || type == TVarType::DateTime) {
          n = value.AsInt64();
        } else if (type == TVarType::String) {
          const std::string text = AsciiTrim(value.AsString());
          if (!text.empty() && text != "NULL") {
            const auto parsed = StrictInteger(text);
            if (!parsed) throw invalid();
            n = *parsed;
          }
        }
        if (n == 0 && !notNull) return {Form::Null, {}};
        return {Form::Bare, std::to_string(n)};
      }
      // An exact numeric stored as an integer: written with exactly as many decimals as its scale.
      const int decimals = -field.Scale;
      bool zero = true;
      std::string text;
      auto fromCurrency = [&](Currency c) {
        zero = c == Currency();
        text = decimals <= 4 ? CurrToStrF(c, TFloatFormat::Fixed, decimals)
                             : FloatToStrF(c.ToDouble(), TFloatFormat::Fixed, 18, decimals);
      };
      auto fromDouble = [&](double d) {
        if (!std::isfinite(d)) throw invalid();
        zero = d == 0;
        text = FloatToStrF(d, TFloatFormat::Fixed, 18, decimals);
      };
      if (type == TVarType::Integer || type == TVarType::Int64 || type == TVarType::Currency) {
        fromCurrency(value.AsCurrency());
      } else if (type == TVarType::Double || type == TVarType::DateTime) {
        fromDouble(value.AsFloat());
      } else if (type == TVarType::String) {
        const std::string raw = AsciiTrim(value.AsString());
        if (!raw.empty() && raw != "NULL") {
          const auto canonical = CanonicalNumber(raw);
          if (!canonical) throw invalid();
          Currency c;
          if (canonical->find('E') == std::string::npos && TryStrToCurr(*canonical, c) &&
              canonical->size() - std::min(canonical->find('.'), canonical->size()) <= 5)
            fromCurrency(c);
          else
            fromDouble(StrToFloat(*canonical));
        }
      } else if (type == TVarType::Boolean) {
        throw invalid();
      }
      if (zero) return notNull ? TRendered{Form::Bare, "0.00"} : TRendered{Form::Null, {}};
      return {Form::Bare, text};
    }

    case TColumnType::Float:
    case TColumnType::Double: {
      std::string text;
      switch (type) {
        case TVarType::Integer:
        case TVarType::Int64:
          text = std::to_string(value.AsInt64());
          break;
        case TVarType::Double:
          if (!std::isfinite(value.AsFloat())) throw invalid();
          text = FloatToStr(value.AsFloat());
          break;
        case TVarType::Currency:
          text = CurrToStr(value.AsCurrency());
          break;
        case TVarType::String: {
          const std::string raw = AsciiTrim(value.AsString());
          if (!raw.empty() && raw != "NULL") {
            const auto canonical = CanonicalNumber(raw);
            if (!canonical) throw invalid();
            text = *canonical;
          }
          break;
        }
        case TVarType::Boolean:
        case TVarType::DateTime:
          throw invalid();
        case TVarType::Empty:
        case TVarType::Null:
          break;
      }
      if (text.empty()) return notNull ? TRendered{Form::Bare, "0.00"} : TRendered{Form::Null, {}};
      return {Form::Bare, text};
    }

    case TColumnType::Date:
    case TColumnType::Timestamp: {
      const char* pattern = field.FieldType == TColumnType::Date ? "dd.mm.yyyy" : "dd.mm.yyyy hh:nn:ss";
      double when = 0;
      if (notNull) {
        when = kDefaultDate;
        if (type == TVarType::DateTime || IsNumberKind(type)) {
          when = value.AsFloat();
        } else if (type == TVarType::String) {
          TDateTime parsed;
          if (TryParseDate(AsciiTrim(value.AsString()), parsed)) when = parsed.Value();
        }
      } else {
        TDateTime parsed;
        if (type == TVarType::DateTime || type == TVarType::Double) {
          when = value.AsFloat();
        } else if (type == TVarType::String) {
          if (TryParseDate(AsciiTrim(value.AsString()), parsed)) when = parsed.Value();
        } else if (TryStrToTime(VarToStr(value), parsed)) {
          when = parsed.Value();
        }
        if (!(when > 0)) return {Form::Null, {}};
      }
      if (!std::isfinite(when)) throw invalid();
      return {Form::Quoted, FormatDateTime(pattern, TDateTime(when))};
    }

    case TColumnType::Time: {
      std::optional<double> when;
      if (type == TVarType::DateTime || IsNumberKind(type)) {
        when = value.AsFloat();
      } else if (type == TVarType::String) {
        const std::string text = AsciiTrim(value.AsString());
        TDateTime parsed;
        const bool blank = text.empty() || text == "00:00:00" || text == "00/00/00" || AsciiSameText(text, "NULL");
        if (notNull ? !text.empty() && TryStrToTime(text, parsed) : !blank && TryStrToTime(text, parsed))
          when = parsed.Value();
      }
      if (notNull) return {Form::Quoted, FormatDateTime("hh:nn:ss", TDateTime(when.value_or(kDefaultDate)))};
      if (!when || !std::isfinite(*when)) return {Form::Null, {}};
      const std::string text = FormatDateTime("hh:nn:ss", TDateTime(*when));
      if (text == "00:00:00") return {Form::Null, {}};
      return {Form::Quoted, text};
    }

    case TColumnType::Blob: {
      std::string text = type == TVarType::Null ? std::string() : VarToStr(value);
      if (notNull && (text.empty() || AsciiSameText(text, "NULL"))) text = " ";
      if (text.empty() || text == "NULL") return {Form::Null, {}};
      if (Utf8Length(text) > kInlineBlobLimit) {
        // Long texts travel as a bound blob: statement texts have a size limit.
        params_.push_back({field.Name, std::move(text)});
        return {Form::Bare, ":" + field.Name};
      }
      if (inlineBlobs_) return {Form::Hex, std::move(text)};
      return {Form::Quoted, std::move(text)};
    }
  }
  throw ZylException("tipo de campo desconhecido");
}

// ---- raw statements -------------------------------------------------------------------------

void TAbstractQueryBuilder::SetSQL(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  sql_ = first == std::string::npos ? std::string() : text.substr(first);
  kind_ = TQueryBuilderKind::Raw;
  params_.clear();
  bound_.clear();
  std::vector<std::string> words;
  std::string word;
  for (char c : AsciiUpperCase(sql_)) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == ',') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  auto startsWith = [&](std::initializer_list<const char*> prefix) {
    size_t i = 0;
    for (const char* p : prefix)
      if (i >= words.size() || words[i++] != p) return false;
    return true;
  };
  auto take = [&](size_t index) {
    if (index < words.size()) table_ = words[index];
  };
  if (startsWith({"INSERT", "INTO"}))
    take(2);
  else if (startsWith({"UPDATE", "OR", "INSERT", "INTO"}))
    take(4);
  else if (startsWith({"UPDATE"}))
    take(1);
  else if (startsWith({"DELETE", "FROM"}))
    take(2);
  else if (startsWith({"DELETE", "*", "FROM"}))
    take(3);
}

void TAbstractQueryBuilder::ReplaceRawParam(const std::string& name, const Variant& value) {
  std::string text;
  switch (value.Type()) {
    case TVarType::Empty:
    case TVarType::Null:
      text = "NULL";
      break;
    case TVarType::Double:
      if (!std::isfinite(value.AsFloat())) throw EInvalidSqlValue("Valor inválido para o parâmetro " + name);
      text = FloatToStr(value.AsFloat());
      break;
    case TVarType::String:
      text = QuotedSql(AsciiTrim(value.AsString()));
      break;
    case TVarType::Integer:
    case TVarType::Int64:
      text = std::to_string(value.AsInt64());
      break;
    case TVarType::Currency:
      text = CurrToStr(value.AsCurrency());  // exact: money is never cut to whole units
      break;
    case TVarType::Boolean:
      text = value.AsBoolean() ? "'S'" : "'N'";
      break;
    case TVarType::DateTime: {
      const TDateTime when = value.AsDateTime();
      text = QuotedSql(FormatDateTime(TimeOf(when).Value() == 0 ? "dd.mm.yyyy" : "dd.mm.yyyy hh:nn:ss", when));
      break;
    }
  }
  // Whole names outside literals only: ":Id" must not touch ":IdPedido" nor a value put in before.
  sql_ = RewriteParamMarks(sql_, [&](std::string_view mark, bool positional) -> std::optional<std::string> {
    if (!positional && AsciiSameText(mark, name)) return text;
    return std::nullopt;
  });
}

std::string TAbstractQueryBuilder::GetSQL() {
  const std::string text = Build(false);
  if (!inlineBlobs_ || params_.empty()) return text;
  return RewriteParamMarks(text, [&](std::string_view mark, bool positional) -> std::optional<std::string> {
    if (positional) return std::nullopt;
    for (const auto& p : params_)
      if (AsciiSameText(mark, p.name)) return "x'" + Hex(p.bytes) + "'";
    return std::nullopt;
  });
}

// ---- TQueryBuilder --------------------------------------------------------------------------

TQueryBuilder::TQueryBuilder(TSQLConnection* connection) : connection_(connection) {
  if (!connection_) {
    connection_ = AcquireConnection();
    ownsConnection_ = true;
  }
  query_ = std::make_shared<TZylQuery>(connection_);
  query_->SetParamCheck(false);
}

TQueryBuilder::~TQueryBuilder() {
  query_.reset();
  if (ownsConnection_) ReleaseConnection(connection_);
}

const TFieldDefinition& TQueryBuilder::FieldOf(const std::string& column) {
  if (!metadata_ || metadata_->Name() != AsciiUpperCase(TableName()))
    metadata_ = &TableList().Get(TableName(), *connection_);
  return metadata_->FieldByName(column);
}

IQueryBuilder& TQueryBuilder::SetHexBlob(const std::string& column, const TFirebirdHexBLOB& blob) {
  const TFieldDefinition& field = FieldOf(AsciiTrim(column));
  Place(Kind(), field.Name, {TRendered::Form::Bare, blob.Text}, false);
  return *this;
}

void TQueryBuilder::ExecuteSQL(const std::string& text) {
  QueryBuilderHook().OnBeforeExecute(*this);
  const bool bound = BindValues() && !BoundParams().empty();
  // Marks are read only when there are values for them: a raw text may hold a colon of its own.
  query_->SetParamCheck(bound || !BlobParams().empty());
  query_->SetSQL(text);
  // The values were placed in the order of their marks: the next parameter is most often the one.
  TParams& params = query_->Params();
  size_t next = 0;
  const auto bind = [&](const TBlobParam& p) {
    const bool inPlace = next < params.Count() && AsciiSameText(params[next].Name(), p.name);
    TParam& param = inPlace ? params[next++] : params.ParamByName(p.name);
    if (p.null)
      param.SetNull();
    else
      param.SetAsBlob(p.bytes);
  };
  for (const auto& p : BlobParams()) bind(p);
  if (bound)
    for (const auto& p : BoundParams()) bind(p);
  ClearBlobParams();
  try {
    if (Kind() == TQueryBuilderKind::InsertReturning)
      query_->Open();
    else
      query_->ExecSQL();
  } catch (const fb::Error& e) {
    RaiseDatabaseError(e, text, true);
  }
  QueryBuilderHook().OnAfterExecute(*this);
}

int64_t TQueryBuilder::GetReturnedId() const {
  if (!query_->Active() || query_->Eof() || query_->Fields().empty()) return 0;
  return query_->Fields().front().AsLargeInt();
}

std::shared_ptr<TQueryBuilder> NewQueryBuilder(TSQLConnection* connection) {
  return std::make_shared<TQueryBuilder>(connection);
}

}  // namespace zyl
