#pragma once

// Waiting for named events that other connections post (POST_EVENT). The server delivers a post
// when the posting transaction commits; a wait is answered once, so it is queued again after each
// answer, with the counts of that answer as the new baseline.

#include "platform/fb/Client.h"
#include "platform/fb/LinkWatch.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fb {

class Attachment;

// The event parameter block: version 1, then for each name its length, the name and a 4-byte
// little-endian count.
class EventBlock {
public:
  // The server takes at most this many names in one wait.
  static constexpr size_t kMaxNames = 15;

  // Throws Error for no names, more than kMaxNames, or an empty name or one over 255 bytes.
  explicit EventBlock(std::vector<std::string> names);

  const std::vector<std::string>& Names() const { return names_; }
  const unsigned char* Data() const { return buffer_.data(); }
  unsigned Length() const { return static_cast<unsigned>(buffer_.size()); }

  // How often each name fired between the block's counts and `updated` (a block of the same
  // layout, as the server answers it); `updated` becomes the block's counts.
  std::vector<uint32_t> Counts(const unsigned char* updated, unsigned length);

private:
  std::vector<std::string> names_;
  std::vector<unsigned char> buffer_;
};

// One queue of waits for the names of an event block on one attachment. Queue(), Wait(),
// Counts() and Cancel() belong to one thread; Wake() may be called from any thread.
class EventQueue {
public:
  enum class WaitStatus {
    Fired,    // the server answered: read Counts(), then Queue() again
    Woken,    // Wake() was called
    Timeout,  // nothing within the timeout
    Lost,     // the server answered without counts: the connection is gone
  };

  EventQueue(Attachment& att, std::vector<std::string> names);
  ~EventQueue();  // cancels a pending wait
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  const std::vector<std::string>& Names() const { return block_.Names(); }

  // Asks the server to answer once a count differs from the block's; the first wait after
  // creation is answered at once with the server's current counts.
  void Queue();
  // Blocks until the pending wait is answered, Wake() is called or the timeout passes. A Wake()
  // that came before the call makes it return at once.
  WaitStatus Wait(std::chrono::milliseconds timeout);
  void Wake();
  // Counts of the last answer against the previous one, in the order of Names().
  std::vector<uint32_t> Counts();
  // Cancels the pending wait; errors of a connection that is already gone are ignored.
  void Cancel();

private:
  class Callback;

  Attachment& att_;
  std::shared_ptr<WatchedLink> link_;  // its own reference: the queue may be cancelled after its attachment
  EventBlock block_;
  Callback* callback_;
  Firebird::IEvents* events_ = nullptr;
};

}  // namespace fb
