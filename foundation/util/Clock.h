#pragma once

// The only way domain code reads the time: the process-wide clock, replaceable by tests.

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/util/DateTime.h"

namespace zyl {

class IClock {
public:
  virtual ~IClock() = default;
  // The local date and time.
  virtual TDateTime Now() const = 0;
};

// The machine's clock in local time (the C library's zone rules).
class TRealClock : public IClock {
public:
  TDateTime Now() const override;
};

// A clock that stands still until told otherwise.
class TFixedClock : public IClock {
public:
  explicit TFixedClock(TDateTime now = TDateTime()) : now_(now.Value()) {}
  TDateTime Now() const override;
  void Set(TDateTime now);
  // Moves the time by a number of milliseconds (negative goes back).
  void Advance(int64_t milliseconds);

private:
  std::atomic<double> now_;
};

// The active clock. The reference stays valid for the whole process: it forwards to whatever clock is set.
IClock& Clock();
// Installs a clock for the whole process (thread-safe); nullptr puts the real clock back.
void SetClock(std::shared_ptr<IClock> clock);
// The installed clock itself, kept alive by the caller while used.
std::shared_ptr<IClock> CurrentClock();

// Now and today through the active clock.
TDateTime Now();
TDateTime Today();

// Installs a clock for the lifetime of this object and puts the previous one back afterwards (tests).
class TClockOverride {
public:
  explicit TClockOverride(std::shared_ptr<IClock> clock);
  ~TClockOverride();
  TClockOverride(const TClockOverride&) = delete;
  TClockOverride& operator=(const TClockOverride&) = delete;

private:
  std::shared_ptr<IClock> previous_;
};

}  // namespace zyl
