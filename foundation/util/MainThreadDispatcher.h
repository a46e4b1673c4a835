#pragma once

// Work that other threads hand to the main thread. The main loop calls Pump() every step (about
// every 100 ms); items run there in the order they fall due. This takes the place of posting
// messages to a window of the main thread and of that window's timers.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace zyl {

class TMainThreadDispatcher {
public:
  using TClock = std::chrono::steady_clock;

  // The process-wide dispatcher.
  static TMainThreadDispatcher& Instance();

  TMainThreadDispatcher() = default;
  TMainThreadDispatcher(const TMainThreadDispatcher&) = delete;
  TMainThreadDispatcher& operator=(const TMainThreadDispatcher&) = delete;

  // Queues fn to run on the main thread at its next Pump().
  void Post(std::function<void()> fn);
  // Queues fn to run at the first Pump() after `delay` has passed.
  void PostDelayed(std::function<void()> fn, std::chrono::milliseconds delay);

  // Runs fn on the main thread and waits for it. Gives up, without running fn, when stopRequested
  // answers true before the main thread has started it, and then returns false. Once started, fn is
  // always waited for (it may use the caller's data). An exception of fn is raised here.
  // Called on the pumping thread itself, fn runs at once.
  bool Call(std::function<void()> fn, const std::function<bool()>& stopRequested);

  // Runs every item that is due, on the calling thread, which becomes the main thread. Items that
  // those items post run at a later Pump(). An exception of a posted item is dropped, so that no
  // queued work can end the main loop.
  void Pump();

  // Items waiting to run (due or not).
  std::size_t PendingCount() const;

private:
  struct TItem {
    std::function<void()> fn;
  };
  using TKey = std::pair<TClock::time_point, std::uint64_t>;

  void Enqueue(std::function<void()> fn, TClock::time_point due);

  mutable std::mutex mutex_;
  std::map<TKey, TItem> items_;  // ordered by due time, then by posting order
  std::uint64_t sequence_ = 0;
  std::atomic<std::thread::id> mainThread_{};
};

}  // namespace zyl
