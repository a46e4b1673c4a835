#include "platform/fb/LinkWatch.h"

#include "platform/fb/Client.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace fb {

namespace {
// How often the watch looks at the calls under way: the bound is kept within this.
constexpr std::chrono::milliseconds kTick{100};
}  // namespace

// The one watch of the process: a thread that looks at the calls under way every tick.
class LinkWatch {
public:
  static LinkWatch& Instance() {
    // Never destroyed: links may outlive every static object.
    static LinkWatch* watch = new LinkWatch;
    return *watch;
  }

  void Add(WatchedLink* link) {
    {
      std::lock_guard lock(mutex_);
      links_.push_back(link);
      if (!started_) {
        started_ = true;
        std::thread([this] { Run(); }).detach();
      }
    }
    wake_.notify_one();
  }
  // Once it returns, the watch no longer touches the link.
  void Remove(WatchedLink* link) {
    std::lock_guard lock(mutex_);
    std::erase(links_, link);
  }

private:
  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<WatchedLink>> overdue;
      try {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !links_.empty(); });
        wake_.wait_for(lock, kTick);
        const auto now = std::chrono::steady_clock::now();
        for (WatchedLink* link : links_)
          if (std::shared_ptr<WatchedLink> taken = link->TakeIfOverdue(now)) overdue.push_back(std::move(taken));
      } catch (...) {
        // No memory for the list: a link marked cut and not taken is taken again at the next tick.
      }
      for (std::shared_ptr<WatchedLink>& link : overdue) Abort(std::move(link));
    }
  }

  // The client's abort waits for the connection's write lock, which a call blocked sending to a server that
  // reads nothing holds: so it runs on a thread of its own, and the watch goes on with the other links.
  static void Abort(std::shared_ptr<WatchedLink> link) {
    link->abortStarted_.store(true, std::memory_order_release);
    try {
      std::thread([link] { link->Abort(); }).detach();
    } catch (...) {
      link->Abort();  // no thread to be had: better late than never
    }
  }

  std::mutex mutex_;  // taken before a link's own, never inside the client
  std::condition_variable wake_;
  std::vector<WatchedLink*> links_;
  bool started_ = false;
};

WatchedLink::WatchedLink(Firebird::IAttachment* att, std::chrono::milliseconds bound) : bound_(bound), att_(att) {
  att_->addRef();
  LinkWatch::Instance().Add(this);
}

WatchedLink::~WatchedLink() {
  LinkWatch::Instance().Remove(this);
  // Its last owner is gone, and with it any call an abort would end: the abort is not waited for.
  if (att_) att_->release();
}

void WatchedLink::Forget() {
  Firebird::IAttachment* att = nullptr;
  {
    std::unique_lock lock(mutex_);
    WaitUntilAborted(lock);
    std::swap(att, att_);
  }
  // Outside the lock: a last release may still talk to the server, and the watch must never wait for it.
  if (att) att->release();
}

std::shared_ptr<WatchedLink> WatchedLink::TakeIfOverdue(std::chrono::steady_clock::time_point now) {
  if (abortStarted_.load(std::memory_order_acquire)) return nullptr;  // it may hold the lock inside the client
  if (!Cut()) {
    std::lock_guard lock(mutex_);
    if (!oldest_ || !att_ || now - oldest_->since_ < bound_) return nullptr;
    cut_.store(true, std::memory_order_release);
  }
  return weak_from_this().lock();  // none once its last owner let it go
}

void WatchedLink::Abort() {
  // Under the lock: the handle cannot be let go meanwhile.
  {
    std::lock_guard lock(mutex_);
    if (att_) {
      Status st;
      att_->cancelOperation(&st, fb_cancel_abort);
    }
    aborted_ = true;
  }
  abortEnded_.notify_all();
}

void WatchedLink::WaitUntilAborted(std::unique_lock<std::mutex>& lock) {
  abortEnded_.wait(lock, [this] { return aborted_ || !Cut(); });
}

LinkCall::LinkCall(WatchedLink* link) : link_(link) {
  if (!link_) return;
  std::unique_lock lock(link_->mutex_);
  link_->WaitUntilAborted(lock);  // so that it never runs beside the abort inside the client
  since_ = std::chrono::steady_clock::now();
  older_ = link_->newest_;
  (older_ ? older_->newer_ : link_->oldest_) = this;
  link_->newest_ = this;
}

LinkCall::~LinkCall() {
  if (!link_) return;
  std::unique_lock lock(link_->mutex_);
  // An answer that came after the mark returns only once the link is closed: no later call is then cut
  // off half-way by an abort meant for this one.
  link_->WaitUntilAborted(lock);
  (older_ ? older_->newer_ : link_->oldest_) = newer_;
  (newer_ ? newer_->older_ : link_->newest_) = older_;
}

}  // namespace fb
