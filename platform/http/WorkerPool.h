#pragma once

// Worker threads that run tasks in the order they were posted. The pool starts a minimum of threads
// and grows on demand up to a maximum; threads are kept until Stop, so what a thread keeps in its
// thread-local storage (the database layer keeps one Firebird attachment per thread) serves every
// task it runs.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::http {

class WorkerPool {
public:
  // One unit of work. Destroying a task that never ran drops it (Stop does, for those still queued).
  class Task {
  public:
    virtual ~Task() = default;
    // On a worker thread; exceptions are swallowed, so that a failing task ends only itself.
    virtual void Run() = 0;
  };

  // `threadStarted` runs first on every new thread, before it takes a task; its exceptions are ignored.
  WorkerPool(std::size_t minThreads, std::size_t maxThreads, std::function<void()> threadStarted);
  ~WorkerPool();  // Stop()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts the minimum of threads and returns once each has run `threadStarted`.
  void Start();
  // Queues the task; a thread is added when none is free and the maximum allows it.
  void Post(std::unique_ptr<Task> task);
  // Drops the queued tasks, lets running ones finish and joins every thread.
  void Stop();

  // Threads created so far.
  std::size_t ThreadCount() const;

private:
  void Spawn();  // with mutex_ held
  void ThreadLoop();

  const std::size_t minThreads_;
  const std::size_t maxThreads_;
  std::function<void()> threadStarted_;

  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable started_;
  std::deque<std::unique_ptr<Task>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;     // threads not running a task (counted from their creation)
  std::size_t warming_ = 0;  // threads still running `threadStarted`
  bool stopping_ = false;
};

}  // namespace platform::http
