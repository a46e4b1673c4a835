#include "platform/fb/Events.h"

#include "platform/fb/Attachment.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using fb::EventQueue;

TEST(EventBlockTest, LayoutAndCountsSinceTheLastAnswer) {
  fb::EventBlock block({"AB", "C"});
  const std::vector<unsigned char> expected{1, 2, 'A', 'B', 0, 0, 0, 0, 1, 'C', 0, 0, 0, 0};
  ASSERT_EQ(std::vector<unsigned char>(block.Data(), block.Data() + block.Length()), expected);

  auto answer = expected;
  answer[4] = 3;   // AB: 3
  answer[10] = 1;  // C: 0x0101 = 257
  answer[11] = 1;
  EXPECT_EQ(block.Counts(answer.data(), static_cast<unsigned>(answer.size())), (std::vector<uint32_t>{3, 257}));
  answer[4] = 5;
  EXPECT_EQ(block.Counts(answer.data(), static_cast<unsigned>(answer.size())), (std::vector<uint32_t>{2, 0}));
  // An answer of another layout changes nothing.
  EXPECT_EQ(block.Counts(answer.data(), 3), (std::vector<uint32_t>{0, 0}));
}

TEST(EventBlockTest, RefusesWhatTheServerCannotTake) {
  EXPECT_THROW(fb::EventBlock({}), fb::Error);
  EXPECT_THROW(fb::EventBlock(std::vector<std::string>(16, "X")), fb::Error);
  EXPECT_THROW(fb::EventBlock({"A", ""}), fb::Error);
  EXPECT_THROW(fb::EventBlock({std::string(256, 'A')}), fb::Error);
  EXPECT_NO_THROW(fb::EventBlock(std::vector<std::string>(15, "X")));
}

class EventQueueTest : public ::testing::Test {
protected:
  void SetUp() override {
    listener = mardo::test::AttachShared();
    poster = mardo::test::AttachShared();
  }
  void Post(const std::vector<std::string>& names, bool commit) {
    auto tra = poster->StartTransaction();
    for (const auto& name : names)
      poster->Execute(*tra, "EXECUTE BLOCK (N VARCHAR(63) = ?) AS BEGIN POST_EVENT :N; END", {name});
    if (commit) tra->Commit();
  }
  // Queues and takes the server's first answer, which only gives the current counts.
  void Baseline(EventQueue& queue) {
    queue.Queue();
    ASSERT_EQ(queue.Wait(5s), EventQueue::WaitStatus::Fired);
    queue.Counts();
    queue.Queue();
  }
  std::unique_ptr<fb::Attachment> listener, poster;
};

TEST_F(EventQueueTest, CommittedPostsArriveWithTheirCountsRolledBackOnesNever) {
  EventQueue queue(*listener, {"EVT_A", "EVT_B", "EVT_C"});
  Baseline(queue);

  Post({"EVT_B"}, /*commit=*/false);
  EXPECT_EQ(queue.Wait(300ms), EventQueue::WaitStatus::Timeout);

  Post({"EVT_A", "EVT_C", "EVT_A"}, /*commit=*/true);
  ASSERT_EQ(queue.Wait(5s), EventQueue::WaitStatus::Fired);
  EXPECT_EQ(queue.Counts(), (std::vector<uint32_t>{2, 0, 1}));

  // A post between the answer and the next queueing is not lost.
  Post({"EVT_B"}, true);
  queue.Queue();
  ASSERT_EQ(queue.Wait(5s), EventQueue::WaitStatus::Fired);
  EXPECT_EQ(queue.Counts(), (std::vector<uint32_t>{0, 1, 0}));
}

TEST_F(EventQueueTest, WakeEndsAWaitFromAnotherThread) {
  EventQueue queue(*listener, {"EVT_NINGUEM"});
  Baseline(queue);
  std::thread waker([&] {
    std::this_thread::sleep_for(50ms);
    queue.Wake();
  });
  EXPECT_EQ(queue.Wait(30s), EventQueue::WaitStatus::Woken);
  waker.join();
  // Cancelling a pending wait leaves the attachment usable for a new one.
  queue.Cancel();
  queue.Queue();
  Post({"EVT_NINGUEM"}, true);
  ASSERT_EQ(queue.Wait(5s), EventQueue::WaitStatus::Fired);
  EXPECT_EQ(queue.Counts(), std::vector<uint32_t>{1});
}

}  // namespace
