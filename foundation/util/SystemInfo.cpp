#include "foundation/util/SystemInfo.h"

#include "platform/sys/Version.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zyl {

const std::string& ProductName() {
  static const std::string name = MARDO_PRODUCT_NAME;
  return name;
}

std::string FileVersion() {
  return std::to_string(MARDO_VERSION_MAJOR) + '.' + std::to_string(MARDO_VERSION_MINOR) + '.' +
         std::to_string(MARDO_VERSION_PATCH) + ".0";
}

std::string ComputerName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  std::string name(buffer);
  name = name.substr(0, name.find('.'));
  return name.substr(0, 15);
}

std::string UserName() {
  // Unlike the 16-character buffer of older systems, long names are returned whole.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->pw_name ? found->pw_name : std::string();
}

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zyl
