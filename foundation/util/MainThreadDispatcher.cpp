/*
 * Queues work from any thread in a map keyed by due time and a sequence number, and runs it when
 * the main loop calls Pump. Post files items under the earliest time point, so they sort before
 * every delayed item, and the sequence number keeps equal times in posting order. Call wraps its
 * function with a shared state, so a waiting thread can cancel an item the main thread has not
 * started yet.
 */
#include "foundation/util/MainThreadDispatcher.h"

#include <condition_variable>
#include <exception>
#include <vector>

namespace zyl {

namespace {

// What a blocked Call() and the main thread share.
struct TCallState {
  std::mutex mutex;
  std::condition_variable done;
  bool started = false;
  bool finished = false;
  // Set only by the waiting thread and read by the queued item under the same mutex, so either
  // started or cancelled wins and never both.
  bool cancelled = false;
  std::exception_ptr failure;
};

// How often a waiting Call asks stopRequested again while the item has not started.
constexpr std::chrono::milliseconds kStopCheckInterval{20};

}  // namespace

TMainThreadDispatcher& TMainThreadDispatcher::Instance() {
  static TMainThreadDispatcher instance;
  return instance;
}

void TMainThreadDispatcher::Enqueue(std::function<void()> fn, TClock::time_point due) {
  std::lock_guard lock(mutex_);
  items_.emplace(TKey{due, sequence_++}, TItem{std::move(fn)});
}

void TMainThreadDispatcher::Post(std::function<void()> fn) {
  Enqueue(std::move(fn), TClock::time_point::min());
}

void TMainThreadDispatcher::PostDelayed(std::function<void()> fn, std::chrono::milliseconds delay) {
  Enqueue(std::move(fn), TClock::now() + delay);
}

bool TMainThreadDispatcher::Call(std::function<void()> fn, const std::function<bool()>& stopRequested) {
  // Pump sets mainThread_ on its first run; before that no thread matches, so Call always posts
  // and waits.
  if (mainThread_.load() == std::this_thread::get_id()) {
    fn();
    return true;
  }
  // Shared with the queued item, so a cancelled item that runs after Call has returned still finds
  // live state.
  auto state = std::make_shared<TCallState>();
  Post([state, fn = std::move(fn)] {
    {
      std::lock_guard lock(state->mutex);
      if (state->cancelled) return;
      state->started = true;
    }
    try {
      fn();
    } catch (...) {
      state->failure = std::current_exception();
    }
    std::lock_guard lock(state->mutex);
    state->finished = true;
    state->done.notify_all();
  });

  std::unique_lock lock(state->mutex);
  while (!state->finished) {
    if (!state->started) {
      // stopRequested runs without the lock, so a slow answer cannot hold up the main thread's
      // start check.
      lock.unlock();
      const bool stop = stopRequested && stopRequested();
      lock.lock();
      if (stop && !state->started) {
        state->cancelled = true;  // the queued item finds this and does nothing
        return false;
      }
    }
    state->done.wait_for(lock, kStopCheckInterval);
  }
  if (state->failure) std::rethrow_exception(state->failure);
  return true;
}

void TMainThreadDispatcher::Pump() {
  mainThread_.store(std::this_thread::get_id());
  std::vector<TItem> due;
  {
    std::lock_guard lock(mutex_);
    const auto now = TClock::now();
    auto end = items_.begin();
    while (end != items_.end() && end->first.first <= now) ++end;
    due.reserve(static_cast<std::size_t>(std::distance(items_.begin(), end)));
    // Moved out and erased under the lock, then run after it is released, so items can Post
    // without deadlocking.
    for (auto it = items_.begin(); it != end; ++it) due.push_back(std::move(it->second));
    items_.erase(items_.begin(), end);
  }
  for (auto& item : due) {
    try {
      item.fn();
    } catch (...) {
      // Dropped: queued work must not end the main loop.
    }
  }
}

std::size_t TMainThreadDispatcher::PendingCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace zyl
