#include "api/app/JsonUtils.h"

#include "api/web/HttpText.h"
#include "foundation/data/Query.h"
#include "foundation/data/TableList.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <ibase.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace mardo {

namespace {

// Validates UTF-8 and replaces every character outside Windows-1252 by '?'; nothing when malformed.
std::optional<std::string> ToWindows1252Range(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> cp = zyl::NextCodePoint(text, pos);
    if (!cp) return std::nullopt;
    if (zyl::ToWin1252(*cp)) {
      out.append(text.substr(start, pos - start));
    } else {
      out += '?';
    }
  }
  return out;
}

// Whether arrays and objects nest deeper than the limit (brackets inside strings do not count).
bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

bool ParseInt64(std::string_view text, std::int64_t& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

bool ParseDouble(std::string_view text, double& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty();
}

// The text form of a scalar: texts as they are, numbers as the JSON text writes them, booleans as
// "true"/"false"; null gives nothing, objects and arrays their JSON text.
std::string TextForm(const TJsonValue& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return zyl::JsonToText(value);
}

TJsonValue::iterator FindPair(TJsonValue& object, std::string_view name) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (SameText(it.key(), name)) return it;
  }
  return object.end();
}

// The names of an object, kept as the positions of its pairs: each name stays where the pair has it.
struct ByName {
  using is_transparent = void;
  const TJsonValue::object_t* pairs = nullptr;
  std::string_view operator()(std::string_view name) const noexcept { return name; }
  std::string_view operator()(std::size_t position) const noexcept { return (pairs->begin() + position)->first; }
};
struct NameHash : ByName {
  template <typename Key>
  std::size_t operator()(const Key& key) const noexcept {
    return std::hash<std::string_view>{}(ByName::operator()(key));
  }
};
struct SameName : ByName {
  template <typename Left, typename Right>
  bool operator()(const Left& left, const Right& right) const noexcept {
    return ByName::operator()(left) == ByName::operator()(right);
  }
};
using Positions = std::unordered_set<std::size_t, NameHash, SameName>;

