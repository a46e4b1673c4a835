#include "api/app/Startup.h"
#include "platform/sys/Signals.h"

int main(int argc, char* argv[]) {
  // Before any thread exists, so every thread inherits the mask and only the main loop takes the signals.
  platform::BlockStopSignals();
  return mardo::RunMardoApi(argc, argv);
}
