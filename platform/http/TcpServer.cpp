#include "platform/http/TcpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::http {

namespace {

std::string ErrorText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

void PeerOf(const sockaddr_storage& addr, std::string& address, std::uint16_t& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    port = ntohs(in.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
    inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    port = ntohs(in6.sin6_port);
  }
  address = text;
}

}  // namespace

TcpServer::TcpServer(TcpServerOptions options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

TcpServer::~TcpServer() {
  Stop();
}

void TcpServer::Start() {
  if (active_) return;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(options_.port);
  const int gai = getaddrinfo(options_.bindAddress.c_str(), service.c_str(), &hints, &found);
  if (gai != 0) throw SocketError(options_.bindAddress + ": " + gai_strerror(gai));
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(found, &freeaddrinfo);

  const int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  if (fd < 0) throw SocketError(ErrorText("socket", errno));
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // restart while old connections sit in TIME_WAIT
  if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, options_.backlog) != 0) {
    const int error = errno;
    close(fd);
    throw SocketError(ErrorText(options_.bindAddress + ":" + service, error));
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  std::string ignored;
  PeerOf(bound, ignored, boundPort_);

  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    const int error = errno;
    close(fd);
    throw SocketError(ErrorText("eventfd", error));
  }
  listenFd_ = fd;
  stopping_ = false;
  idleWorkers_ = 0;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  active_ = true;
}

void TcpServer::Stop() {
  if (!active_) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const Pending& waiting : pending_) close(waiting.fd);
    pending_.clear();
    // Wakes the threads blocked reading; handlers already running finish and write their answer.
    for (const int fd : activeFds_) shutdown(fd, SHUT_RD);
  }
  workAvailable_.notify_all();
  workerAvailable_.notify_all();
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
  acceptor_.join();
  close(listenFd_);
  listenFd_ = -1;
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  close(wakeFd_);
  wakeFd_ = -1;
  active_ = false;
}

std::size_t TcpServer::ThreadCount() const {
  std::lock_guard lock(mutex_);
  return workers_.size();
}

void TcpServer::SpawnWorker() {
  ++idleWorkers_;
  workers_.emplace_back([this] { WorkerLoop(); });
}

void TcpServer::AcceptLoop() {
  for (;;) {
    {
      // Beyond the maximum, connections stay in the listen queue until a thread is free.
      std::unique_lock lock(mutex_);
      workerAvailable_.wait(lock, [this] {
        return stopping_.load() || idleWorkers_ > pending_.size() || workers_.size() < options_.maxThreads;
      });
      if (stopping_) return;
    }
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;  // EINTR
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;

    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors or memory: back off instead of spinning on a ready listen socket.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      continue;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Pending job{fd, {}, 0};
    PeerOf(peer, job.address, job.port);

    std::lock_guard lock(mutex_);
    if (stopping_) {
      close(fd);
      return;
    }
    pending_.push_back(std::move(job));
    if (idleWorkers_ >= pending_.size()) {
      workAvailable_.notify_one();
    } else {
      SpawnWorker();
    }
  }
}

void TcpServer::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workAvailable_.wait(lock, [this] { return stopping_.load() || !pending_.empty(); });
    if (stopping_) return;
    Pending job = std::move(pending_.front());
    pending_.pop_front();
    --idleWorkers_;
    activeFds_.insert(job.fd);
    lock.unlock();
    {
      Connection connection(job.fd, std::move(job.address), job.port, stopping_);
      try {
        handler_(connection);
      } catch (...) {
        // A failing connection ends only itself.
      }
      // Free again before the peer sees our side close, so that a client that reconnects at once
      // finds this thread waiting instead of making the pool grow.
      lock.lock();
      ++idleWorkers_;
      workerAvailable_.notify_one();
      lock.unlock();
      connection.Linger();
      lock.lock();
      activeFds_.erase(job.fd);
      lock.unlock();
    }  // the socket closes here, after it left activeFds_, so Stop never touches a reused descriptor
    lock.lock();
  }
}

}  // namespace platform::http
