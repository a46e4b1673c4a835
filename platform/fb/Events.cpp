#include "platform/fb/Events.h"

#include "platform/fb/Attachment.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace fb {
namespace {

constexpr unsigned char kEventBlockVersion = 1;

// The engine hands a callback to its own delivery thread through locks that a race checker cannot
// see; passing through this mutex before queueing and on delivery makes the hand-off visible.
std::mutex& HandoffMutex() {
  static std::mutex mutex;
  return mutex;
}

uint32_t ReadCount(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

EventBlock::EventBlock(std::vector<std::string> names) : names_(std::move(names)) {
  if (names_.empty() || names_.size() > kMaxNames)
    throw Error("Quantidade de eventos inválida: " + std::to_string(names_.size()), {}, 0);
  buffer_.push_back(kEventBlockVersion);
  for (const auto& name : names_) {
    if (name.empty() || name.size() > 255) throw Error("Nome de evento inválido: " + name, {}, 0);
    buffer_.push_back(static_cast<unsigned char>(name.size()));
    buffer_.insert(buffer_.end(), name.begin(), name.end());
    buffer_.insert(buffer_.end(), 4, 0);
  }
}

std::vector<uint32_t> EventBlock::Counts(const unsigned char* updated, unsigned length) {
  std::vector<uint32_t> counts(names_.size(), 0);
  if (updated == nullptr || length != buffer_.size()) return counts;
  size_t pos = 1;
  for (size_t i = 0; i < names_.size(); ++i) {
    pos += 1 + names_[i].size();
    // Counts only grow; the difference is how often the name was posted since the baseline.
    counts[i] = ReadCount(updated + pos) - ReadCount(buffer_.data() + pos);
    pos += 4;
  }
  buffer_.assign(updated, updated + length);
  return counts;
}

// Receives the server's answer on a thread of the client library. It is reference counted: the
// library may still hold it briefly after the wait was cancelled.
class EventQueue::Callback final : public Firebird::IEventCallbackImpl<Callback, Firebird::CheckStatusWrapper> {
public:
  void addRef() override { refs_.fetch_add(1, std::memory_order_relaxed); }
  int release() override {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return 0;
    }
    return 1;
  }

  void eventCallbackFunction(unsigned length, const unsigned char* events) override {
    { std::lock_guard handoff(HandoffMutex()); }
    addRef();
    {
      std::lock_guard lock(mutex_);
      if (armed_) {
        armed_ = false;
        fired_ = true;
        lost_ = length == 0 || events == nullptr;
        if (!lost_) result_.assign(events, events + length);
      }
    }
    changed_.notify_all();
    release();
  }

  void Arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
    fired_ = false;
    lost_ = false;
  }
  // Answers that arrive from now on are dropped (a cancel may answer with no counts).
  void Disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    changed_.notify_all();
  }
  WaitStatus Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return fired_ || woken_; });
    if (woken_) {
      woken_ = false;
      return WaitStatus::Woken;
    }
    if (!fired_) return WaitStatus::Timeout;
    return lost_ ? WaitStatus::Lost : WaitStatus::Fired;
  }
  bool Fired() {
    std::lock_guard lock(mutex_);
    return fired_;
  }
  std::vector<unsigned char> Result() {
    std::lock_guard lock(mutex_);
    return result_;
  }

private:
  std::atomic<int> refs_{1};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false, fired_ = false, lost_ = false, woken_ = false;
  std::vector<unsigned char> result_;
};

EventQueue::EventQueue(Attachment& att, std::vector<std::string> names)
    : att_(att), link_(att.SharedLink()), block_(std::move(names)), callback_(new Callback) {}

EventQueue::~EventQueue() {
  Cancel();
  callback_->release();
}

void EventQueue::Queue() {
  Cancel();
  callback_->Arm();
  { std::lock_guard handoff(HandoffMutex()); }
  LinkCall call(link_.get());
  Status st;
  Firebird::IEvents* events = att_.Raw()->queEvents(&st, callback_, block_.Length(), block_.Data());
  if (st.Wrapper().getState() & Firebird::IStatus::STATE_ERRORS) {
    callback_->Disarm();
    st.Check();
  }
  events_ = events;
}

EventQueue::WaitStatus EventQueue::Wait(std::chrono::milliseconds timeout) {
  return callback_->Wait(timeout);
}

void EventQueue::Wake() {
  callback_->Wake();
}

std::vector<uint32_t> EventQueue::Counts() {
  const std::vector<unsigned char> result = callback_->Result();
  return block_.Counts(result.data(), static_cast<unsigned>(result.size()));
}

void EventQueue::Cancel() {
  if (!events_) return;
  callback_->Disarm();
  if (callback_->Fired()) {
    // An answered wait is over; only its handle is left.
    events_->release();
  } else {
    LinkCall call(link_.get());
    Status st;
    events_->cancel(&st);
    if (st.Wrapper().getState() & Firebird::IStatus::STATE_ERRORS) events_->release();
  }
  events_ = nullptr;
}

}  // namespace fb
