#pragma once

// A TCP listener whose one event-loop thread accepts connections and reads their requests, and whose
// worker threads answer only requests that have arrived whole. A connection that is idle or slow
// costs a descriptor and a place in a time-out queue, never a thread: every request must be whole
// within the read time-out of its accept. Open connections stay under a cap that keeps the process
// within its descriptor limit; at the cap the oldest connection still being read is dropped.

#include "platform/http/Connection.h"
#include "platform/http/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform::http {

// Failure to set up the listening socket.
class SocketError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One connection's request while it arrives, then its answer. Made by the server's factory for each
// accepted connection; fed on the event-loop thread, served on a worker thread.
class IncomingRequest {
public:
  enum class Progress {
    NeedMore,  // keep reading
    Complete,  // the request is whole: a worker serves it
    Refused,   // close the connection without an answer
  };
  virtual ~IncomingRequest() = default;
  // Takes the next bytes; on Complete or Refused, `used` tells how many of them were taken (the rest
  // is input left unread).
  virtual Progress Take(std::string_view bytes, std::size_t& used) = 0;
  // The peer closed its side: Complete when that ends the request, else Refused.
  virtual Progress PeerClosed() = 0;
  // On a worker thread, once complete: answers on `connection`. The server closes it afterwards.
  virtual void Serve(Connection& connection) = 0;
};

struct TcpServerOptions {
  std::string bindAddress = "0.0.0.0";  // a numeric IPv4 or IPv6 address
  std::uint16_t port = 0;               // 0: an ephemeral port (see TcpServer::Port)
  int backlog = 128;
  std::size_t minWorkers = 0;  // started before Start returns
  std::size_t maxWorkers = 64;
  // Beyond the minimum (and the first), a worker is added only when a whole request has waited this
  // long for a free one, one at a time.
  std::chrono::milliseconds workerGrowthDelay{50};
  // A request must be whole within this time of its connection's accept.
  std::chrono::milliseconds readTimeout{30000};
  // Open connections at most; 0: three quarters of the descriptor limit, the rest left to the
  // database, the log files and the program.
  std::size_t maxConnections = 0;
  // Runs first on every worker thread; exceptions are ignored.
  std::function<void()> workerStarted;
  // Runs on the event-loop thread when the cap first makes the server drop connections, again only
  // after the open connections fell well below the cap.
  std::function<void(std::size_t cap)> sheddingStarted;
};

class TcpServer {
public:
  using RequestFactory = std::function<std::unique_ptr<IncomingRequest>()>;

  TcpServer(TcpServerOptions options, RequestFactory factory);
  ~TcpServer();  // Stop()
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds, starts the minimum of workers, then listens and starts the event loop. SocketError when
  // the address cannot be used.
  void Start();
  // Closes every connection still being read, drops the whole requests no worker took yet, lets
  // running answers finish and joins every thread.
  void Stop();
  // The same in two steps: BeginStop closes the listener (new connections are refused) and the
  // connections still being read, and drops the whole requests no worker took; WaitStopped waits up to
  // `timeout` for the running answers and, once none runs, frees the rest (true). BeginStop may be
  // called from any thread, also a worker's; the rest belongs to the thread that started the server.
  void BeginStop();
  bool WaitStopped(std::chrono::milliseconds timeout);
  // Workers still answering a request.
  std::size_t BusyWorkers() const;

  bool Active() const { return active_; }
  // The bound port; the chosen one when the options asked for port 0.
  std::uint16_t Port() const { return boundPort_; }
  // Worker threads created so far (they are kept until Stop).
  std::size_t ThreadCount() const;
  // The cap on open connections in force.
  std::size_t ConnectionCap() const { return cap_; }

private:
  class Served;
  using Clock = std::chrono::steady_clock;
  // A connection the event loop holds: being read, or being drained before its close.
  struct Open {
    int fd = -1;
    std::string address;
    std::uint16_t port = 0;
    std::unique_ptr<IncomingRequest> request;  // null while draining
    Clock::time_point deadline;
    std::size_t drained = 0;
    std::list<std::uint64_t>::iterator place;  // in reading_, or in draining_ when request is null
  };

  void Loop();
  void AcceptSome();
  void ReadSome(std::uint64_t id);
  void DrainSome(std::uint64_t id);
  void ExpireTimers(Clock::time_point now);
  void TakeHandedBack();
  // Ends reading: a lingering close when input is left unread, else closed now.
  void EndReading(std::uint64_t id, bool unreadInput);
  void StartDraining(int fd);
  void Close(std::uint64_t id);
  void HandToWorker(std::uint64_t id, bool unreadInput);
  // From a worker, after the answer: half-closes, then closes or hands the socket to the loop to drain.
  void CloseServed(int fd, bool unreadInput);
  int WaitTimeout(Clock::time_point now) const;
  std::size_t OpenCount() const { return open_.size() + atWorkers_.load(); }

  TcpServerOptions options_;
  RequestFactory factory_;
  std::atomic<bool> active_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> beginStopDone_{false};  // the loop and the listener are gone
  std::mutex beginStopLock_;
  int listenFd_ = -1;
  int wakeFd_ = -1;  // eventfd: stop, or sockets handed back by workers
  int epollFd_ = -1;
  std::uint16_t boundPort_ = 0;
  std::size_t cap_ = 0;
  std::unique_ptr<WorkerPool> workers_;
  std::thread loop_;

  // Event-loop state, touched by the loop thread only.
  std::unordered_map<std::uint64_t, Open> open_;
  // Oldest first. Every connection being read has the same time-out, and so has every one being
  // drained, so each list is also in deadline order.
  std::list<std::uint64_t> reading_;
  std::list<std::uint64_t> draining_;
  std::uint64_t nextId_ = 2;  // 0 and 1 tag the listener and the wake-up descriptor
  bool listening_ = true;     // false while accepting backs off (out of descriptors)
  Clock::time_point acceptAgain_{};
  bool shedding_ = false;
  std::vector<char> scratch_;

  std::atomic<std::size_t> atWorkers_{0};  // connections handed to workers and not yet closed
  std::mutex handBackMutex_;
  std::vector<int> handedBack_;  // sockets to drain, from workers
  bool loopRunning_ = false;     // under handBackMutex_
};

}  // namespace platform::http
