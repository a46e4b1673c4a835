#pragma once

// A connection whose request has arrived whole, as the worker thread that answers it sees it: the
// peer and whole writes. The server, not this object, closes the socket afterwards.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::http {

class Connection {
public:
  // `fd` stays owned by the server.
  Connection(int fd, std::string peerAddress, std::uint16_t peerPort);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& PeerAddress() const { return peerAddress_; }
  std::uint16_t PeerPort() const { return peerPort_; }

  // A write blocked for longer than this fails.
  void SetWriteTimeout(std::chrono::milliseconds timeout) { writeTimeout_ = timeout; }
  // Writes all bytes; false when the connection failed (the peer is gone or stopped reading).
  bool Write(std::string_view data);

private:
  int fd_;
  std::string peerAddress_;
  std::uint16_t peerPort_;
  std::chrono::milliseconds writeTimeout_{30000};
};

}  // namespace platform::http
