#include "platform/http/TcpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

namespace platform::http {

namespace {

constexpr std::uint64_t kListenerTag = 0;
constexpr std::uint64_t kWakeTag = 1;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kReadBudget = 4 * kChunk;  // per connection and wake-up, so that one client cannot hog the loop
constexpr int kAcceptBatch = 64;
constexpr std::chrono::milliseconds kAcceptBackOff{50};
// After our answer the peer gets this long to close its side before we close ours.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 256 * 1024;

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

// Three quarters of the descriptor limit: the rest is left to the database, the log files and the program.
std::size_t DescriptorCap() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::size_t{1} << 20;
  return std::max<std::size_t>(static_cast<std::size_t>(limit.rlim_cur) / 4 * 3, 1);
}

// Whether the peer has sent bytes (or its close) that nobody read yet.
bool HasInput(int fd) {
  pollfd probe{fd, POLLIN, 0};
  return poll(&probe, 1, 0) > 0;
}

bool Watch(int epollFd, int fd, std::uint64_t tag) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = tag;
  return epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

void Wake(int wakeFd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(wakeFd, &one, sizeof one);
}

}  // namespace

// A whole request on its way through a worker; destroying it closes the connection, whether the
// request was served or dropped.
class TcpServer::Served : public WorkerPool::Task {
public:
  Served(TcpServer& server, Open&& open, bool unreadInput)
      : server_(server),
        fd_(open.fd),
        connection_(open.fd, std::move(open.address), open.port),
        request_(std::move(open.request)),
        unreadInput_(unreadInput) {}
  ~Served() override { server_.CloseServed(fd_, unreadInput_); }

  void Run() override { request_->Serve(connection_); }

private:
  TcpServer& server_;
  int fd_;
  Connection connection_;
  std::unique_ptr<IncomingRequest> request_;
  bool unreadInput_;
};

TcpServer::TcpServer(TcpServerOptions options, RequestFactory factory)
    : options_(std::move(options)), factory_(std::move(factory)) {}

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

  const int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
  if (fd < 0) throw SocketError(ErrorText("socket", errno));
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // restart while old connections sit in TIME_WAIT
  if (bind(fd, found->ai_addr, found->ai_addrlen) != 0) {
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
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  if (wakeFd_ < 0 || epollFd_ < 0 || !Watch(epollFd_, fd, kListenerTag) || !Watch(epollFd_, wakeFd_, kWakeTag)) {
    const int error = errno;
    close(fd);
    if (wakeFd_ >= 0) close(wakeFd_);
    if (epollFd_ >= 0) close(epollFd_);
    wakeFd_ = epollFd_ = -1;
    throw SocketError(ErrorText("epoll", error));
  }
  listenFd_ = fd;
  cap_ = options_.maxConnections > 0 ? options_.maxConnections : DescriptorCap();
  stopping_ = false;
  listening_ = true;
  shedding_ = false;
  scratch_.resize(kChunk);
  {
    std::lock_guard lock(handBackMutex_);
    loopRunning_ = true;
  }
  // Bound, so that a port in use fails at once, but listening only once the workers are ready: until
  // then a client is refused instead of waiting for them.
  workers_ = std::make_unique<WorkerPool>(options_.minWorkers, options_.maxWorkers, options_.workerGrowthDelay,
                                          options_.workerStarted);
  workers_->Start();
  if (listen(fd, options_.backlog) != 0) {
    const int error = errno;
    workers_->Stop();
    workers_.reset();
    close(fd);
    close(wakeFd_);
    close(epollFd_);
    wakeFd_ = epollFd_ = listenFd_ = -1;
    throw SocketError(ErrorText(options_.bindAddress + ":" + service, error));
  }
  loop_ = std::thread([this] { Loop(); });
  active_ = true;
}

void TcpServer::Stop() {
  if (!active_) return;
  BeginStop();
  while (!WaitStopped(std::chrono::hours(1))) {
  }
}

void TcpServer::BeginStop() {
  std::lock_guard guard(beginStopLock_);
  if (!active_ || beginStopDone_) return;
  stopping_ = true;
  Wake(wakeFd_);
  if (loop_.get_id() == std::this_thread::get_id()) return;  // never from the loop itself
  loop_.join();
  close(listenFd_);
  listenFd_ = -1;
  workers_->BeginStop();
  beginStopDone_ = true;
}

