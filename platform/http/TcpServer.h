#pragma once

// A TCP listener with a pool of connection threads. Each connection is handled start to finish on
// one thread. The pool grows on demand up to a maximum; at the maximum, further connections wait in
// the listen queue until a thread is free. Threads are kept and reused, so what a thread keeps in
// its thread-local storage (the database layer keeps one Firebird attachment per thread) survives
// from one connection to the next.

#include "platform/http/Connection.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace platform::http {

// Failure to set up the listening socket.
class SocketError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TcpServerOptions {
  std::string bindAddress = "0.0.0.0";  // a numeric IPv4 or IPv6 address
  std::uint16_t port = 0;               // 0: an ephemeral port (see TcpServer::Port)
  std::size_t maxThreads = 64;
  int backlog = 128;
};

class TcpServer {
public:
  // Called on a connection thread for each accepted connection; exceptions are swallowed, so that a
  // failing connection ends only itself. The connection closes when the handler returns.
  using Handler = std::function<void(Connection&)>;

  TcpServer(TcpServerOptions options, Handler handler);
  ~TcpServer();  // Stop()
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds, listens and starts accepting. SocketError when the address cannot be used.
  void Start();
  // Stops accepting, ends the reads of open connections, lets running handlers finish and joins
  // every thread. Connections still waiting in the listen queue are dropped.
  void Stop();

  bool Active() const { return active_; }
  // The bound port; the chosen one when the options asked for port 0.
  std::uint16_t Port() const { return boundPort_; }
  // Connection threads created so far (they are kept until Stop).
  std::size_t ThreadCount() const;

private:
  void AcceptLoop();
  void WorkerLoop();
  void SpawnWorker();  // with mutex_ held

  TcpServerOptions options_;
  Handler handler_;
  std::atomic<bool> active_{false};
  int listenFd_ = -1;
  int wakeFd_ = -1;  // eventfd that ends the accept loop
  std::uint16_t boundPort_ = 0;
  std::atomic<bool> stopping_{false};

  struct Pending {
    int fd;
    std::string address;
    std::uint16_t port;
  };
  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;    // workers wait for pending_
  std::condition_variable workerAvailable_;  // the acceptor waits for a free worker
  std::deque<Pending> pending_;
  std::set<int> activeFds_;
  std::size_t idleWorkers_ = 0;  // workers not holding a connection
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace platform::http
