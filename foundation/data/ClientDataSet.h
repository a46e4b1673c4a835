#pragma once

// A dataset of rows in memory with declared fields, as editing grids and report forms receive from the
// records: created (or recreated) with its field definitions, emptied, filled row by row. Values are held as
// the kind of their field (a text cut to its size), so a reader sees what a typed field would give.

#include "foundation/data/ActiveCollection.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace zyl {

struct TFieldDef {
  std::string Name;
  TFieldKind Kind = TFieldKind::String;
  int Size = 0;  // characters of a text field; 0 for no limit
};

class TClientDataSet : public IEditableDataSet {
public:
  TClientDataSet() = default;
  TClientDataSet(const TClientDataSet&) = delete;
  TClientDataSet& operator=(const TClientDataSet&) = delete;

  // Drops every row and field, then declares the fields.
  void CreateDataSet(std::vector<TFieldDef> fields);
  // Drops every row; the fields stay.
  void EmptyDataSet();
  const std::vector<TFieldDef>& FieldDefs() const { return defs_; }

  // IEditableDataSet: Append starts a row of NULLs at the end and makes it current.
  void Append() override;
  void Post() override {}

  void Next() override;
  void First() override { row_ = 0; }
  bool Active() const override { return !defs_.empty(); }
  // Rows in memory have no query fields: values are read with GetFieldValue.
  std::vector<TField>& Fields() override { return noFields_; }
  // Raises EDatabaseError: see Fields.
  TField& FieldByName(const std::string& name) override;
  bool Bof() const override { return row_ == 0; }
  bool Eof() const override { return row_ >= rows_.size(); }
  int32_t RecNo() const override { return static_cast<int32_t>(row_) + 1; }
  bool IsEmpty() const override { return rows_.empty(); }
  int32_t RecordCount() override { return static_cast<int32_t>(rows_.size()); }
  bool FieldExists(const std::string& name) const override { return IndexOf(name) >= 0; }
  // The current row's value; raises EDatabaseError for an unknown field or when there is no current row.
  Variant GetFieldValue(const std::string& name) override;
  // Converts the value to the field's kind (Null stays Null; a text longer than the field is cut).
  void SetFieldValue(const std::string& name, const Variant& value) override;
  void Open() override { row_ = 0; }

private:
  int IndexOf(const std::string& name) const;
  size_t FieldIndex(const std::string& name) const;
  std::vector<Variant>& CurrentRow();

  std::vector<TFieldDef> defs_;
  std::vector<std::vector<Variant>> rows_;
  std::vector<TField> noFields_;
  size_t row_ = 0;
};

}  // namespace zyl
