#pragma once

// A host gone dark at one address and port: a listener whose accept queue is full drops every further SYN, so a
// connection to it gets no answer to its handshake (as behind a router whose link died, or a firewall that
// drops) until the listener goes. Or, mute, a listener that completes handshakes and never says a word: a host
// that answers, with no database server behind it.

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mardo::test {

class TDarkListener {
public:
  enum class TKind { DropsHandshakes, Mute };

  // `address` numeric ("127.0.0.2", "::1"); throws when it cannot be had (no IPv6 on the machine, say).
  TDarkListener(const std::string& address, std::uint16_t port, TKind kind = TKind::DropsHandshakes) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
      throw std::runtime_error("dark listener: no address " + address);
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, ::freeaddrinfo);
    listener_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const int queue = kind == TKind::Mute ? 16 : 0;
    if (listener_ < 0 || ::bind(listener_, found->ai_addr, found->ai_addrlen) != 0 || ::listen(listener_, queue) != 0) {
      Close();
      throw std::runtime_error("dark listener: cannot listen on " + address);
    }
    if (kind == TKind::Mute) return;
    // Connections nobody accepts fill its queue; the first one left waiting for its handshake shows it full.
    for (int i = 0; i < 16; ++i) {
      const int filler = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(filler, found->ai_addr, found->ai_addrlen);
      pollfd connected{filler, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      if (::poll(&connected, 1, 200) == 1 && ::getsockopt(filler, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
          error == 0) {
        fillers_.push_back(filler);
        continue;
      }
      ::close(filler);
      return;
    }
    Close();
    throw std::runtime_error("dark listener: the queue never filled");
  }
  ~TDarkListener() { Close(); }
  TDarkListener(const TDarkListener&) = delete;
  TDarkListener& operator=(const TDarkListener&) = delete;

private:
  void Close() {
    for (int filler : fillers_) ::close(filler);
    fillers_.clear();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }

  int listener_ = -1;
  std::vector<int> fillers_;
};

}  // namespace mardo::test
