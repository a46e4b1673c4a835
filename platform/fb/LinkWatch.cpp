#include "platform/fb/LinkWatch.h"

#include "platform/fb/Attachment.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace fb {

namespace {

constexpr int kDefaultPort = 3050;
// How often the watch looks at the calls under way: the bound is kept within this.
constexpr std::chrono::milliseconds kTick{100};

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::atomic<uint64_t> silentLinksCut{0};

struct OwnSocket {
  int Fd;
  uint64_t Inode;
};

// Inodes of the TCP sockets of this network namespace whose far end is `port`, from the kernel's tables.
std::vector<uint64_t> InodesTo(int port) {
  std::vector<uint64_t> inodes;
  for (const char* table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ..."
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
      uint64_t inode = 0;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
        continue;
      const std::size_t colon = remote.rfind(':');
      if (colon != std::string::npos && std::strtol(remote.c_str() + colon + 1, nullptr, 16) == port && inode != 0)
        inodes.push_back(inode);
    }
  }
  return inodes;
}

// This process's TCP sockets connected to `port` at the far end. Told by the links of /proc/self/fd, so
// that no descriptor of another thread is touched.
std::vector<OwnSocket> SocketsTo(int port) {
  std::vector<OwnSocket> found;
  const std::vector<uint64_t> inodes = InodesTo(port);
  if (inodes.empty()) return found;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return found;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || end == entry->d_name) continue;
    char target[64];
    const ssize_t length = readlinkat(dirfd(dir), entry->d_name, target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    unsigned long long inode = 0;
    if (std::sscanf(target, "socket:[%llu]", &inode) != 1) continue;
    if (std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
      found.push_back({static_cast<int>(fd), static_cast<uint64_t>(inode)});
  }
  closedir(dir);
  return found;
}

std::vector<OwnSocket> NewSockets(int port, const std::vector<uint64_t>& before) {
  std::vector<OwnSocket> sockets = SocketsTo(port);
  std::erase_if(sockets,
                [&](const OwnSocket& s) { return std::find(before.begin(), before.end(), s.Inode) != before.end(); });
  return sockets;
}

int ServicePort(const std::string& service) {
  if (service.empty()) return kDefaultPort;
  if (std::all_of(service.begin(), service.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return service.size() <= 5 ? std::atoi(service.c_str()) : 0;
  servent result{};
  servent* entry = nullptr;
  char buffer[1024];
  if (getservbyname_r(service.c_str(), "tcp", &result, buffer, sizeof buffer, &entry) == 0 && entry)
    return ntohs(static_cast<uint16_t>(entry->s_port));
  return service == "gds_db" ? kDefaultPort : 0;
}

}  // namespace

// The one watch of the process: a thread that looks at the calls under way every tick.
class LinkWatch {
public:
  static LinkWatch& Instance() {
    // Never destroyed: attachments may outlive every static object.
    static LinkWatch* watch = new LinkWatch;
    return *watch;
  }

  void Add(const std::shared_ptr<WatchedLink>& link) {
    {
      std::lock_guard lock(mutex_);
      links_.push_back(link);
      StartThread();
    }
    wake_.notify_one();
  }
  void Remove(const std::shared_ptr<WatchedLink>& link) {
    std::lock_guard lock(mutex_);
    std::erase(links_, link);
  }
  void SetPending(PendingAttach* attach) {
    {
      std::lock_guard lock(mutex_);
      pending_ = attach;
      if (attach) StartThread();
    }
    wake_.notify_one();
  }

private:
  void StartThread() {
    if (started_) return;
    started_ = true;
    std::thread([this] { Run(); }).detach();
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !links_.empty() || pending_; });
      wake_.wait_for(lock, kTick);
      const int64_t now = NowNs();
      for (const auto& link : links_) link->CutIfOverdue(now);
      if (pending_) CutIfOverdue(*pending_, now);
    }
  }

  // An attach with no answer: the sockets it opened so far are shut down (the attach closes them itself).
  static void CutIfOverdue(PendingAttach& attach, int64_t now) {
    const int64_t since = attach.sinceNs_.load(std::memory_order_acquire);
    if (since == 0 || attach.cut_.load() ||
        now - since < std::chrono::duration_cast<std::chrono::nanoseconds>(attach.bound_).count())
      return;
    attach.cut_.store(true, std::memory_order_release);
    silentLinksCut.fetch_add(1, std::memory_order_relaxed);
    for (const OwnSocket& s : NewSockets(attach.port_, attach.before_)) shutdown(s.Fd, SHUT_RDWR);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<WatchedLink>> links_;
  PendingAttach* pending_ = nullptr;
  bool started_ = false;
};

