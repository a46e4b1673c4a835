#include "platform/http/Connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform::http {

namespace {

constexpr std::size_t kChunk = 16 * 1024;
// After our answer the peer gets this long to close its side before we close ours.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 256 * 1024;

int RemainingMs(Connection::Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Connection::Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count(), 1'000'000'000));
}

}  // namespace

Connection::Connection(int fd, std::string peerAddress, std::uint16_t peerPort, const std::atomic<bool>& stopping)
    : fd_(fd), peerAddress_(std::move(peerAddress)), peerPort_(peerPort), stopping_(stopping) {}

Connection::~Connection() {
  close(fd_);
}

void Connection::Linger() {
  if (shutdown(fd_, SHUT_WR) != 0) return;
  // Only input left unread makes the close send a reset; without it the socket closes at once.
  pollfd probe{fd_, POLLIN, 0};
  if (start_ == buffer_.size() && poll(&probe, 1, 0) <= 0) return;
  {
    const auto deadline = Clock::now() + kLingerTime;
    std::size_t drained = 0;
    char scratch[4096];
    while (drained < kLingerBytes) {
      pollfd pfd{fd_, POLLIN, 0};
      const int ready = poll(&pfd, 1, RemainingMs(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      const ssize_t n = recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0 || stopping_.load()) break;
      drained += static_cast<std::size_t>(n);
    }
  }
}

ReadResult Connection::Fill(Clock::time_point deadline) {
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  }
  for (;;) {
    if (stopping_.load()) return ReadResult::Failed;
    pollfd pfd{fd_, POLLIN, 0};
    const int ready = poll(&pfd, 1, RemainingMs(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReadResult::Failed;
    }
    if (ready == 0) return ReadResult::TimedOut;
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    const ssize_t n = recv(fd_, buffer_.data() + old, kChunk, MSG_DONTWAIT);
    buffer_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) return ReadResult::Ok;
    if (n == 0) return stopping_.load() ? ReadResult::Failed : ReadResult::Closed;
    if (errno == EINTR || errno == EAGAIN) continue;
    return ReadResult::Failed;
  }
}

ReadResult Connection::ReadLine(std::string& line, std::size_t maxLength, Clock::time_point deadline) {
  std::size_t searched = start_;
  for (;;) {
    const std::size_t lf = buffer_.find('\n', searched);
    if (lf != std::string::npos) {
      if (lf - start_ > maxLength) return ReadResult::TooLong;
      std::size_t end = lf;
      if (end > start_ && buffer_[end - 1] == '\r') --end;
      line.assign(buffer_, start_, end - start_);
      start_ = lf + 1;
      return ReadResult::Ok;
    }
    if (buffer_.size() - start_ > maxLength) return ReadResult::TooLong;
    searched = buffer_.size();
    const std::size_t before = start_;
    const ReadResult result = Fill(deadline);
    if (result != ReadResult::Ok) return result;
    searched -= before - start_;  // Fill may have moved the unread bytes to the front
  }
}

ReadResult Connection::ReadExact(std::string& out, std::size_t count, std::chrono::milliseconds idleTimeout) {
  for (;;) {
    const std::size_t take = std::min(count, buffer_.size() - start_);
    out.append(buffer_, start_, take);
    start_ += take;
    count -= take;
    if (count == 0) return ReadResult::Ok;
    const ReadResult result = Fill(Clock::now() + idleTimeout);
    if (result != ReadResult::Ok) return result;
  }
}

ReadResult Connection::ReadToEnd(std::string& out, std::size_t maxLength, std::chrono::milliseconds idleTimeout) {
  for (;;) {
    const std::size_t available = buffer_.size() - start_;
    if (out.size() + available > maxLength) return ReadResult::TooLong;
    out.append(buffer_, start_, available);
    start_ += available;
    const ReadResult result = Fill(Clock::now() + idleTimeout);
    if (result == ReadResult::Closed) return ReadResult::Ok;
    if (result != ReadResult::Ok) return result;
  }
}

void Connection::SetWriteTimeout(std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool Connection::Write(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL: a peer that went away must end this connection, not the process.
    const ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace platform::http
