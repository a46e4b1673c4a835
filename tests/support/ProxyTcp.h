#pragma once

// A TCP relay on 127.0.0.1 to a local server, whose link a test can break as a network would: Cut() drops
// every relayed connection and refuses new ones; Restore() accepts again on the same port. Hold() is the
// silent network (a pulled cable, a dead switch): connections stay open and new ones are accepted, but no
// byte goes either way until Release() forwards what was held. HoldAfterFirstAnswer() holds the same way
// from the moment the server's first answer on a connection has been forwarded. Darken() is a host gone dark
// behind a router: held as by Hold(), and new connections get no answer to their handshake either (a listener
// whose accept queue is full drops further SYNs) until Lighten(). SetLatency() delays every forwarded chunk,
// as a slow link does.

#include "tests/support/DarkListener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mardo::test {

class TProxyTcp {
public:
  // `receiveBuffer` (bytes, 0: the system's) sizes the relay's sockets on the client's side, so that a test can
  // fill the way to a server that reads nothing with little data.
  explicit TProxyTcp(std::uint16_t target, int receiveBuffer = 0) : target_(target), receiveBuffer_(receiveBuffer) {
    Listen();
  }
  ~TProxyTcp() {
    Lighten();
    Release();
    Cut();
  }
  TProxyTcp(const TProxyTcp&) = delete;
  TProxyTcp& operator=(const TProxyTcp&) = delete;

  std::uint16_t Port() const { return port_; }

  void Cut() {
    StopAccepting();
    std::vector<std::unique_ptr<TPair>> pairs;
    {
      std::lock_guard lock(mutex_);
      pairs.swap(pairs_);
      for (auto& pair : pairs) pair->Ended = true;
    }
    released_.notify_all();
    for (auto& pair : pairs) {
      ::shutdown(pair->Client, SHUT_RDWR);
      if (pair->Server >= 0) ::shutdown(pair->Server, SHUT_RDWR);
      pair->Relay.join();
      ::close(pair->Client);
      if (pair->Server >= 0) ::close(pair->Server);
    }
  }

  void Restore() {
    if (listen_ < 0) Listen();
  }

  // From now on nothing is forwarded; the bytes already sent wait in the relay's sockets.
  void Hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }

  void HoldAfterFirstAnswer() {
    std::lock_guard lock(mutex_);
    holdAfterFirstAnswer_ = true;
  }

  void Release() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
      holdAfterFirstAnswer_ = false;
    }
    released_.notify_all();
  }

  void Darken() {
    Hold();
    StopAccepting();
    dark_ = std::make_unique<TDarkListener>("127.0.0.1", port_);
  }

  // Answers again: new connections are accepted, and what was held is forwarded.
  void Lighten() {
    if (!dark_) return;
    dark_.reset();
    Listen();
    Release();
  }

  void SetLatency(std::chrono::milliseconds latency) { latency_ = latency; }

private:
  struct TPair {
    int Client = -1;
    int Server = -1;
    bool Ended = false;  // under mutex_: Cut took it
    std::thread Relay;
  };

  static sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
  }

  void Listen() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Before listen(): the accepted sockets take it, with the window it allows.
    if (receiveBuffer_ > 0) ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    sockaddr_in addr = Loopback(port_);
    socklen_t length = sizeof addr;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 64) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      throw std::runtime_error("proxy: no port");
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }

  void StopAccepting() {
    if (listen_ < 0) return;
    ::shutdown(listen_, SHUT_RDWR);  // wakes the accepting thread
    acceptor_.join();
    ::close(listen_);
    listen_ = -1;
  }

  void Accept() {
    for (;;) {
      const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      auto pair = std::make_unique<TPair>();
      pair->Client = client;
      TPair* relayed = pair.get();
      std::lock_guard lock(mutex_);
      pair->Relay = std::thread([this, relayed] { Relay(*relayed); });
      pairs_.push_back(std::move(pair));
    }
  }

  // Waits while the link is held; false once Cut took the pair.
  bool WaitForward(TPair& pair) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return !holding_ || pair.Ended; });
    return !pair.Ended;
  }

  void Relay(TPair& pair) {
    // A connection accepted while the link is held reaches the server only once it is released.
    if (!WaitForward(pair)) return;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = Loopback(target_);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
      ::close(server);
      ::shutdown(pair.Client, SHUT_RDWR);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      if (pair.Ended) {
        ::close(server);
        return;
      }
      pair.Server = server;
    }
    Copy(pair);
    ::shutdown(pair.Client, SHUT_RDWR);  // one side gone: the other sees its close
    ::shutdown(server, SHUT_RDWR);
  }

  void Copy(TPair& pair) {
    char buffer[16384];
    const int ends[2] = {pair.Client, pair.Server};
    pollfd fds[2] = {{ends[0], POLLIN, 0}, {ends[1], POLLIN, 0}};
    for (;;) {
      // Short polls, so that a hold takes effect before the next byte is forwarded.
      const int ready = ::poll(fds, 2, 50);
      if (ready < 0) return;
      if (ready == 0) continue;
      if (!WaitForward(pair)) return;
      for (int i = 0; i < 2; ++i) {
        if (!fds[i].revents) continue;
        const ssize_t n = ::recv(ends[i], buffer, sizeof buffer, 0);
        if (n <= 0) return;
        if (const std::chrono::milliseconds latency = latency_; latency.count() > 0)
          std::this_thread::sleep_for(latency);
        for (ssize_t sent = 0; sent < n;) {
          const ssize_t m = ::send(ends[1 - i], buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
          if (m <= 0) return;
          sent += m;
        }
        if (i == 1) {
          std::lock_guard lock(mutex_);
          if (holdAfterFirstAnswer_) holding_ = true;
        }
      }
    }
  }

  const std::uint16_t target_;
  const int receiveBuffer_;
  std::uint16_t port_ = 0;
  int listen_ = -1;
  std::unique_ptr<TDarkListener> dark_;  // while dark
  std::atomic<std::chrono::milliseconds> latency_{std::chrono::milliseconds(0)};
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  bool holdAfterFirstAnswer_ = false;
  std::vector<std::unique_ptr<TPair>> pairs_;
};

}  // namespace mardo::test
