#include "platform/fb/Handshake.h"

#include "platform/fb/Attachment.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace fb {

namespace {

// The client's own default (the service gds_db).
constexpr std::string_view kDefaultPort = "3050";

// "host", "host<separator>port", "[v6 address]" or "[v6 address]<separator>port".
std::optional<ServerAddress> SplitHostPort(std::string_view text, char separator) {
  ServerAddress address;
  std::string_view rest;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    address.Host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != separator) return std::nullopt;
  } else {
    const auto at = text.find(separator);
    address.Host = text.substr(0, at);
    if (at != std::string_view::npos) rest = text.substr(at);
  }
  if (!rest.empty()) rest.remove_prefix(1);
  address.Port = rest.empty() ? kDefaultPort : rest;
  if (address.Host.empty()) return std::nullopt;
  return address;
}

// Closes the probe's socket however the probe ends.
struct Socket {
  explicit Socket(int fd) : Fd(fd) {}
  ~Socket() {
    if (Fd >= 0) ::close(Fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  const int Fd;
};

}  // namespace

std::optional<ServerAddress> ServerAddressOf(const std::string& database) {
  if (!IsRemote(database)) return std::nullopt;
  std::string_view text = database;
  for (std::string_view scheme : {"inet://", "inet4://", "inet6://"}) {
    if (!text.starts_with(scheme)) continue;
    text.remove_prefix(scheme.size());
    const auto path = text.find('/');
    if (path == std::string_view::npos) return std::nullopt;
    return SplitHostPort(text.substr(0, path), ':');
  }
  if (text.find("://") != std::string_view::npos) return std::nullopt;  // the Windows-only protocols
  // host[/port]:path, the host maybe an IPv6 address in brackets (whose colons are not the separator).
  const auto from = text.starts_with('[') ? text.find(']') : 0;
  if (from == std::string_view::npos) return std::nullopt;
  return SplitHostPort(text.substr(0, text.find(':', from)), '/');
}

HandshakeResult Handshake(const ServerAddress& address, std::chrono::milliseconds bound) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + bound;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.Host.c_str(), address.Port.c_str(), &hints, &found) != 0)
    return HandshakeResult::Unreachable;
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, ::freeaddrinfo);

  for (const addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
    const Socket probe(
        ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, candidate->ai_protocol));
    if (probe.Fd < 0) continue;
    if (::connect(probe.Fd, candidate->ai_addr, candidate->ai_addrlen) == 0) return HandshakeResult::Answered;
    if (errno != EINPROGRESS) continue;
    pollfd wait{probe.Fd, POLLOUT, 0};
    int ready = 0;
    do {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return HandshakeResult::Silent;
      ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return HandshakeResult::Silent;
    int error = 0;
    socklen_t length = sizeof error;
    if (ready > 0 && ::getsockopt(probe.Fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0) {
      if (error == 0) return HandshakeResult::Answered;
      if (error == ETIMEDOUT) return HandshakeResult::Silent;  // the kernel gave up within a long bound
    }
  }
  return HandshakeResult::Unreachable;
}

}  // namespace fb
