#pragma once

// The process-wide exception handler of the data layer: it knows when the process started, whether
// failures are still reported, and whom to tell when the database connection is lost (the database
// manager installs itself there). The program's database module creates it before the manager.

#include "foundation/util/DateTime.h"
#include "foundation/util/Messages.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace zyl {

class TExceptionHandler {
public:
  using TConnectionProblemHook = std::function<void()>;

  TExceptionHandler();
  virtual ~TExceptionHandler() = default;
  TExceptionHandler(const TExceptionHandler&) = delete;
  TExceptionHandler& operator=(const TExceptionHandler&) = delete;

  // When the operating system started this process.
  TDateTime ProcessStartTime() const { return processStartTime_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  // One hook at a time; removing it names its owner, so a stale owner cannot remove a newer hook.
  void SetConnectionProblemHook(TConnectionProblemHook hook, const void* owner);
  void RemoveConnectionProblemHook(const void* owner);
  // Tells the hook's owner that the database connection was lost (any thread).
  void ConnectionProblem();

  // Shows a text of that kind to the user (ExibirMensagem).
  virtual void ShowMessage(const std::string& text, TMessageKind kind);

private:
  TDateTime processStartTime_;
  std::atomic<bool> enabled_{true};
  std::mutex lock_;
  TConnectionProblemHook hook_;
  const void* owner_ = nullptr;
};

// The process-wide handler; null while there is none.
TExceptionHandler* ExceptionHandler();
void SetExceptionHandler(TExceptionHandler* handler);

}  // namespace zyl