bool TcpServer::WaitStopped(std::chrono::milliseconds timeout) {
  if (!active_) return true;
  BeginStop();
  if (!workers_->WaitStopped(timeout)) return false;
  workers_.reset();
  close(epollFd_);
  close(wakeFd_);
  epollFd_ = wakeFd_ = -1;
  beginStopDone_ = false;
  active_ = false;
  return true;
}

std::size_t TcpServer::BusyWorkers() const {
  return workers_ ? workers_->Busy() : 0;
}

std::size_t TcpServer::ThreadCount() const {
  return workers_ ? workers_->ThreadCount() : 0;
}

void TcpServer::Loop() {
  epoll_event events[256];
  while (!stopping_) {
    const int count = epoll_wait(epollFd_, events, static_cast<int>(std::size(events)), WaitTimeout(Clock::now()));
    for (int i = 0; i < count && !stopping_; ++i) {
      const std::uint64_t tag = events[i].data.u64;
      if (tag == kListenerTag) {
        AcceptSome();
      } else if (tag == kWakeTag) {
        std::uint64_t ignored;
        [[maybe_unused]] const auto n = read(wakeFd_, &ignored, sizeof ignored);
        TakeHandedBack();
      } else {
        const auto found = open_.find(tag);
        if (found == open_.end()) continue;  // closed earlier in this batch
        if (found->second.request) {
          ReadSome(tag);
        } else {
          DrainSome(tag);
        }
      }
    }
    ExpireTimers(Clock::now());
  }
  // Stopping: nothing waits for a time-out.
  {
    std::lock_guard lock(handBackMutex_);
    loopRunning_ = false;
    for (const int fd : handedBack_) {
      close(fd);
      --atWorkers_;
    }
    handedBack_.clear();
  }
  for (const auto& [id, open] : open_) close(open.fd);
  open_.clear();
  reading_.clear();
  draining_.clear();
}

int TcpServer::WaitTimeout(Clock::time_point now) const {
  Clock::time_point next = Clock::time_point::max();
  if (!reading_.empty()) next = std::min(next, open_.at(reading_.front()).deadline);
  if (!draining_.empty()) next = std::min(next, open_.at(draining_.front()).deadline);
  if (!listening_) next = std::min(next, acceptAgain_);
  if (const auto growth = workers_->NextGrowth()) next = std::min(next, *growth);
  if (next == Clock::time_point::max()) return -1;
  if (next <= now) return 0;
  // Rounded up, so that the loop does not wake just before the deadline and spin.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
  return static_cast<int>(std::min<long long>(ms, 1'000'000'000));
}

void TcpServer::AcceptSome() {
  for (int i = 0; i < kAcceptBatch; ++i) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors or memory: stop watching the listener for a while instead of spinning on it.
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
        listening_ = false;
        acceptAgain_ = Clock::now() + kAcceptBackOff;
        return;
      }
      continue;  // the peer gave up before the accept, or a signal
    }

    if (shedding_ && OpenCount() < cap_ - cap_ / 10) shedding_ = false;
    if (OpenCount() >= cap_) {
      if (!shedding_) {
        shedding_ = true;
        if (options_.sheddingStarted) {
          try {
            options_.sheddingStarted(cap_);
          } catch (...) {
            // Only a report.
          }
        }
      }
      if (reading_.empty()) {
        close(fd);  // every open connection has a whole request: refuse this one
        continue;
      }
      Close(reading_.front());
    }

    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Open open;
    open.fd = fd;
    PeerOf(peer, open.address, open.port);
    try {
      open.request = factory_();
    } catch (...) {
      close(fd);
      continue;
    }
    const std::uint64_t id = nextId_++;
    if (!open.request || !Watch(epollFd_, fd, id)) {
      close(fd);
      continue;
    }
    open.deadline = Clock::now() + options_.readTimeout;
    open.place = reading_.insert(reading_.end(), id);
    open_.emplace(id, std::move(open));
  }
}

