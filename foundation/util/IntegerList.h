#pragma once

#include <cstddef>
#include <vector>

namespace zyl {

// A growable list of integers read by index.
class TIntegerList {
public:
  void Add(int value) { items_.push_back(value); }
  int operator[](std::size_t index) const { return items_.at(index); }
  std::size_t Count() const { return items_.size(); }
  void Clear() { items_.clear(); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

private:
  std::vector<int> items_;
};

}  // namespace zyl
