#include "api/app/Discovery.h"

#include "foundation/util/SystemInfo.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace mardo {

namespace {

constexpr std::size_t kMaxDatagram = 511;

// The name goes into a JSON text; host names hold no such characters, but nothing guarantees it.
std::string JsonEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

std::mutex processResponderLock;
std::unique_ptr<TDiscoveryThread> processResponder;

}  // namespace

std::optional<std::string> DiscoveryAnswer(std::string_view datagram, std::string_view computerName, int httpPort) {
  if (datagram.substr(0, datagram.find('\0')) != kDiscoveryRequest) return std::nullopt;
  return "{\"nome\":\"" + JsonEscaped(computerName) + "\",\"porta\":" + std::to_string(httpPort) + "}";
}

TDiscoveryThread::TDiscoveryThread(int httpPort, std::uint16_t udpPort) : httpPort_(httpPort) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  timeval timeout{1, 0};  // how soon the thread notices Terminate()
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(udpPort);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return;
  }
  socklen_t length = sizeof local;
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  boundPort_ = ntohs(local.sin_port);
  fd_ = fd;
  thread_ = std::thread([this] { Execute(); });
}

TDiscoveryThread::~TDiscoveryThread() {
  Terminate();
  WaitFor();
  if (fd_ >= 0) close(fd_);
}

void TDiscoveryThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TDiscoveryThread::Execute() {
  char buffer[kMaxDatagram];
  while (!terminated_) {
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t received = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (received < 0 || terminated_) continue;  // time-out or error: look at the flag and receive again
    const auto answer =
        DiscoveryAnswer(std::string_view(buffer, static_cast<std::size_t>(received)), zyl::ComputerName(), httpPort_);
    if (!answer) continue;
    // A failed send is not retried: the app asks again.
    sendto(fd_, answer->data(), answer->size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sender), length);
  }
}

void StartDiscovery(int httpPort) {
  std::lock_guard lock(processResponderLock);
  if (!processResponder) processResponder = std::make_unique<TDiscoveryThread>(httpPort);
}

void StopDiscovery() {
  std::unique_ptr<TDiscoveryThread> responder;
  {
    std::lock_guard lock(processResponderLock);
    responder = std::move(processResponder);
  }
  responder.reset();
}

}  // namespace mardo
