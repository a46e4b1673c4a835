#pragma once

// Bounds on the calls made over a database server's link.
//
// A link can go silent: a pulled cable, a switch that dies, a server host that freezes. The TCP connection
// stays open and nothing arrives; the client library has no read time-out of its own and waits in recv()
// until the kernel gives up on the connection, about 15 minutes later, holding whatever its caller holds.
// The kernel's own bounds (TCP_USER_TIMEOUT, keepalive probes) only see packets that go unacknowledged:
// they miss a peer whose kernel still acknowledges while nothing comes back (a frozen server process, a
// relay or firewall that holds the bytes). So the calls themselves are timed: a call still without an
// answer when its bound runs out has its attachment's socket shut down, and fails at once with the
// client's own network error, as on a cut link. Embedded attachments have no link and are not watched.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fb {

// The sockets of one remote attachment and the call running on it. Shared by the attachment and the watch.
class WatchedLink {
public:
  // Takes ownership of `sockets` (duplicates of the client library's descriptors, so that shutting one
  // down never meets a descriptor the library has closed and the system has handed out again).
  WatchedLink(std::vector<int> sockets, std::chrono::milliseconds bound);
  ~WatchedLink();  // closes the duplicates
  WatchedLink(const WatchedLink&) = delete;
  WatchedLink& operator=(const WatchedLink&) = delete;

  // Marks the start and the end of a call (by the attachment's own thread); nested marks count once.
  void CallBegins();
  void CallEnds();
  // True once a call outlived the bound and the link was shut down.
  bool Cut() const { return cut_.load(std::memory_order_acquire); }
  std::chrono::milliseconds Bound() const { return bound_; }

private:
  friend class LinkWatch;
  friend class PendingAttach;
  // By the watch: shuts the sockets down when a call has run past the bound.
  void CutIfOverdue(int64_t nowNs);

  std::vector<int> sockets_;
  const std::chrono::milliseconds bound_;
  std::atomic<int64_t> callSinceNs_{0};  // 0 while no call runs
  int depth_ = 0;                        // the owner thread's nesting
  std::atomic<bool> cut_{false};
};

// Marks one call on a link for its scope; no-op without a link.
class LinkCall {
public:
  explicit LinkCall(WatchedLink* link) : link_(link) {
    if (link_) link_->CallBegins();
  }
  ~LinkCall() {
    if (link_) link_->CallEnds();
  }
  LinkCall(const LinkCall&) = delete;
  LinkCall& operator=(const LinkCall&) = delete;

private:
  WatchedLink* link_;
};

// The TCP port a remote database text names ("host/port:path", "host:path", "inet://host:port/path"); the
// server's default 3050 when it names none; 0 for a local file.
int RemotePort(const std::string& database);

// An attach to a server, from its start: it has no socket of its own yet, so the sockets to the server that
// appear while it runs are its own (attaches run one at a time, see Attachment::Attach).
class PendingAttach {
public:
  // No-op for port 0 or a bound of 0.
  PendingAttach(int port, std::chrono::milliseconds bound);
  ~PendingAttach();  // stops watching the attach
  PendingAttach(const PendingAttach&) = delete;
  PendingAttach& operator=(const PendingAttach&) = delete;

  // Once the attach returned: the link with duplicates of its new sockets, now watched (null when not
  // watched). A link the watch cut during the attach comes back already cut.
  std::shared_ptr<WatchedLink> Link();
  // True once the watch cut the attach off.
  bool Cut() const { return cut_.load(std::memory_order_acquire); }

private:
  friend class LinkWatch;
  const int port_;
  const std::chrono::milliseconds bound_;
  std::vector<uint64_t> before_;  // socket inodes to the port when the attach began
  std::atomic<int64_t> sinceNs_{0};
  std::atomic<bool> cut_{false};
};

// Stops watching a link (by the attachment that goes).
void Unwatch(const std::shared_ptr<WatchedLink>& link);

// How many links were cut for a silent call so far.
uint64_t SilentLinksCut();

}  // namespace fb
