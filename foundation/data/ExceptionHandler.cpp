#include "foundation/data/ExceptionHandler.h"

#include "foundation/util/Clock.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zyl {
namespace {

std::atomic<TExceptionHandler*> theHandler{nullptr};

// Seconds since this process started: the system's uptime less the process's start tick; 0 when unknown.
double ProcessAgeSeconds() {
  std::ifstream uptimeFile("/proc/uptime");
  double uptime = 0;
  if (!(uptimeFile >> uptime)) return 0;
  std::ifstream statFile("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // The command name may hold blanks; the fields after it start at the last ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 22) {
      const long ticks = sysconf(_SC_CLK_TCK);
      const double age = uptime - std::strtod(field.c_str(), nullptr) / static_cast<double>(ticks > 0 ? ticks : 100);
      return age > 0 ? age : 0;
    }
  }
  return 0;
}

}  // namespace

TExceptionHandler::TExceptionHandler() : processStartTime_(Now() - ProcessAgeSeconds() / 86400.0) {}

void TExceptionHandler::SetConnectionProblemHook(TConnectionProblemHook hook, const void* owner) {
  std::lock_guard guard(lock_);
  hook_ = std::move(hook);
  owner_ = owner;
}

void TExceptionHandler::RemoveConnectionProblemHook(const void* owner) {
  std::lock_guard guard(lock_);
  if (owner_ != owner) return;
  hook_ = nullptr;
  owner_ = nullptr;
}

void TExceptionHandler::ConnectionProblem() {
  TConnectionProblemHook hook;
  {
    std::lock_guard guard(lock_);
    hook = hook_;
  }
  if (hook) hook();
}

void TExceptionHandler::ShowMessage(const std::string& text, TMessageKind kind) {
  ExibirMensagem(text, kind);
}

TExceptionHandler* ExceptionHandler() {
  return theHandler.load();
}

void SetExceptionHandler(TExceptionHandler* handler) {
  theHandler.store(handler);
}

}  // namespace zyl
