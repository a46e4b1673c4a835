#pragma once

// A TCP relay on 127.0.0.1 to a local server, whose link a test can cut as a network would: Cut() drops
// every relayed connection and refuses new ones; Restore() accepts again on the same port.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace mardo::test {

class TProxyTcp {
public:
  explicit TProxyTcp(std::uint16_t target) : target_(target) { Listen(); }
  ~TProxyTcp() { Cut(); }
  TProxyTcp(const TProxyTcp&) = delete;
  TProxyTcp& operator=(const TProxyTcp&) = delete;

  std::uint16_t Port() const { return port_; }

  void Cut() {
    if (listen_ >= 0) {
      ::shutdown(listen_, SHUT_RDWR);  // wakes the accepting thread
      acceptor_.join();
      ::close(listen_);
      listen_ = -1;
    }
    std::vector<std::unique_ptr<TPair>> pairs;
    {
      std::lock_guard lock(mutex_);
      pairs.swap(pairs_);
    }
    for (auto& pair : pairs) {
      ::shutdown(pair->Client, SHUT_RDWR);
      ::shutdown(pair->Server, SHUT_RDWR);
      pair->Relay.join();
      ::close(pair->Client);
      ::close(pair->Server);
    }
  }

  void Restore() {
    if (listen_ < 0) Listen();
  }

private:
  struct TPair {
    int Client = -1;
    int Server = -1;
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
    sockaddr_in addr = Loopback(port_);
    socklen_t length = sizeof addr;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 64) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      throw std::runtime_error("proxy: no port");
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }

  void Accept() {
    for (;;) {
      const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in target = Loopback(target_);
      if (::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        ::close(server);
        ::close(client);
        continue;
      }
      auto pair = std::make_unique<TPair>();
      pair->Client = client;
      pair->Server = server;
      pair->Relay = std::thread([client, server] { Relay(client, server); });
      std::lock_guard lock(mutex_);
      pairs_.push_back(std::move(pair));
    }
  }

  static void Relay(int a, int b) {
    Copy(a, b);
    ::shutdown(a, SHUT_RDWR);  // one side gone: the other sees its close
    ::shutdown(b, SHUT_RDWR);
  }

  static void Copy(int a, int b) {
    char buffer[16384];
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) return;
      for (int i = 0; i < 2; ++i) {
        if (!fds[i].revents) continue;
        const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        for (ssize_t sent = 0; sent < n;) {
          const ssize_t m = ::send(fds[1 - i].fd, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
          if (m <= 0) return;
          sent += m;
        }
      }
    }
  }

  const std::uint16_t target_;
  std::uint16_t port_ = 0;
  int listen_ = -1;
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<TPair>> pairs_;
};

}  // namespace mardo::test
