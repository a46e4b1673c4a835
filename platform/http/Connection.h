#pragma once

// One accepted TCP connection: buffered reads bounded in size and time, whole writes, and a
// lingering close.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::http {

enum class ReadResult {
  Ok,
  Closed,    // the peer closed its side before the read was complete
  TimedOut,  // no data in time
  TooLong,   // more data than the caller allows
  Failed,    // socket error, or the server is stopping
};

class Connection {
public:
  using Clock = std::chrono::steady_clock;

  // Takes ownership of the socket `fd`. Reads fail once `stopping` is set.
  Connection(int fd, std::string peerAddress, std::uint16_t peerPort, const std::atomic<bool>& stopping);
  ~Connection();  // closes the socket
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& PeerAddress() const { return peerAddress_; }
  std::uint16_t PeerPort() const { return peerPort_; }

  // Reads one line up to a line feed, which is dropped with a carriage return before it.
  // TooLong when `maxLength` bytes arrive without a line feed.
  ReadResult ReadLine(std::string& line, std::size_t maxLength, Clock::time_point deadline);
  // Appends exactly `count` bytes; each wait for data lasts at most `idleTimeout`.
  ReadResult ReadExact(std::string& out, std::size_t count, std::chrono::milliseconds idleTimeout);
  // Appends everything until the peer closes its side; TooLong beyond `maxLength` bytes.
  ReadResult ReadToEnd(std::string& out, std::size_t maxLength, std::chrono::milliseconds idleTimeout);

  // A write blocked for longer than this fails.
  void SetWriteTimeout(std::chrono::milliseconds timeout);
  // Writes all bytes; false when the connection failed (the peer is gone).
  bool Write(std::string_view data);

  // Half-closes; when input is left unread, drains what the peer still sends, for a bounded time,
  // before the socket is closed: closing with unread input sends a reset, which can destroy an
  // answer still in flight.
  void Linger();

private:
  // Reads more bytes into the buffer: Ok, or why not.
  ReadResult Fill(Clock::time_point deadline);

  int fd_;
  std::string peerAddress_;
  std::uint16_t peerPort_;
  const std::atomic<bool>& stopping_;
  std::string buffer_;  // read but not yet taken: buffer_[start_, end)
  std::size_t start_ = 0;
};

}  // namespace platform::http
