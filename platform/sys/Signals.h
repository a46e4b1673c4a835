#pragma once

// The program owns SIGINT and SIGTERM: they are blocked in every thread (the Firebird client
// would otherwise install handlers of its own) and taken synchronously by the main loop.

#include <chrono>

namespace platform {

// Blocks SIGINT and SIGTERM in the calling thread; call first thing in main, before any thread
// starts, so every thread inherits the mask.
void BlockStopSignals();

// Waits up to `timeout` for SIGINT or SIGTERM; true when one arrived (it is consumed).
bool WaitStopSignal(std::chrono::milliseconds timeout);

}  // namespace platform
