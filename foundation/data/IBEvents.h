#pragma once

// The database event alerter: waits for named Firebird events on one connection. The server takes
// at most 15 names per wait, so one thread waits for each block of 15 names. Alerts are handed to
// the main thread (TMainThreadDispatcher), which must keep pumping for them to arrive.
//
// TIBEvents is created, configured and destroyed on the main thread.

#include "foundation/util/Exception.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fb {
class Attachment;
}

namespace zyl {

// Errors of the event client layer.
ZYL_DECLARE_EXCEPTION(EIBClientError, ZylException);

class TIBEvents;

// One thread waiting for a block of up to 15 names of its owner's list.
class TIBEventThread {
public:
  TIBEventThread(TIBEvents& owner, int blockIndex, std::vector<std::string> names);
  ~TIBEventThread();  // stops and joins
  TIBEventThread(const TIBEventThread&) = delete;
  TIBEventThread& operator=(const TIBEventThread&) = delete;

  int BlockIndex() const { return blockIndex_; }
  const std::vector<std::string>& Names() const { return names_; }
  // True once the thread took the server's first answer: posts from then on raise alerts.
  bool Listening() const { return listening_; }
  // Sets the terminated flag and wakes the wait; the thread ends within one wait step.
  void Stop();
  void Join();

private:
  void Execute();
  void Process(const std::vector<uint32_t>& counts);

  TIBEvents& owner_;
  const int blockIndex_;
  const std::vector<std::string> names_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> listening_{false};
  const std::chrono::milliseconds pingInterval_;
  std::atomic<void*> queue_{nullptr};  // the thread's fb::EventQueue while it exists, for Stop()
  std::thread thread_;
};

class TIBEvents {
public:
  static constexpr size_t kNamesPerThread = 15;
  static constexpr size_t kMaxNameLength = 63;

  // (sender, event name, count, cancel): setting cancel ends the pass over the current counts.
  using TAlertHandler = std::function<void(TIBEvents&, const std::string&, int, bool&)>;
  // (sender, server error code; 0 when the error carries none).
  using TErrorHandler = std::function<void(TIBEvents&, intptr_t)>;
  // Called on the main thread before the threads are restarted after a failure; it may reconnect
  // and assign a new database. A failure is logged and the recovery tried again later.
  using TRecoverHandler = std::function<void(TIBEvents&)>;

  TIBEvents();
  ~TIBEvents();  // unregisters
  TIBEvents(const TIBEvents&) = delete;
  TIBEvents& operator=(const TIBEvents&) = delete;

  fb::Attachment* Database() const { return database_; }
  // Unregisters first when registered and registers again on the new database.
  void SetDatabase(fb::Attachment* database);

  // The names, sorted, without duplicates.
  const std::vector<std::string>& Events() const { return events_; }
  // Replaces the names: empty names are dropped and names over 63 characters cut, and the threads
  // restart on the result. When a name was dropped or cut, raises EIBClientError afterwards (the
  // corrected list stays in force).
  void SetEvents(std::vector<std::string> names);

  bool Registered() const { return registered_; }
  void SetRegistered(bool value);
  bool AutoRegister() const { return autoRegister_; }
  void SetAutoRegister(bool value) { autoRegister_ = value; }
  // Starts one thread per block of 15 names. Needs a database and no running threads.
  void RegisterEvents();
  // Stops the threads, last first, and waits for each.
  void UnRegisterEvents();

  // The database's owner tells the alerter that it connected (registers when auto-register is
  // on) or is about to disconnect (unregisters: a queued wait is cancelled on a live connection).
  void DatabaseConnected();
  void DatabaseDisconnecting();

  // The database, which must be assigned.
  fb::Attachment& NativeHandle() const;

  size_t ThreadCount() const { return threads_.size(); }
  // True when every thread took the server's first answer (which only gives the current counts).
  bool Listening() const;
  // How often threads were started for the names (diagnostics).
  int RegistrationCount() const { return registrationCount_; }

  TAlertHandler OnEventAlert;
  TErrorHandler OnError;
  TRecoverHandler OnRecover;
  // Set by the first failing thread; while set, a failing thread does not unregister the others.
  std::atomic<bool> ExceptionReported{false};
  // Wait before the threads are restarted after a failure.
  std::chrono::milliseconds RecoverDelay{5000};
  // A connection that was cut says nothing to a waiting thread: it pings the database when it
  // heard nothing for this long, and fails when the ping does.
  std::chrono::milliseconds PingInterval{10000};

private:
  friend class TIBEventThread;
  struct TGuard;

  // From an event thread: hands the alert to the main thread; false when it gave up (stopping).
  bool Alert(const std::string& name, int count, bool& cancel, const std::function<bool()>& stopping);
  // From an event thread that ends by a failure.
  void ThreadFailed(int blockIndex, const std::string& message, intptr_t queueErrorCode, bool unregisterAll);
  void ScheduleRecover();
  void Recover();

  fb::Attachment* database_ = nullptr;
  std::vector<std::string> events_;
  std::vector<std::unique_ptr<TIBEventThread>> threads_;
  bool registered_ = false;
  bool autoRegister_ = false;
  bool recoverPending_ = false;
  int registrationCount_ = 0;
  // Lets work posted to the main thread know whether the alerter still exists.
  std::shared_ptr<TGuard> guard_;
};

}  // namespace zyl
