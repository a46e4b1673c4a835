#include "foundation/util/Retry.h"

#include <exception>
#include <thread>

namespace zyl {

void Retry(int count, const std::function<void()>& operation, const std::function<void()>& pause) {
  const int runs = count < 0 ? 1 : count + 1;
  for (int run = 1;; ++run) {
    try {
      operation();
      return;
    } catch (...) {
      if (run >= runs) throw;
    }
    if (pause) {
      pause();
    } else {
      std::this_thread::sleep_for(kRetryPause);
    }
  }
}

}  // namespace zyl
