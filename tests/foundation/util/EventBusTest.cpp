#include "foundation/util/EventBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using zyl::EventClassOf;
using zyl::TEvent;
using zyl::TEventBus;

// Counts live events, so a test can see that the bus freed what it was given.
std::atomic<int> liveEvents{0};

class TBaseEvent : public TEvent {
  ZYL_EVENT_CLASS(TBaseEvent, TEvent)
  TBaseEvent() { ++liveEvents; }
  ~TBaseEvent() override { --liveEvents; }
};

class TDerivedEvent : public TBaseEvent {
  ZYL_EVENT_CLASS(TDerivedEvent, TBaseEvent)
};

class TOtherEvent : public TEvent {
  ZYL_EVENT_CLASS(TOtherEvent, TEvent)
};

// Records its calls in a shared log and can mark the event handled or throw.
class Recorder : public zyl::IEventHandler {
public:
  Recorder(std::string name, std::vector<std::string>& log, bool handles = false)
      : name_(std::move(name)), log_(log), handles_(handles) {}
  void Handle(TEvent& event) override {
    log_.push_back(name_ + ":" + event.EventClass().Name());
    if (onHandle) onHandle(event);
    if (handles_) event.Handled = true;
  }
  std::function<void(TEvent&)> onHandle;

private:
  std::string name_;
  std::vector<std::string>& log_;
  bool handles_;
};

class EventBusTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(liveEvents.load(), 0) << "the bus must free every published event"; }
  TEventBus bus;
  std::vector<std::string> log;
};

TEST_F(EventBusTest, DeliversInSubscriptionOrderUntilHandled) {
  Recorder first("a", log), second("b", log, /*handles=*/true), third("c", log);
  bus.Subscribe<TBaseEvent>(first);
  bus.Subscribe<TBaseEvent>(second);
  bus.Subscribe<TBaseEvent>(second);  // a handler joins a group once
  bus.Subscribe<TBaseEvent>(third);
  bus.Publish(std::make_unique<TBaseEvent>());
  EXPECT_EQ(log, (std::vector<std::string>{"a:TBaseEvent", "b:TBaseEvent"}));
}

TEST_F(EventBusTest, EventWithoutGroupIsFreedAndReachesNobody) {
  Recorder other("o", log);
  bus.Subscribe<TOtherEvent>(other);
  bus.Publish(std::make_unique<TBaseEvent>());
  EXPECT_TRUE(log.empty());
}

