/*
 * Exercises a dispatcher that queues work from any thread and runs it when Pump is called. Posted
 * items run in posting order, and delayed ones run once due, ordered by due time. Work posted
 * during a pump waits for the next pump, and a throwing item does not stop the rest. Call runs its
 * work on the pumping thread and waits for it, rethrowing its failure. It gives up when its stop
 * check turns true and runs at once when called on the pumping thread.
 */
#include "foundation/util/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zyl::TMainThreadDispatcher;

// Pumps on a thread of its own, standing in for the main loop.
class MainLoop {
public:
  // The thread starts in the member initialiser and uses stop_ and id_ at once, so thread_ must
  // stay declared after them. Id blocks until the thread has published its id.
  explicit MainLoop(TMainThreadDispatcher& dispatcher)
      : thread_([this, &dispatcher] {
          id_.set_value(std::this_thread::get_id());
          while (!stop_) {
            dispatcher.Pump();
            std::this_thread::sleep_for(2ms);
          }
        }) {}
  // Each test declares its dispatcher before the loop, so the dispatcher outlives this join.
  ~MainLoop() {
    stop_ = true;
    thread_.join();
  }
  std::thread::id Id() { return idFuture_.get(); }

private:
  std::atomic<bool> stop_{false};
  std::promise<std::thread::id> id_;
  // Shared, so Id can be called more than once; a plain future allows get only once.
  std::shared_future<std::thread::id> idFuture_ = id_.get_future().share();
  std::thread thread_;
};

TEST(MainThreadDispatcherTest, PostedItemsRunAtPumpInPostingOrder) {
  TMainThreadDispatcher dispatcher;
  std::string trace;
  dispatcher.Post([&] { trace += 'a'; });
  // Posting from another thread still queues the work for the pump. The join fixes the order as a
  // then b.
  std::thread([&] { dispatcher.Post([&] { trace += 'b'; }); }).join();
  EXPECT_EQ(trace, "");
  EXPECT_EQ(dispatcher.PendingCount(), 2u);
  dispatcher.Pump();
  EXPECT_EQ(trace, "ab");
  EXPECT_EQ(dispatcher.PendingCount(), 0u);
}

TEST(MainThreadDispatcherTest, DelayedItemsWaitForTheirTimeAndRunByDueTime) {
  TMainThreadDispatcher dispatcher;
  std::string trace;
  dispatcher.PostDelayed([&] { trace += 'h'; }, std::chrono::hours(1));
  dispatcher.PostDelayed([&] { trace += '2'; }, 20ms);
  dispatcher.PostDelayed([&] { trace += '1'; }, 10ms);
  dispatcher.Post([&] { trace += '0'; });
  dispatcher.Pump();
  EXPECT_EQ(trace, "0");
  // 30 ms passes both short delays, so they run in due order even though they were posted in
  // reverse.
  std::this_thread::sleep_for(30ms);
  dispatcher.Pump();
  EXPECT_EQ(trace, "012");
  EXPECT_EQ(dispatcher.PendingCount(), 1u);  // the one an hour away
}

TEST(MainThreadDispatcherTest, WorkPostedByAnItemWaitsForTheNextPump) {
  TMainThreadDispatcher dispatcher;
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    // The item queues itself again. If Pump also ran items added during a pump, this one would
    // never let Pump return.
    dispatcher.Post(again);
  };
  dispatcher.Post(again);
  dispatcher.Pump();
  EXPECT_EQ(runs, 1);
  dispatcher.Pump();
  EXPECT_EQ(runs, 2);
}

TEST(MainThreadDispatcherTest, FailingItemDoesNotStopTheOthers) {
  TMainThreadDispatcher dispatcher;
  bool ran = false;
  dispatcher.Post([] { throw std::runtime_error("x"); });
  dispatcher.Post([&] { ran = true; });
  EXPECT_NO_THROW(dispatcher.Pump());
  EXPECT_TRUE(ran);
}

TEST(MainThreadDispatcherTest, CallRunsOnTheMainThreadAndWaits) {
  TMainThreadDispatcher dispatcher;
  MainLoop loop(dispatcher);
  std::thread::id ranOn;
  // A stop check that always answers false means Call never gives up.
  EXPECT_TRUE(dispatcher.Call([&] { ranOn = std::this_thread::get_id(); }, [] { return false; }));
  EXPECT_EQ(ranOn, loop.Id());
}

TEST(MainThreadDispatcherTest, CallRaisesTheFailureOfItsWork) {
  TMainThreadDispatcher dispatcher;
  MainLoop loop(dispatcher);
  EXPECT_THROW(dispatcher.Call([] { throw std::runtime_error("falhou"); }, nullptr), std::runtime_error);
}

TEST(MainThreadDispatcherTest, CallGivesUpWhenItsCallerIsStoppedAndTheWorkNeverRuns) {
  TMainThreadDispatcher dispatcher;  // nobody pumps yet
  std::atomic<bool> stop{false};
  bool ran = false;
  auto result =
      std::async(std::launch::async, [&] { return dispatcher.Call([&] { ran = true; }, [&] { return stop.load(); }); });
  // Nobody pumps, so after 50 ms Call must still be waiting.
  EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout);
  stop = true;
  ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(result.get());
  // Even a later pump does not run the work that Call abandoned.
  dispatcher.Pump();
  EXPECT_FALSE(ran);
}

TEST(MainThreadDispatcherTest, CallOnThePumpingThreadRunsAtOnce) {
  TMainThreadDispatcher dispatcher;
  dispatcher.Pump();  // this thread is now the main thread
  bool ran = false;
  EXPECT_TRUE(dispatcher.Call([&] { ran = true; }, nullptr));
  EXPECT_TRUE(ran);
}

TEST(MainThreadDispatcherTest, InstanceIsOneForTheProcess) {
  EXPECT_EQ(&TMainThreadDispatcher::Instance(), &TMainThreadDispatcher::Instance());
}

}  // namespace
