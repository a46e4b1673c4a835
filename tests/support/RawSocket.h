#pragma once

// A bare TCP or UDP client for tests that must see the exact bytes on the wire.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mardo::test {

// A port of 127.0.0.1 nobody listens on right now (SOCK_STREAM or SOCK_DGRAM).
inline std::uint16_t FreePort(int type = SOCK_STREAM) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  socklen_t length = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  ::close(fd);
  return ntohs(local.sin_port);
}

// Raises this process's descriptor limit to `wanted` (as far as the hard limit allows), for tests that
// hold many connections; child processes inherit it. The limit reached.
inline std::size_t RaiseOpenFileLimit(std::size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return wanted;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<std::size_t>(limit.rlim_cur);
}

class RawSocket {
public:
  // A TCP connection to address:port.
  static RawSocket Connect(std::uint16_t port, const std::string& address = "127.0.0.1") {
    RawSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to = Address(address, port);
    if (::connect(socket.fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      throw std::runtime_error("connect failed");
    }
    return socket;
  }
  // A UDP socket bound to an ephemeral port of 127.0.0.1.
  static RawSocket Udp() {
    RawSocket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in local = Address("127.0.0.1", 0);
    if (::bind(socket.fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      throw std::runtime_error("bind failed");
    }
    return socket;
  }

  RawSocket(RawSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RawSocket& operator=(RawSocket&&) = delete;
  ~RawSocket() {
    if (fd_ >= 0) ::close(fd_);
  }

  int Fd() const { return fd_; }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Ends our sending side; the peer reads end of stream.
  void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

  // Everything until the peer closes (or the time runs out: then `closed` is false).
  std::string ReadAll(std::chrono::milliseconds timeout = std::chrono::seconds(10), bool* closed = nullptr) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (!WaitReadable(deadline)) {
        if (closed) *closed = false;
        return out;
      }
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        return out;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // True when nothing arrives and the connection stays open for `period`.
  bool SilentFor(std::chrono::milliseconds period) { return !WaitReadable(std::chrono::steady_clock::now() + period); }

  void SendTo(std::string_view bytes, std::uint16_t port, const std::string& address = "127.0.0.1") {
    sockaddr_in to = Address(address, port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // One datagram, or nothing when none arrives in time; `fromPort` gets the sender's port.
  bool ReceiveFrom(std::string& datagram, std::chrono::milliseconds timeout, std::uint16_t* fromPort = nullptr) {
    if (!WaitReadable(std::chrono::steady_clock::now() + timeout)) return false;
    char buffer[2048];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return false;
    datagram.assign(buffer, static_cast<std::size_t>(n));
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return true;
  }
  std::uint16_t LocalPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
  }

private:
  explicit RawSocket(int fd) : fd_(fd) {
    if (fd_ < 0) throw std::runtime_error("socket failed");
  }
  static sockaddr_in Address(const std::string& address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    return to;
  }
  // True when readable (data or end of stream) before the deadline.
  bool WaitReadable(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd pfd{fd_, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, static_cast<int>(left.count() > 0 ? left.count() : 0));
      if (ready < 0) continue;
      return ready > 0;
    }
  }

  int fd_;
};

}  // namespace mardo::test
