/*
 * Reports facts about the running program and its host: the product name and version from
 * build-time macros, the host name cut to its first label, the effective user's name, a thread
 * sleep and an internet check. The internet check runs a replaceable probe kept in a
 * function-local static and guarded by a mutex. With no probe set, it scans the interface list for
 * a non-loopback interface that is up, running and has an IPv4 or IPv6 address. The probe is
 * copied out under the lock and run outside it, so a slow probe does not hold up
 * SetInternetConnectedProbe.
 */
#include "foundation/util/SystemInfo.h"

#include "platform/sys/Version.h"

#include <ifaddrs.h>
#include <sys/socket.h>
#include <net/if.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zyl {

const std::string& ProductName() {
  // A function-local static is built once, safely across threads, so callers may keep the returned
  // reference for the life of the process.
  static const std::string name = MARDO_PRODUCT_NAME;
  return name;
}

std::string FileVersion() {
  return std::to_string(MARDO_VERSION_MAJOR) + '.' + std::to_string(MARDO_VERSION_MINOR) + '.' +
         std::to_string(MARDO_VERSION_PATCH) + ".0";
}

std::string ComputerName() {
  char buffer[256] = {};
  // Passing one byte less than the buffer keeps its last byte zero, so the text stays terminated
  // even if the name is truncated; a failed call gives the empty text.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  std::string name(buffer);
  // find returns npos when there is no dot, and substr(0, npos) keeps the whole name;
  // "host.example.com" becomes "host".
  name = name.substr(0, name.find('.'));
  return name.substr(0, 15);
}

std::string UserName() {
  // Unlike the 16-character buffer of older systems, long names are returned whole.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no limit, and the buffer then falls back to 16384
  // bytes.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 but leaves found null when the user has no entry, so both that case and
  // an error give the empty text.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->pw_name ? found->pw_name : std::string();
}

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

bool InterfaceConectada() {
  ifaddrs* lista = nullptr;
  if (getifaddrs(&lista) != 0) return false;
  bool conectada = false;
  for (ifaddrs* i = lista; i && !conectada; i = i->ifa_next) {
    // Entries may carry no address at all, so they are skipped before ifa_addr is read.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const bool ativa = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
    const int familia = i->ifa_addr->sa_family;
    conectada = ativa && (familia == AF_INET || familia == AF_INET6);
  }
  // The list is freed on every path once getifaddrs has succeeded, including after an early stop
  // in the loop.
  freeifaddrs(lista);
  return conectada;
}

std::mutex& ProbeLock() {
  static std::mutex lock;
  return lock;
}

std::function<bool()>& Probe() {
  static std::function<bool()> probe;
  return probe;
}

}  // namespace

bool IsInternetConnected() {
  std::function<bool()> probe;
  {
    std::lock_guard guard(ProbeLock());
    // The probe is copied under the lock and called after the guard is released, so a probe that
    // blocks does not stall other callers.
    probe = Probe();
  }
  // An empty std::function tests false, which selects the interface scan.
  return probe ? probe() : InterfaceConectada();
}

void SetInternetConnectedProbe(std::function<bool()> probe) {
  std::lock_guard guard(ProbeLock());
  // Storing an empty function brings back the interface scan.
  Probe() = std::move(probe);
}

}  // namespace zyl
