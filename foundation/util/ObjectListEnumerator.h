#pragma once

// An enumerator that owns the list it walks: collection functions return one over freshly loaded
// records, and the records go when the last reference to the enumerator goes.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zyl {

template <class T>
class TObjectListEnumerator {
public:
  using TList = std::vector<std::unique_ptr<T>>;

  explicit TObjectListEnumerator(TList items) : items_(std::move(items)) {}

  static std::shared_ptr<TObjectListEnumerator> Create(TList items) {
    return std::make_shared<TObjectListEnumerator>(std::move(items));
  }

  // Steps to the next item; false once past the last.
  bool MoveNext() {
    if (position_ + 1 >= static_cast<std::ptrdiff_t>(items_.size())) return false;
    ++position_;
    return true;
  }
  // The item at the position; std::out_of_range before the first MoveNext or past the end.
  T& Current() const {
    if (position_ < 0) throw std::out_of_range("TObjectListEnumerator: sem item corrente");
    return *items_.at(static_cast<std::size_t>(position_));
  }
  void Reset() { position_ = -1; }
  std::ptrdiff_t Position() const { return position_; }
  std::size_t Count() const { return items_.size(); }

  // Range-for over the items, independent of the position.
  class TIterator {
  public:
    explicit TIterator(typename TList::const_iterator it) : it_(it) {}
    T& operator*() const { return **it_; }
    TIterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const TIterator& other) const = default;

  private:
    typename TList::const_iterator it_;
  };
  TIterator begin() const { return TIterator(items_.begin()); }
  TIterator end() const { return TIterator(items_.end()); }

private:
  TList items_;
  std::ptrdiff_t position_ = -1;
};

}  // namespace zyl
