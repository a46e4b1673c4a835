#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace zyl {

// A multicast callback: every added function is called, in the order added.
template <class... Args>
class TDelegate {
public:
  using TFunction = std::function<void(Args...)>;

  void Add(TFunction function) { functions_.push_back(std::move(function)); }
  std::size_t Count() const { return functions_.size(); }

  void Invoke(Args... args) const {
    for (const auto& function : functions_) function(args...);
  }

private:
  std::vector<TFunction> functions_;
};

}  // namespace zyl
