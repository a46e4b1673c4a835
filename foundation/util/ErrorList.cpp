/*
 * Keeps validation messages with optional codes in insertion order. Add and AddError both go
 * through AddWithCode, and AddAll, Assign and CreateFrom copy entries through AddError.
 */
#include "foundation/util/ErrorList.h"

#include "foundation/util/Format.h"

namespace zyl {

TErrorList TErrorList::CreateFrom(const TErrorList& other) {
  TErrorList list;
  list.AddAll(other);
  return list;
}

void TErrorList::AddWithCode(int32_t code, const std::string& message) {
  // Grows by 4 entries at a time, as validations add a few messages each.
  if (items_.size() == items_.capacity()) items_.reserve(items_.capacity() + 4);
  items_.push_back(TError{code, message});
}

void TErrorList::AddAll(const TErrorList& other) {
  if (&other == this) {
    // Iterating over a copy keeps the loop off the vector it appends to, whose growth would
    // invalidate the iterators; the list ends up holding each entry twice.
    const std::vector<TError> copy = items_;
    for (const TError& e : copy) AddError(e);
    return;
  }
  for (const TError& e : other.items_) AddError(e);
}

void TErrorList::Assign(const TErrorList& other) {
  if (&other == this) return;
  Clear();
  AddAll(other);
}

TError TErrorList::Get(int index) const {
  const int count = Count();
  // With three entries, -1 maps to 2, while -4 maps to -1 and raises with -4 in the message.
  const int position = index < 0 ? count + index : index;
  if (position < 0 || position >= count) throw EListError(Format("List index out of bounds (%d)", index));
  return items_[static_cast<size_t>(position)];
}

std::string TErrorList::GetText() const {
  std::string text;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += items_[i].Message;
  }
  return text;
}

}  // namespace zyl
