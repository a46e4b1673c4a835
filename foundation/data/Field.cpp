#include "foundation/data/Field.h"

#include "foundation/data/DatabaseErrors.h"
#include "foundation/data/FbValue.h"
#include "foundation/data/Query.h"
#include "foundation/util/Strings.h"

#include <ibase.h>

#include <cctype>
#include <utility>

namespace zyl {

namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

Variant FbToVariant(const fb::Value& value, const fb::Column* column) {
  return std::visit(
      [&](const auto& v) -> Variant {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Variant::Null();
        } else if constexpr (std::is_same_v<T, int64_t>) {
          if (column && column->type != SQL_INT64) return Variant(static_cast<int>(v));
          return Variant(static_cast<long long>(v));
        } else if constexpr (std::is_same_v<T, fb::Scaled>) {
          if (v.scale >= -4) {
            __int128 scaled = v.value;
            for (int i = 0; i < 4 + v.scale; ++i) scaled *= 10;
            if (scaled >= INT64_MIN && scaled <= INT64_MAX)
              return Variant(Currency::FromScaled(static_cast<int64_t>(scaled)));
          }
          return Variant(FbToDouble(v));
        } else if constexpr (std::is_same_v<T, fb::Date> || std::is_same_v<T, fb::Time> ||
                             std::is_same_v<T, fb::Timestamp>) {
          return Variant(FbToDateTime(v));
        } else {
          return Variant(v);
        }
      },
      value);
}

fb::Value VariantToFb(const Variant& value) {
  switch (value.Type()) {
    case TVarType::Empty:
    case TVarType::Null:
      return {};
    case TVarType::Boolean:
      return value.AsBoolean();
    case TVarType::Integer:
    case TVarType::Int64:
      return value.AsInt64();
    case TVarType::Double:
      return value.AsFloat();
    case TVarType::Currency:
      return fb::Scaled{value.AsCurrency().Scaled(), -4};
    case TVarType::DateTime:
      return DateTimeToFb(value.AsDateTime());
    case TVarType::String:
      return value.AsString();
  }
  return {};
}

// ---- TField ---------------------------------------------------------------------------------

const std::string& TField::FieldName() const {
  return query_->ColumnAt(index_).name;
}

const fb::Column& TField::Column() const {
  return query_->ColumnAt(index_);
}

const fb::Value& TField::Raw() const {
  return query_->ValueAt(index_);
}

bool TField::IsNull() const {
  return fb::IsNull(Raw());
}

Variant TField::Value() const {
  return FbToVariant(Raw(), &Column());
}

void TField::SetValue(const Variant& value) {
  query_->SetValueAt(index_, VariantToFb(value));
}

std::string TField::AsString() const {
  return IsNull() ? std::string() : Value().AsString();
}

int32_t TField::AsInteger() const {
  return IsNull() ? 0 : Value().AsInteger();
}

int64_t TField::AsLargeInt() const {
  return IsNull() ? 0 : Value().AsInt64();
}

double TField::AsFloat() const {
  return IsNull() ? 0 : Value().AsFloat();
}

Currency TField::AsCurrency() const {
  return IsNull() ? Currency() : Value().AsCurrency();
}

TDateTime TField::AsDateTime() const {
  return IsNull() ? TDateTime() : Value().AsDateTime();
}

bool TField::AsBoolean() const {
  if (IsNull()) return false;
  if (const auto* text = std::get_if<std::string>(&Raw())) {
    // Text columns answer by their first letter: T(rue) or Y(es).
    return !text->empty() && std::string_view("TtYy").find((*text)[0]) != std::string_view::npos;
  }
  return Value().AsBoolean();
}

// ---- TParams --------------------------------------------------------------------------------

const TParam* TParams::FindParam(const std::string& name) const {
  // Compared in place: a statement of many values looks each one up, and copies made that cost quadratic.
  // Names of one statement share their start ("zyl_v1", "zyl_v2"...): the length and the last letter tell
  // most of them apart before the whole name is compared.
  const char last = name.empty() ? '\0' : UpperLetter(name.back());
  for (const auto& p : items_) {
    const std::string& own = p.Name();
    if (own.size() != name.size() || (!own.empty() && UpperLetter(own.back()) != last)) continue;
    if (AsciiSameText(own, name)) return &p;
  }
  return nullptr;
}

TParam* TParams::FindParam(const std::string& name) {
  return const_cast<TParam*>(std::as_const(*this).FindParam(name));
}

TParam& TParams::ParamByName(const std::string& name) {
  if (TParam* p = FindParam(name)) return *p;
  throw EDatabaseError("Parâmetro '" + name + "' não encontrado");
}

TParam& TParams::Add(const std::string& name) {
  if (TParam* p = FindParam(name)) return *p;
  items_.emplace_back(name);
  return items_.back();
}

// ---- parameter marks ------------------------------------------------------------------------

std::string RewriteParamMarks(const std::string& sql, const TParamMarkRewriter& rewrite) {
  std::string out;
  out.reserve(sql.size());
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    const char c = sql[i];
    size_t end = i + 1;
    if (c == '\'' || c == '"') {
      // A literal or quoted identifier runs to its closing quote; doubled quotes stay inside.
      size_t j = i + 1;
      while (j < n && !(sql[j] == c && (j + 1 >= n || sql[j + 1] != c))) j += sql[j] == c ? 2 : 1;
      end = std::min(n, j + 1);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const size_t newline = sql.find('\n', i);
      end = newline == std::string::npos ? n : newline + 1;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t close = sql.find("*/", i + 2);
      end = close == std::string::npos ? n : close + 2;
    } else if ((c == ':' && i + 1 < n && IsNameChar(sql[i + 1])) || c == '?') {
      if (c == ':')
        while (end < n && IsNameChar(sql[end])) ++end;
      const std::string_view mark(sql.data() + i, end - i);
      if (std::optional<std::string> replacement = rewrite(mark.substr(1), c == '?')) {
        out += *replacement;
        i = end;
        continue;
      }
    }
    out.append(sql, i, end - i);
    i = end;
  }
  return out;
}

TParsedSql ParseParams(const std::string& sql) {
  TParsedSql parsed;
  int positional = 0;
  parsed.Text = RewriteParamMarks(sql, [&](std::string_view name, bool isPositional) -> std::optional<std::string> {
    std::string key(isPositional ? "?" : name);
    if (isPositional) key += std::to_string(++positional);
    parsed.Names.push_back(std::move(key));
    return "?";
  });
  return parsed;
}

}  // namespace zyl
