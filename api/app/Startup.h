#pragma once

// The program's main routine: command line, console log, configuration, serving until told to stop,
// then the shutdown steps in their fixed order (also after a failed start).

namespace mardo {

// Runs the server and returns the process's exit code: 0 after a normal stop, 1 after an invalid
// argument or a failed start. SIGINT and SIGTERM must already be blocked (platform::BlockStopSignals).
int RunMardoApi(int argc, const char* const argv[]);

}  // namespace mardo
