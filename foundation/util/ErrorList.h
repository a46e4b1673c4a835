#pragma once

// The messages a validation gathers: records and collections add one entry per problem, and the caller
// shows the joined text or raises one exception carrying it.

#include "foundation/util/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zyl {

// An index outside a list.
ZYL_DECLARE_EXCEPTION(EListError, ZylException);

struct TError {
  int32_t Code = 0;  // 0 when none is given
  std::string Message;
};

class TErrorList {
public:
  TErrorList() = default;
  // A list holding copies of the other list's entries.
  static TErrorList CreateFrom(const TErrorList& other);

  void Add(const std::string& message) { AddWithCode(0, message); }
  void AddWithCode(int32_t code, const std::string& message);
  void AddError(const TError& error) { AddWithCode(error.Code, error.Message); }
  // Appends copies of the other list's entries, in order.
  void AddAll(const TErrorList& other);
  // Clear, then AddAll.
  void Assign(const TErrorList& other);
  // Removes the entries; the capacity stays.
  void Clear() { items_.clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  size_t Capacity() const { return items_.capacity(); }
  // A copy of the entry; a negative index counts from the end (-1 is the last). Raises EListError
  // "List index out of bounds (<index>)" outside the list.
  TError Get(int index) const;
  // The messages in order joined by CR LF; empty for an empty list.
  std::string GetText() const;

private:
  std::vector<TError> items_;
};

}  // namespace zyl
