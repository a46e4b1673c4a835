/*
 * Holds the installed clock in a shared_ptr slot behind a mutex. Clock() returns one forwarding
 * object that reads the slot on every call, so a reference taken before SetClock still sees the
 * new clock. Now and Today both go through it.
 */
#include "foundation/util/Clock.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace zyl {
namespace {

std::mutex gClockMutex;

std::shared_ptr<IClock>& ClockSlot() {
  // The real clock is installed on first use of the slot.
  static std::shared_ptr<IClock> slot = std::make_shared<TRealClock>();
  return slot;
}

// Handed out by Clock(): lives for the whole process and reads the installed clock on every call.
class TForwardingClock : public IClock {
public:
  // The copied shared_ptr keeps the clock alive for this call even if another thread replaces it
  // meanwhile.
  TDateTime Now() const override { return CurrentClock()->Now(); }
};

}  // namespace

TDateTime TRealClock::Now() const {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ms % 1000));
}

TDateTime TFixedClock::Now() const {
  return TDateTime(now_.load());
}

void TFixedClock::Set(TDateTime now) {
  now_.store(now.Value());
}

void TFixedClock::Advance(int64_t milliseconds) {
  double expected = now_.load();
  // A failed exchange reloads `expected` and retries, so two concurrent advances both take effect.
  while (!now_.compare_exchange_weak(expected, IncMilliSecond(TDateTime(expected), milliseconds).Value())) {
  }
}

IClock& Clock() {
  static TForwardingClock forwarding;
  return forwarding;
}

void SetClock(std::shared_ptr<IClock> clock) {
  if (!clock) clock = std::make_shared<TRealClock>();
  std::lock_guard lock(gClockMutex);
  ClockSlot() = std::move(clock);
}

std::shared_ptr<IClock> CurrentClock() {
  std::lock_guard lock(gClockMutex);
  return ClockSlot();
}

TDateTime Now() {
  return Clock().Now();
}

TDateTime Today() {
  return DateOf(Clock().Now());
}

// The previous clock is captured before the new one is installed, so the destructor can restore
// it.
TClockOverride::TClockOverride(std::shared_ptr<IClock> clock) : previous_(CurrentClock()) {
  SetClock(std::move(clock));
}

TClockOverride::~TClockOverride() {
  SetClock(std::move(previous_));
}

}  // namespace zyl
