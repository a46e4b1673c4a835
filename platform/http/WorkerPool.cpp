#include "platform/http/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace platform::http {

WorkerPool::WorkerPool(std::size_t minThreads, std::size_t maxThreads, std::chrono::milliseconds growthDelay,
                       std::function<void()> threadStarted)
    : minThreads_(std::min(minThreads, std::max<std::size_t>(maxThreads, 1))),
      maxThreads_(std::max<std::size_t>(maxThreads, 1)),
      growthDelay_(growthDelay),
      threadStarted_(std::move(threadStarted)) {}

WorkerPool::~WorkerPool() {
  Stop();
}

void WorkerPool::Start() {
  std::unique_lock lock(mutex_);
  stopping_ = false;
  while (threads_.size() < minThreads_) Spawn();
  started_.wait(lock, [this] { return warming_ == 0; });
}

void WorkerPool::Stop() {
  BeginStop();
  while (!WaitStopped(std::chrono::hours(1))) {
  }
}

void WorkerPool::BeginStop() {
  std::deque<Queued> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  workAvailable_.notify_all();
  dropped.clear();  // outside the lock: dropping a task may close its socket
}

bool WorkerPool::WaitStopped(std::chrono::milliseconds timeout) {
  std::vector<std::thread> threads;
  {
    std::unique_lock lock(mutex_);
    if (!ended_.wait_for(lock, timeout, [this] { return live_ == 0; })) return false;
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
  std::lock_guard lock(mutex_);
  idle_ = 0;
  return true;
}

std::size_t WorkerPool::Busy() const {
  std::lock_guard lock(mutex_);
  return live_ - std::min(live_, idle_);
}

void WorkerPool::Post(std::unique_ptr<Task> task) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    lock.unlock();
    return;  // the task is dropped
  }
  queue_.push_back({std::move(task), Clock::now()});
  if (idle_ >= queue_.size()) {
    workAvailable_.notify_one();
  } else if (threads_.empty()) {
    Spawn();
  }
}

bool WorkerPool::Starved() const {
  return !stopping_ && idle_ < queue_.size() && threads_.size() < maxThreads_;
}

void WorkerPool::Grow(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (!Starved()) return;
  // The oldest waiting task is the first one no free thread will take.
  const Clock::time_point since = std::max(queue_[idle_].since, lastSpawn_);
  if (now - since >= growthDelay_) Spawn();
}

std::optional<WorkerPool::Clock::time_point> WorkerPool::NextGrowth() const {
  std::lock_guard lock(mutex_);
  if (!Starved()) return std::nullopt;
  return std::max(queue_[idle_].since, lastSpawn_) + growthDelay_;
}

std::size_t WorkerPool::ThreadCount() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void WorkerPool::Spawn() {
  ++idle_;
  ++warming_;
  ++live_;
  lastSpawn_ = Clock::now();
  threads_.emplace_back([this] { ThreadLoop(); });
}

void WorkerPool::ThreadLoop() {
  if (threadStarted_) {
    try {
      threadStarted_();
    } catch (...) {
      // The thread serves anyway; whatever failed is tried again by the tasks that need it.
    }
  }
  std::unique_lock lock(mutex_);
  if (--warming_ == 0) started_.notify_all();
  for (;;) {
    workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      --idle_;  // it leaves as a free thread: the busy ones are the rest
      if (--live_ == 0) ended_.notify_all();
      return;
    }
    std::unique_ptr<Task> task = std::move(queue_.front().task);
    queue_.pop_front();
    --idle_;
    lock.unlock();
    try {
      task->Run();
    } catch (...) {
      // A failing task ends only itself.
    }
    // Free again before the task is destroyed: destroying a connection's task closes it, and a
    // client that then reconnects at once must find this thread waiting instead of making the pool grow.
    lock.lock();
    ++idle_;
    lock.unlock();
    task.reset();
    lock.lock();
  }
}

}  // namespace platform::http
