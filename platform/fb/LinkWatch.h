#pragma once

// Bounds on the calls made over a database server's link.
//
// A link can go silent: a pulled cable, a switch that dies, a server host that freezes. The TCP connection
// stays open and nothing arrives; the client library has no read time-out of its own and waits until the
// kernel gives up on the connection, about 15 minutes later, holding whatever its caller holds. The kernel's
// own bounds (TCP_USER_TIMEOUT, keepalive probes) miss a peer that still acknowledges and never answers (a
// frozen server process, a relay holding the bytes). So the calls themselves are timed: a call still without
// an answer when its bound runs out has its attachment aborted by the client library's own means
// (cancelOperation with fb_cancel_abort, on a thread of its own), which closes the client's side of the link:
// the call fails at once with the client's network error, as on a cut link, and so does every later call.
// One exception: a call blocked sending more than the connection's buffers take, to a server that reads
// nothing, holds the connection's write lock, which the abort waits for; that call ends only when the server
// reads again or the kernel gives the connection up. Its abort holds up no other link.
// Once a link is marked cut, its calls neither return nor begin until the abort has run: no answer that came
// meanwhile is taken for a healthy link, and no later call (a detach included) meets the abort in the client.
// Attaches are bounded by a handshake of our own and the client's connect time-out (see Attachment::Attach).
// Embedded attachments have no link and are not watched.

#include <firebird/Interface.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace fb {

class LinkCall;

// One remote attachment as the watch sees it: the calls under way on it and the handle to abort it by.
// Shared by the attachment, its transactions, statements, cursors and event queues, and the watch.
class WatchedLink : public std::enable_shared_from_this<WatchedLink> {
public:
  // Watched from now on; keeps its own reference to `att`, so the watch never reaches a freed handle.
  WatchedLink(Firebird::IAttachment* att, std::chrono::milliseconds bound);
  ~WatchedLink();  // stops being watched and lets its reference go
  WatchedLink(const WatchedLink&) = delete;
  WatchedLink& operator=(const WatchedLink&) = delete;

  // By the attachment once it let its handle go: nothing is aborted from now on. Waits for an abort under way.
  void Forget();
  // True once a call outlived the bound and the link was aborted.
  bool Cut() const { return cut_.load(std::memory_order_acquire); }
  std::chrono::milliseconds Bound() const { return bound_; }

private:
  friend class LinkCall;
  friend class LinkWatch;
  // By the watch: when the oldest call has run past the bound, marks the link cut and hands it over to be
  // aborted, as it does a link cut before whose abort could not be started; null otherwise. Never waits for an
  // abort under way.
  std::shared_ptr<WatchedLink> TakeIfOverdue(std::chrono::steady_clock::time_point now);
  // Closes the client's side of the link: the blocked call returns with its network error.
  void Abort();
  // Until the abort of a link marked cut has run; with the lock held.
  void WaitUntilAborted(std::unique_lock<std::mutex>& lock);

  const std::chrono::milliseconds bound_;
  std::atomic<bool> cut_{false};
  std::atomic<bool> abortStarted_{false};  // handed to a thread, or run by the watch itself
  // Guards the handle against being let go while it is aborted, the list of calls and aborted_.
  mutable std::mutex mutex_;
  std::condition_variable abortEnded_;
  bool aborted_ = false;
  Firebird::IAttachment* att_;
  LinkCall* oldest_ = nullptr;  // the calls under way, oldest first
  LinkCall* newest_ = nullptr;
};

// Marks one call on a link for its scope, on whichever thread makes it; no-op without a link. A call made
// inside another (a blob written while a statement runs) counts from the outer call's start.
class LinkCall {
public:
  explicit LinkCall(WatchedLink* link);
  ~LinkCall();
  LinkCall(const LinkCall&) = delete;
  LinkCall& operator=(const LinkCall&) = delete;

private:
  friend class WatchedLink;
  WatchedLink* const link_;
  std::chrono::steady_clock::time_point since_;
  LinkCall* older_ = nullptr;
  LinkCall* newer_ = nullptr;
};

}  // namespace fb