void TcpServer::ReadSome(std::uint64_t id) {
  Open& open = open_.at(id);
  for (std::size_t budget = kReadBudget; budget > 0;) {
    const ssize_t n = recv(open.fd, scratch_.data(), scratch_.size(), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Close(id);
      return;
    }
    IncomingRequest::Progress progress;
    std::size_t used = 0;
    try {
      progress = n == 0 ? open.request->PeerClosed()
                        : open.request->Take(std::string_view(scratch_.data(), static_cast<std::size_t>(n)), used);
    } catch (...) {
      Close(id);
      return;
    }
    switch (progress) {
      case IncomingRequest::Progress::NeedMore:
        if (n == 0) {
          Close(id);  // a request that claims to need more after the peer's close
          return;
        }
        budget -= std::min(budget, static_cast<std::size_t>(n));
        continue;
      case IncomingRequest::Progress::Complete:
        HandToWorker(id, used < static_cast<std::size_t>(n));
        return;
      case IncomingRequest::Progress::Refused:
        if (n == 0) {
          Close(id);  // the peer has closed: nothing left to drain
        } else {
          EndReading(id, used < static_cast<std::size_t>(n));
        }
        return;
    }
  }
}

void TcpServer::DrainSome(std::uint64_t id) {
  Open& open = open_.at(id);
  for (std::size_t budget = kReadBudget; budget > 0;) {
    const ssize_t n = recv(open.fd, scratch_.data(), scratch_.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      Close(id);
      return;
    }
    open.drained += static_cast<std::size_t>(n);
    if (open.drained >= kLingerBytes) {
      Close(id);
      return;
    }
    budget -= std::min(budget, static_cast<std::size_t>(n));
  }
}

void TcpServer::ExpireTimers(Clock::time_point now) {
  // A request not whole in time: closed without an answer, like a refused one.
  while (!reading_.empty() && open_.at(reading_.front()).deadline <= now) EndReading(reading_.front(), false);
  while (!draining_.empty() && open_.at(draining_.front()).deadline <= now) Close(draining_.front());
  workers_->Grow(now);
  if (!listening_ && acceptAgain_ <= now) {
    listening_ = Watch(epollFd_, listenFd_, kListenerTag);
    if (!listening_) acceptAgain_ = now + kAcceptBackOff;
  }
}

void TcpServer::EndReading(std::uint64_t id, bool unreadInput) {
  Open& open = open_.at(id);
  // Closing with unread input sends a reset, which the peer may see before our close: half-close
  // first, then drain what the peer still sends, for a bounded time.
  if (shutdown(open.fd, SHUT_WR) != 0 || (!unreadInput && !HasInput(open.fd))) {
    Close(id);
    return;
  }
  reading_.erase(open.place);
  open.request.reset();
  open.deadline = Clock::now() + kLingerTime;
  open.place = draining_.insert(draining_.end(), id);
}

void TcpServer::StartDraining(int fd) {
  const std::uint64_t id = nextId_++;
  if (!Watch(epollFd_, fd, id)) {
    close(fd);
    return;
  }
  Open open;
  open.fd = fd;
  open.deadline = Clock::now() + kLingerTime;
  open.place = draining_.insert(draining_.end(), id);
  open_.emplace(id, std::move(open));
}

void TcpServer::Close(std::uint64_t id) {
  const auto found = open_.find(id);
  Open& open = found->second;
  (open.request ? reading_ : draining_).erase(open.place);
  close(open.fd);  // also leaves the epoll set
  open_.erase(found);
}

void TcpServer::HandToWorker(std::uint64_t id, bool unreadInput) {
  auto node = open_.extract(id);
  Open& open = node.mapped();
  reading_.erase(open.place);
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, open.fd, nullptr);
  ++atWorkers_;
  workers_->Post(std::make_unique<Served>(*this, std::move(open), unreadInput));
}

void TcpServer::TakeHandedBack() {
  std::vector<int> fds;
  {
    std::lock_guard lock(handBackMutex_);
    fds.swap(handedBack_);
  }
  for (const int fd : fds) {
    StartDraining(fd);
    --atWorkers_;
  }
}

void TcpServer::CloseServed(int fd, bool unreadInput) {
  if (!stopping_ && shutdown(fd, SHUT_WR) == 0 && (unreadInput || HasInput(fd))) {
    std::unique_lock lock(handBackMutex_);
    if (loopRunning_) {
      handedBack_.push_back(fd);
      lock.unlock();
      Wake(wakeFd_);
      return;
    }
  }
  close(fd);
  --atWorkers_;
}

}  // namespace platform::http