// Builds the document as the library's DOM parser does, except that a name repeated in one object keeps its
// first pair: the later pair's value is read and dropped. (The library's parser with a callback does the same,
// but scans an array's elements again at the end of each object in it: a body of many items took seconds.)
class FirstPairWins {
public:
  explicit FirstPairWins(TJsonValue& root) : root_(root) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool value) { return Put(value); }
  bool number_integer(TJsonValue::number_integer_t value) { return Put(value); }
  bool number_unsigned(TJsonValue::number_unsigned_t value) { return Put(value); }
  bool number_float(TJsonValue::number_float_t value, const std::string&) { return Put(value); }
  bool string(TJsonValue::string_t& value) { return Put(std::move(value)); }
  bool binary(TJsonValue::binary_t& value) { return Put(TJsonValue(std::move(value))); }
  bool start_object(std::size_t) { return Open(TJsonValue::object()); }
  bool start_array(std::size_t) { return Open(TJsonValue::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(TJsonValue::string_t& name) {
    if (skipping_ > 0) return true;
    Container& object = open_.back();
    TJsonValue::object_t& pairs = object.value->get_ref<TJsonValue::object_t&>();
    if (object.Has(pairs, name)) {
      dropNext_ = true;
      return true;
    }
    // Appended by the pairs' own vector: the object's insert and [] first scan every name it has, which made
    // a body of one object of many names cost minutes.
    slot_ = &pairs.emplace_back(std::move(name), nullptr).second;  // filled by the value that follows
    object.Added(pairs);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
  // An open array or object. A few names are scanned; past them an object's names are looked up by hash.
  struct Container {
    TJsonValue* value;
    Positions names;

    // Whether the object has the name already.
    bool Has(const TJsonValue::object_t& pairs, const std::string& name) {
      constexpr std::size_t kScanned = 8;
      if (pairs.size() < kScanned) {
        return std::any_of(pairs.begin(), pairs.end(), [&name](const auto& pair) { return pair.first == name; });
      }
      if (names.empty()) {
        names = Positions(2 * pairs.size(), NameHash{{&pairs}}, SameName{{&pairs}});
        for (std::size_t position = 0; position < pairs.size(); ++position) names.insert(position);
      }
      return names.find(std::string_view(name)) != names.end();
    }
    // After a pair was appended to the object.
    void Added(const TJsonValue::object_t& pairs) {
      if (!names.empty()) names.insert(pairs.size() - 1);
    }
  };

  // Where the next value goes: the root, the open array's end, or the slot of the open object's last name.
  TJsonValue* Place(TJsonValue&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    if (TJsonValue& container = *open_.back().value; container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }
  bool Put(TJsonValue value) {
    if (skipping_ > 0) return true;
    if (dropNext_) {
      dropNext_ = false;
      return true;
    }
    Place(std::move(value));
    return true;
  }
  bool Open(TJsonValue container) {
    if (skipping_ > 0 || dropNext_) {
      dropNext_ = false;
      ++skipping_;
      return true;
    }
    open_.push_back({Place(std::move(container)), {}});
    return true;
  }
  bool Close() {
    if (skipping_ > 0) {
      --skipping_;
    } else {
      open_.pop_back();
    }
    return true;
  }

  TJsonValue& root_;
  // The open arrays and objects, innermost last; an element is only added to the innermost, so the others
  // do not move.
  std::vector<Container> open_;
  TJsonValue* slot_ = nullptr;
  bool dropNext_ = false;  // the value of a repeated name comes next
  int skipping_ = 0;       // depth inside a dropped array or object
};

}  // namespace

void ReplaceField(TJsonValue& object, std::string_view name, TJsonValue value) {
  std::string key(name);
  auto it = FindPair(object, name);
  if (it != object.end()) {
    key = it.key();
    object.erase(it);
  }
  object[key] = std::move(value);
}

bool FitsWindows1252(std::string_view text) {
  const std::optional<std::string> narrowed = ToWindows1252Range(text);
  return narrowed && *narrowed == text;
}

bool FitsColumnText(const std::string& table, const std::string& column, std::string_view text) {
  zyl::TPooledConnection connection;
  return zyl::FitsColumn(*connection, table, column, text);
}

std::string TooLongMessage(std::string_view field) {
  return std::string(field) + " maior que o tamanho permitido.";
}

std::optional<TJsonValue> ParseBody(std::string_view text) {
  const std::optional<std::string> narrowed = ToWindows1252Range(text);
  if (!narrowed || narrowed->empty() || NestsDeeperThan(*narrowed, kMaxBodyDepth)) return std::nullopt;
  TJsonValue parsed;
  FirstPairWins builder(parsed);
  if (!TJsonValue::sax_parse(*narrowed, &builder) || !parsed.is_object()) return std::nullopt;
  return parsed;
}

const TJsonValue* FindField(const TJsonValue& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (SameText(it.key(), name)) return &it.value();
  }
  return nullptr;
}

bool HasField(const TJsonValue& object, std::string_view name) {
  return FindField(object, name) != nullptr;
}

std::string TextField(const TJsonValue& object, std::string_view name, std::string_view defaultValue) {
  const TJsonValue* field = FindField(object, name);
  if (!field || field->is_null()) return std::string(defaultValue);
  return TextForm(*field);
}

std::int64_t IntegerField(const TJsonValue& object, std::string_view name, std::int64_t defaultValue) {
  const TJsonValue* field = FindField(object, name);
  if (!field) return defaultValue;
  if (field->is_number_integer()) return field->get<std::int64_t>();
  if (field->is_number_unsigned()) {
    const auto value = field->get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? defaultValue
               : static_cast<std::int64_t>(value);
  }
  if (field->is_number_float()) {
    const double value = std::trunc(field->get<double>());
    // Beyond ±2^63 the conversion is undefined.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return defaultValue;
    return static_cast<std::int64_t>(value);
  }
  if (field->is_boolean()) return field->get<bool>() ? 1 : 0;
  if (field->is_string()) {
    std::int64_t value = 0;
    return ParseInt64(zyl::Trim(field->get<std::string>()), value) ? value : defaultValue;
  }
  return defaultValue;
}

double NumberField(const TJsonValue& object, std::string_view name, double defaultValue) {
  const TJsonValue* field = FindField(object, name);
  if (!field) return defaultValue;
  if (field->is_number()) return field->get<double>();
  if (field->is_boolean()) return field->get<bool>() ? 1 : 0;
  if (field->is_string()) {
    double value = 0;
    return ParseDouble(zyl::Trim(field->get<std::string>()), value) && std::isfinite(value) ? value : defaultValue;
  }
  return defaultValue;
}

bool BooleanField(const TJsonValue& object, std::string_view name, bool defaultValue) {
  const TJsonValue* field = FindField(object, name);
  if (!field) return defaultValue;
  if (field->is_boolean()) return field->get<bool>();
  if (field->is_number()) return field->get<double>() != 0;
  if (field->is_string()) return SameText(field->get<std::string>(), "true");
  return defaultValue;
}

void NormalizeIntegerField(TJsonValue& object, std::string_view name, std::int64_t defaultValue) {
  if (!object.is_object()) return;
  const TJsonValue* field = FindField(object, name);
  std::int64_t value = defaultValue;
  if (field && !ParseInt64(zyl::Trim(TextForm(*field)), value)) value = defaultValue;
  ReplaceField(object, name, value);
}

void NormalizeArrayField(TJsonValue& object, std::string_view name) {
  if (!object.is_object()) return;
  auto it = FindPair(object, name);
  if (it == object.end()) {
    object[std::string(name)] = TJsonValue::array();
    return;
  }
  TJsonValue& old = it.value();
  if (old.is_array()) return;
  TJsonValue array = TJsonValue::array();
  if (old.is_string()) {
    std::string text = zyl::Trim(old.get<std::string>());
    if (!text.empty()) array.push_back(std::move(text));
  } else if (old.is_object()) {
    array.push_back(std::move(old));
  } else if (!old.is_null()) {
    array.push_back(TextForm(old));
  }
  ReplaceField(object, name, std::move(array));
}

void FlavoursFromText(std::string_view text, TJsonValue& array) {
  if (text.empty()) return;
  for (;;) {
    const std::size_t comma = text.find(',');
    TJsonValue flavour = TJsonValue::object();
    flavour["id_sabor"] = 0;
    flavour["descricao"] = zyl::Trim(text.substr(0, comma));
    array.push_back(std::move(flavour));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

std::string FlavoursAsText(const TJsonValue& object) {
  const TJsonValue* flavours = FindField(object, "sabores");
  if (!flavours) return {};
  if (flavours->is_string()) return flavours->get<std::string>();
  if (!flavours->is_array()) return {};
  std::string text;
  bool first = true;
  for (const TJsonValue& element : *flavours) {
    std::string description;
    if (element.is_object()) {
      description = TextField(element, "descricao");
    } else if (element.is_string() || element.is_number() || element.is_boolean()) {
      description = TextForm(element);
    } else {
      continue;
    }
    if (!first) text += ", ";
    text += description;
    first = false;
  }
  return text;
}

TJsonValue FieldToJson(zyl::TField& field) {
  if (field.IsNull()) return "";
  const zyl::Variant value = field.Value();
  switch (value.Type()) {
    case zyl::TVarType::Integer:
    case zyl::TVarType::Int64:
      return value.AsInt64();
    case zyl::TVarType::Double:
    case zyl::TVarType::Currency:
      return value.AsFloat();
    case zyl::TVarType::DateTime: {
      const unsigned type = field.Column().type;
      const char* pattern = type == SQL_TYPE_DATE   ? "dd/mm/yyyy"
                            : type == SQL_TYPE_TIME ? "hh:nn:ss"
                                                    : "dd/mm/yyyy hh:nn:ss";
      return zyl::FormatDateTime(pattern, value.AsDateTime(), zyl::DisplayFormatSettings());
    }
    default:
      return field.AsString();
  }
}

void RowsToArray(zyl::IDataSet& dataSet, TJsonValue& array) {
  while (!dataSet.Eof()) {
    TJsonValue row = TJsonValue::object();
    for (zyl::TField& field : dataSet.Fields()) row[zyl::LowerCase(field.FieldName())] = FieldToJson(field);
    array.push_back(std::move(row));
    dataSet.Next();
  }
}

void NormalizeOrderItem(TJsonValue& item) {
  NormalizeArrayField(item, "sabores");
  NormalizeArrayField(item, "complementos");
}

void NormalizeOrderPayload(TJsonValue& order) {
  NormalizeIntegerField(order, "idregistro", 0);
  NormalizeArrayField(order, "pagamentos");
  NormalizeArrayField(order, "itens");
  if (!order.is_object()) return;
  if (auto items = FindPair(order, "itens"); items != order.end() && items.value().is_array()) {
    for (TJsonValue& item : items.value()) NormalizeOrderItem(item);
  }
}

void WriteJson(TResponse& response, const TJsonValue& value) {
  response.SetContentType("application/json");
  response.AddBodyLine(zyl::JsonToText(value));
}

}  // namespace mardo
