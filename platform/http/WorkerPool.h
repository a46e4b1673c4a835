#pragma once

// Worker threads that run tasks in the order they were posted. The pool starts a minimum of threads
// and grows up to a maximum, one thread at a time, while tasks wait longer than a growth delay for a
// free thread: threads beyond the cores do not make work that keeps the processor busy go faster, but
// they keep answers flowing while other threads wait on something slow. Threads are kept until Stop,
// so what a thread keeps in its thread-local storage (the database layer keeps one Firebird
// attachment per thread) serves every task it runs.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::http {

class WorkerPool {
public:
  using Clock = std::chrono::steady_clock;

  // One unit of work. Destroying a task that never ran drops it (Stop does, for those still queued).
  class Task {
  public:
    virtual ~Task() = default;
    // On a worker thread; exceptions are swallowed, so that a failing task ends only itself.
    virtual void Run() = 0;
  };

  // `threadStarted` runs first on every new thread, before it takes a task; its exceptions are ignored.
  WorkerPool(std::size_t minThreads, std::size_t maxThreads, std::chrono::milliseconds growthDelay,
             std::function<void()> threadStarted);
  ~WorkerPool();  // Stop()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts the minimum of threads and returns once each has run `threadStarted`.
  void Start();
  // Queues the task; with no thread at all (a minimum of 0) one is started at once.
  void Post(std::unique_ptr<Task> task);
  // Adds a thread when a task has waited the growth delay for a free one (and no thread was added
  // within that delay). Call it no later than NextGrowth().
  void Grow(Clock::time_point now);
  // When Grow has something to decide: nothing while every waiting task has a free thread.
  std::optional<Clock::time_point> NextGrowth() const;
  // Drops the queued tasks, lets running ones finish and joins every thread.
  void Stop();
  // The same in two steps, so that the caller can do something about tasks that do not finish: from
  // BeginStop no task starts (queued and later ones are dropped); WaitStopped waits up to `timeout` for
  // the running ones and joins every thread once none runs (true).
  void BeginStop();
  bool WaitStopped(std::chrono::milliseconds timeout);
  // Threads still inside a task.
  std::size_t Busy() const;

  // Threads created so far.
  std::size_t ThreadCount() const;

private:
  struct Queued {
    std::unique_ptr<Task> task;
    Clock::time_point since;
  };

  void Spawn();  // with mutex_ held
  void ThreadLoop();
  bool Starved() const;  // with mutex_ held: a task waits with no free thread, and the maximum allows one

  const std::size_t minThreads_;
  const std::size_t maxThreads_;
  const std::chrono::milliseconds growthDelay_;
  std::function<void()> threadStarted_;

  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable started_;
  std::condition_variable ended_;
  std::deque<Queued> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;     // threads not running a task (counted from their creation)
  std::size_t warming_ = 0;  // threads still running `threadStarted`
  std::size_t live_ = 0;     // threads not yet out of their loop
  Clock::time_point lastSpawn_{};
  bool stopping_ = false;
};

}  // namespace platform::http
