#include "foundation/data/TableList.h"

#include "foundation/data/Connection.h"
#include "foundation/util/Strings.h"
#include "foundation/util/Utf8.h"

#include <algorithm>
#include <cctype>

namespace zyl {

namespace {

// The table name is bound, so one prepared statement serves every table.
const char* const kColumnsSql =
    "SELECT DISTINCT A.RDB$FIELD_NAME, A.RDB$FIELD_POSITION, B.RDB$FIELD_TYPE, B.RDB$FIELD_SUB_TYPE, "
    "B.RDB$CHARACTER_LENGTH, B.RDB$FIELD_SCALE, B.RDB$FIELD_PRECISION, B.RDB$SEGMENT_LENGTH, "
    "COALESCE(A.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS A LEFT JOIN RDB$FIELDS B ON B.RDB$FIELD_NAME = "
    "A.RDB$FIELD_SOURCE WHERE A.RDB$SYSTEM_FLAG = 0 AND B.RDB$SYSTEM_FLAG = 0 AND A.RDB$RELATION_NAME = ? "
    "ORDER BY A.RDB$RELATION_NAME, A.RDB$FIELD_POSITION";

const char* const kPrimaryKeySql =
    "SELECT DISTINCT A.RDB$FIELD_NAME, A.RDB$FIELD_POSITION, X.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS A JOIN "
    "RDB$RELATION_CONSTRAINTS C ON (C.RDB$RELATION_NAME = A.RDB$RELATION_NAME) JOIN RDB$FIELDS B ON "
    "(B.RDB$FIELD_NAME = A.RDB$FIELD_SOURCE) JOIN RDB$INDEX_SEGMENTS S ON (S.RDB$INDEX_NAME = C.RDB$INDEX_NAME) "
    "JOIN RDB$FIELDS X ON (X.RDB$FIELD_NAME = A.RDB$FIELD_SOURCE) WHERE C.RDB$RELATION_NAME = ? AND "
    "C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND A.RDB$FIELD_NAME = S.RDB$FIELD_NAME ORDER BY A.RDB$FIELD_POSITION";

int32_t AsInt(const fb::Value& value) {
  if (const auto* n = std::get_if<int64_t>(&value)) return static_cast<int32_t>(*n);
  return 0;
}

std::string AsText(const fb::Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return AsciiTrim(*s);
  return {};
}

}  // namespace

TColumnType ColumnTypeFromFirebird(int fieldType, int scale, int precision) {
  switch (fieldType) {
    case 14:
    case 15:
      return TColumnType::FixedText;
    case 37:
    case 38:
    case 40:
    case 41:
      return TColumnType::VarText;
    case 7:
      return TColumnType::SmallInt;
    case 8:
    case 9:
      return TColumnType::Integer;
    case 16:
      return scale != 0 || precision != 0 ? TColumnType::Double : TColumnType::BigInt;
    case 10:
    case 11:
      return TColumnType::Float;
    case 27:
      return TColumnType::Double;
    case 12:
      return TColumnType::Date;
    case 13:
      return TColumnType::Time;
    case 35:
      return TColumnType::Timestamp;
    case 261:
    case 17:
      return TColumnType::Blob;
    default:
      throw ZylInvalidArgument("Unknown Firebird field type number: \"" + std::to_string(fieldType) + "\"");
  }
}

TTable::TTable(TSQLConnection& connection, const std::string& name) : name_(AsciiUpperCase(AsciiTrim(name))) {
  connection.Run([&](fb::Transaction& tra) {
    fb::Statement& columns = connection.Prepare(tra, kColumnsSql);
    columns.Bind(0, name_);
    auto rs = columns.Open(tra);
    while (rs->Next()) {
      TFieldDefinition f;
      f.Name = AsText(rs->Get(0));
      f.Position = AsInt(rs->Get(1));
      f.SubType = AsInt(rs->Get(3));
      f.Length = AsInt(rs->Get(4));
      f.Scale = AsInt(rs->Get(5));
      f.Precision = AsInt(rs->Get(6));
      f.SegmentLength = AsInt(rs->Get(7));
      f.NotNull = AsInt(rs->Get(8)) == 1;
      f.FieldType = ColumnTypeFromFirebird(AsInt(rs->Get(2)), f.Scale, f.Precision);
      fields_.push_back(std::move(f));
    }
    rs->Close();
    if (fields_.empty()) throw ETableNotFound("Tabela \"" + name_ + "\" não possui campos");
    for (size_t i = 0; i < fields_.size(); ++i) byName_.emplace(AsciiUpperCase(fields_[i].Name), i);

    fb::Statement& key = connection.Prepare(tra, kPrimaryKeySql);
    key.Bind(0, name_);
    rs = key.Open(tra);
    while (rs->Next()) {
      TFieldDefinition f;
      f.Name = AsciiUpperCase(AsText(rs->Get(0)));
      f.Position = AsInt(rs->Get(1));
      f.FieldType = ColumnTypeFromFirebird(AsInt(rs->Get(2)));
      primaryKey_.push_back(std::move(f));
    }
    rs->Close();
  });
}

const TFieldDefinition& TTable::FieldByName(const std::string& name) const {
  if (auto it = byName_.find(name); it != byName_.end()) return fields_[it->second];
  if (auto it = byName_.find(AsciiUpperCase(AsciiTrim(name))); it != byName_.end()) return fields_[it->second];
  throw EFieldNotFound("Campo não econtrado !!!\r\nCampo: " + name + "\r\nTabela: " + name_ + " ");
}

const TTable& TTableList::Get(const std::string& tableName, TSQLConnection& connection) {
  const std::string wanted = AsciiUpperCase(AsciiTrim(tableName));
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& t : tables_)
      if (t->Name() == wanted) return *t;
  }
  // Loading queries the database; other threads keep using the cache meanwhile.
  auto loaded = std::make_unique<TTable>(connection, wanted);
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& t : tables_)
    if (t->Name() == wanted) return *t;  // another thread was first
  tables_.push_back(std::move(loaded));
  return *tables_.back();
}

size_t TTableList::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return tables_.size();
}

void TTableList::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  tables_.clear();
}

TTableList& TableList() {
  static TTableList list;
  return list;
}

bool FitsColumn(TSQLConnection& connection, const std::string& table, const std::string& column,
                std::string_view text) {
  const TFieldDefinition& field = TableList().Get(table, connection).FieldByName(column);
  if (field.FieldType != TColumnType::FixedText && field.FieldType != TColumnType::VarText) return true;
  const size_t end = text.find_last_not_of(' ');
  return Utf8Length(text.substr(0, end == std::string_view::npos ? 0 : end + 1)) <= static_cast<size_t>(field.Length);
}

TConstraint MakeConstraint(const std::string& name, const std::string& table, const std::vector<std::string>& columns,
                           const std::string& referencedTable, const std::vector<std::string>& referencedColumns,
                           int onUpdate, bool onDeleteCascade) {
  TConstraint c;
  c.Kind = TConstraintKind::ForeignKey;
  c.Name = name;
  c.Table = table;
  c.Columns = columns;
  c.ReferencedTable = referencedTable;
  c.ReferencedColumns = referencedColumns;
  c.OnUpdate = onUpdate;
  c.OnDeleteCascade = onDeleteCascade;
  return c;
}

}  // namespace zyl
