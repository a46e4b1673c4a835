#pragma once

// Facts about the program and the computer it runs on.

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

}  // namespace zyl
