#pragma once

// Runs an operation again after a failure, for operations that can lose a race with another
// process (a lock, a key collision).

#include <chrono>
#include <functional>

namespace zyl {

inline constexpr std::chrono::milliseconds kRetryPause{300};

// Runs the operation up to count + 1 times (at least once), pausing between runs; returns after the
// first run that does not throw. When every run fails, the last run's exception is raised as it
// was thrown. `pause` replaces the default sleep of kRetryPause (tests pass a counter).
void Retry(int count, const std::function<void()>& operation, const std::function<void()>& pause = {});

}  // namespace zyl
