#pragma once

// The test thread plays the main thread: it runs what other threads queued for it until a
// condition holds, so tests wait for an outcome rather than for a fixed time.

#include "foundation/util/MainThreadDispatcher.h"

#include <chrono>
#include <thread>

namespace mardo::test {

// Whether the condition came true before the timeout.
template <class Pred>
bool PumpUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    zyl::TMainThreadDispatcher::Instance().Pump();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

inline void PumpFor(std::chrono::milliseconds span) {
  PumpUntil([] { return false; }, span);
}

}  // namespace mardo::test