WatchedLink::WatchedLink(std::vector<int> sockets, std::chrono::milliseconds bound)
    : sockets_(std::move(sockets)), bound_(bound) {}

WatchedLink::~WatchedLink() {
  for (int fd : sockets_) close(fd);
}

void WatchedLink::CallBegins() {
  if (depth_++ == 0) callSinceNs_.store(NowNs(), std::memory_order_release);
}

void WatchedLink::CallEnds() {
  if (--depth_ == 0) callSinceNs_.store(0, std::memory_order_release);
}

void WatchedLink::CutIfOverdue(int64_t nowNs) {
  const int64_t since = callSinceNs_.load(std::memory_order_acquire);
  if (since == 0 || cut_.load() || nowNs - since < std::chrono::duration_cast<std::chrono::nanoseconds>(bound_).count())
    return;
  cut_.store(true, std::memory_order_release);
  silentLinksCut.fetch_add(1, std::memory_order_relaxed);
  // On the socket itself, so the call blocked on it fails at once; the library closes its own descriptor.
  for (int fd : sockets_) shutdown(fd, SHUT_RDWR);
}

int RemotePort(const std::string& database) {
  if (!IsRemote(database)) return 0;
  std::string rest = database;
  if (rest.rfind("inet://", 0) == 0 || rest.rfind("inet4://", 0) == 0 || rest.rfind("inet6://", 0) == 0) {
    rest = rest.substr(rest.find("//") + 2);
    const std::size_t hostEnd = rest[0] == '[' ? rest.find(']') : 0;
    const std::size_t slash = rest.find('/', hostEnd == std::string::npos ? 0 : hostEnd);
    const std::string host = rest.substr(0, slash);
    const std::size_t colon = host.find(':', hostEnd == std::string::npos ? 0 : hostEnd);
    return ServicePort(colon == std::string::npos ? std::string() : host.substr(colon + 1));
  }
  // "host/port:path", "[::1]/port:path", "host:path".
  const std::size_t hostEnd = rest[0] == '[' ? rest.find(']') : 0;
  if (hostEnd == std::string::npos) return 0;
  const std::size_t colon = rest.find(':', hostEnd);
  if (colon == std::string::npos) return 0;
  const std::string host = rest.substr(0, colon);
  const std::size_t slash = host.find('/', hostEnd);
  return ServicePort(slash == std::string::npos ? std::string() : host.substr(slash + 1));
}

PendingAttach::PendingAttach(int port, std::chrono::milliseconds bound) : port_(port), bound_(bound) {
  if (port_ <= 0 || bound_.count() <= 0) return;
  for (const OwnSocket& s : SocketsTo(port_)) before_.push_back(s.Inode);
  sinceNs_.store(NowNs(), std::memory_order_release);
  LinkWatch::Instance().SetPending(this);
}

PendingAttach::~PendingAttach() {
  if (sinceNs_.load() != 0) LinkWatch::Instance().SetPending(nullptr);
}

std::shared_ptr<WatchedLink> PendingAttach::Link() {
  if (sinceNs_.load() == 0) return nullptr;
  LinkWatch::Instance().SetPending(nullptr);
  sinceNs_.store(0);
  std::vector<int> duplicates;
  for (const OwnSocket& s : NewSockets(port_, before_)) {
    const int fd = fcntl(s.Fd, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) duplicates.push_back(fd);
  }
  auto link = std::make_shared<WatchedLink>(std::move(duplicates), bound_);
  if (cut_.load()) {
    link->cut_ = true;
    for (int fd : link->sockets_) shutdown(fd, SHUT_RDWR);
  }
  LinkWatch::Instance().Add(link);
  return link;
}

void Unwatch(const std::shared_ptr<WatchedLink>& link) {
  if (link) LinkWatch::Instance().Remove(link);
}

uint64_t SilentLinksCut() {
  return silentLinksCut.load(std::memory_order_relaxed);
}

}  // namespace fb