// Only the first group that matches is used, so the order in which classes were first
// subscribed decides where a descendant's events go.
TEST_F(EventBusTest, FirstMatchingGroupByClassOrAncestor) {
  struct Case {
    const char* name;
    bool baseFirst;
    std::vector<std::string> derivedLog, baseLog;
    size_t groups;
  } cases[] = {
      // The base group exists: the derived subscription joins it and sees base events too.
      {"base first",
       true,
       {"base:TDerivedEvent", "derived:TDerivedEvent"},
       {"base:TBaseEvent", "derived:TBaseEvent"},
       1},
      // Two groups: derived events stop at the derived group.
      {"derived first", false, {"derived:TDerivedEvent"}, {"base:TBaseEvent"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEventBus localBus;
    std::vector<std::string> localLog;
    Recorder base("base", localLog), derived("derived", localLog);
    if (c.baseFirst) {
      localBus.Subscribe<TBaseEvent>(base);
      localBus.Subscribe<TDerivedEvent>(derived);
    } else {
      localBus.Subscribe<TDerivedEvent>(derived);
      localBus.Subscribe<TBaseEvent>(base);
    }
    EXPECT_EQ(localBus.GroupClasses().size(), c.groups);
    localBus.Publish(std::make_unique<TDerivedEvent>());
    EXPECT_EQ(localLog, c.derivedLog);
    localLog.clear();
    localBus.Publish(std::make_unique<TBaseEvent>());
    EXPECT_EQ(localLog, c.baseLog);
  }
}

TEST_F(EventBusTest, HandlerExceptionPropagatesAndEventIsFreed) {
  Recorder thrower("t", log), after("x", log);
  thrower.onHandle = [](TEvent&) { throw std::runtime_error("falhou"); };
  bus.Subscribe<TBaseEvent>(thrower);
  bus.Subscribe<TBaseEvent>(after);
  EXPECT_THROW(bus.Publish(std::make_unique<TBaseEvent>()), std::runtime_error);
  EXPECT_EQ(log, std::vector<std::string>{"t:TBaseEvent"});
  // The bus is usable afterwards: the thrower is not left marked as running.
  bus.Unsubscribe(thrower);
  bus.Publish(std::make_unique<TBaseEvent>());
  EXPECT_EQ(log.back(), "x:TBaseEvent");
}

TEST_F(EventBusTest, UnsubscribeLeavesEveryGroupButKeepsThem) {
  Recorder h("h", log), other("o", log);
  bus.Subscribe(h, {&EventClassOf<TBaseEvent>(), &EventClassOf<TOtherEvent>()});
  bus.Subscribe<TOtherEvent>(other);
  bus.Unsubscribe(h);
  bus.Unsubscribe(h);  // not subscribed: nothing
  bus.Publish(std::make_unique<TBaseEvent>());
  bus.Publish(std::make_unique<TOtherEvent>());
  EXPECT_EQ(log, std::vector<std::string>{"o:TOtherEvent"});
  EXPECT_EQ(bus.GroupClasses().size(), 2u);
}

TEST_F(EventBusTest, SharedHandlerLivesUntilUnsubscribed) {
  auto handler = std::make_shared<Recorder>("s", log);
  std::weak_ptr<Recorder> watch = handler;
  Recorder& ref = *handler;
  bus.Subscribe(std::move(handler), {&EventClassOf<TBaseEvent>()});
  bus.Publish(std::make_unique<TBaseEvent>());
  EXPECT_FALSE(watch.expired());
  bus.Unsubscribe(ref);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(log, std::vector<std::string>{"s:TBaseEvent"});
}

TEST_F(EventBusTest, HandlerMayUnsubscribeItselfAndPublish) {
  Recorder self("self", log), second("second", log), other("other", log);
  self.onHandle = [&](TEvent& e) {
    if (e.EventClass().InheritsFrom(EventClassOf<TBaseEvent>())) {
      bus.Unsubscribe(self);
      bus.Publish(std::make_unique<TOtherEvent>());
    }
  };
  bus.Subscribe<TBaseEvent>(self);
  bus.Subscribe<TBaseEvent>(second);
  bus.Subscribe<TOtherEvent>(other);
  bus.Publish(std::make_unique<TBaseEvent>());
  bus.Publish(std::make_unique<TBaseEvent>());
  EXPECT_EQ(log, (std::vector<std::string>{"self:TBaseEvent", "other:TOtherEvent", "second:TBaseEvent",
                                           "second:TBaseEvent"}));
}

// A record unsubscribes in its destructor while another thread may be delivering to it: the
// unsubscribe must wait until that delivery has left the handler.
TEST_F(EventBusTest, UnsubscribeWaitsForRunningDeliveryOnOtherThread) {
  std::atomic<bool> inside{false}, release{false}, stillInside{false};
  Recorder slow("slow", log);
  slow.onHandle = [&](TEvent&) {
    inside = true;
    while (!release) std::this_thread::yield();
    inside = false;
  };
  bus.Subscribe<TBaseEvent>(slow);
  std::thread publisher([&] { bus.Publish(std::make_unique<TBaseEvent>()); });
  while (!inside) std::this_thread::yield();
  std::thread unsubscriber([&] {
    bus.Unsubscribe(slow);
    stillInside = inside.load();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;
  publisher.join();
  unsubscriber.join();
  EXPECT_FALSE(stillInside.load());
}

// Request threads subscribe and unsubscribe records while others publish (run under TSan too).
TEST_F(EventBusTest, ConcurrentSubscribePublishUnsubscribe) {
  class Counter : public zyl::IEventHandler {
  public:
    void Handle(TEvent&) override { ++calls; }
    std::atomic<int> calls{0};
  };
  Counter permanent;
  bus.Subscribe<TBaseEvent>(permanent);
  constexpr int kThreads = 8, kRounds = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (t % 2 == 0) {
          Counter temporary;
          bus.Subscribe<TBaseEvent>(temporary);
          bus.Publish(std::make_unique<TDerivedEvent>());
          bus.Unsubscribe(temporary);
          EXPECT_GE(temporary.calls.load(), 1);
        } else {
          bus.Publish(std::make_unique<TBaseEvent>());
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(permanent.calls.load(), kThreads * kRounds);
  EXPECT_EQ(bus.GroupClasses().size(), 1u);
}

TEST(GlobalEventBusTest, OneInstanceForTheProcess) {
  EXPECT_EQ(&zyl::GetEventBus(), &zyl::GetEventBus());
}

}  // namespace
