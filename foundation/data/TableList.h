#pragma once

// Column declarations of the database's tables, read from the system tables once per table and kept
// for the whole process: the statement builder renders values by them.

#include "foundation/util/Exception.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zyl {

class TSQLConnection;

ZYL_DECLARE_EXCEPTION(ZylInvalidArgument, ZylException);
ZYL_DECLARE_EXCEPTION(EFieldNotFound, ZylException);
ZYL_DECLARE_EXCEPTION(ETableNotFound, ZylException);

// Column types, numbered as the builder and the callers know them.
enum class TColumnType : uint8_t {
  FixedText = 0,
  VarText = 1,
  SmallInt = 2,
  Integer = 3,
  BigInt = 4,
  Float = 5,
  Double = 6,  // double precision, or an exact numeric stored as big integer
  Date = 7,
  Time = 8,
  Timestamp = 9,
  Blob = 10,
};

// Maps RDB$FIELD_TYPE; raises ZylInvalidArgument for a number it does not know.
TColumnType ColumnTypeFromFirebird(int fieldType, int scale = 0, int precision = 0);

struct TFieldDefinition {
  std::string Name;
  int32_t Position = 0;
  TColumnType FieldType = TColumnType::VarText;
  int32_t SubType = 0;
  int32_t Length = 0;  // characters (RDB$CHARACTER_LENGTH), 0 for non-text columns
  int32_t Scale = 0;   // zero or negative
  int32_t Precision = 0;
  int32_t SegmentLength = 0;
  bool NotNull = false;
};

class TTable {
public:
  // Reads the columns and the primary key of the table on the connection.
  TTable(TSQLConnection& connection, const std::string& name);

  const std::string& Name() const { return name_; }
  const std::vector<TFieldDefinition>& Fields() const { return fields_; }
  const std::vector<TFieldDefinition>& PrimaryKey() const { return primaryKey_; }
  // Case-insensitive; raises EFieldNotFound for a column the table lacks.
  const TFieldDefinition& FieldByName(const std::string& name) const;

private:
  std::string name_;
  std::vector<TFieldDefinition> fields_;
  std::vector<TFieldDefinition> primaryKey_;
  std::unordered_map<std::string, size_t> byName_;  // upper-case name -> index in fields_
};

class TTableList {
public:
  // The cached table of that name (any case), loaded on the connection when first asked for.
  const TTable& Get(const std::string& tableName, TSQLConnection& connection);
  size_t Count() const;
  // Forgets every table (a program that switches databases; tests).
  void Clear();

private:
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<TTable>> tables_;
};

// The process-wide cache.
TTableList& TableList();

// True when the text, less its trailing blanks, has no more characters than the text column declares. Only
// then may it be bound to a comparison with the column: the engine refuses a longer value ("string right
// truncation"), which could equal no row anyway. Columns of other types: always true.
bool FitsColumn(TSQLConnection& connection, const std::string& table, const std::string& column, std::string_view text);

enum class TConstraintKind { PrimaryKey, ForeignKey };

struct TConstraint {
  TConstraintKind Kind = TConstraintKind::ForeignKey;
  std::string Name;
  std::string Table;
  std::vector<std::string> Columns;
  std::string ReferencedTable;
  std::vector<std::string> ReferencedColumns;
  int OnUpdate = 0;  // 2: cascade
  bool OnDeleteCascade = false;
};

TConstraint MakeConstraint(const std::string& name, const std::string& table, const std::vector<std::string>& columns,
                           const std::string& referencedTable, const std::vector<std::string>& referencedColumns,
                           int onUpdate, bool onDeleteCascade);

}  // namespace zyl
