#include "platform/http/Connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace platform::http {

Connection::Connection(int fd, std::string peerAddress, std::uint16_t peerPort)
    : fd_(fd), peerAddress_(std::move(peerAddress)), peerPort_(peerPort) {}

bool Connection::Write(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL: a peer that went away must end this connection, not the process.
    const ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n >= 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // The socket is non-blocking (the event loop read it): wait for room, at most the time-out.
    pollfd pfd{fd_, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&pfd, 1, static_cast<int>(std::min<long long>(writeTimeout_.count(), INT_MAX)));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
  }
  return true;
}

}  // namespace platform::http
