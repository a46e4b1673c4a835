#pragma once

// Pairwise merge of a list: items that can be combined collapse into one.

#include <cstddef>
#include <memory>
#include <vector>

namespace zyl {

// For every slot i, and within it every slot j, in order: when both slots hold an item and the
// items are different objects, merge(item i, item j) is called; a non-empty result replaces slot i
// (and is item i for the rest of the inner pass) and slot j is emptied. Finally the empty slots are
// removed. Lists of fewer than 2 items are left alone.
//
// P is a pointer-like element (std::unique_ptr, std::shared_ptr or a plain pointer); with
// std::unique_ptr the replaced and emptied items are destroyed, with plain pointers nothing is.
// merge takes (const T&, const T&) and returns a P.
template <class P, class Merge>
void MergePairs(std::vector<P>& list, Merge&& merge) {
  if (list.size() < 2) return;
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (!list[i] || !list[j] || std::to_address(list[i]) == std::to_address(list[j])) continue;
      P merged = merge(*list[i], *list[j]);
      if (!merged) continue;
      list[i] = std::move(merged);
      list[j] = nullptr;
    }
  }
  std::erase_if(list, [](const P& item) { return !item; });
}

}  // namespace zyl
