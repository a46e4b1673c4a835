#pragma once

// Facts about the program and the computer it runs on.

#include <functional>
#include <string>

namespace zyl {

// The product name built into the program.
const std::string& ProductName();
// The program's version as "major.minor.release.build".
std::string FileVersion();
// The computer's network name without its domain, at most 15 characters.
std::string ComputerName();
// The name of the user the process runs as; empty when the system does not know it.
std::string UserName();
// Suspends the calling thread.
void Sleep(unsigned milliseconds);

// Whether the system reports an internet connection: a network interface other than loopback that is up
// and has an address. Tests replace the probe (an empty function puts the system's back).
bool IsInternetConnected();
void SetInternetConnectedProbe(std::function<bool()> probe);

}  // namespace zyl
