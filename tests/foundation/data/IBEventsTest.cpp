/*
 * Tests TIBEvents against a test database. One shared attachment listens while a second posts
 * events through EXECUTE BLOCK statements. Alerts reach the fixture through OnEventAlert, which
 * records them and checks that they arrive on the test thread. SetUp installs the handler and the
 * database before any test registers, and TearDown unregisters explicitly. After registering, a
 * test calls Settle, then posts, then pumps the main thread until the expected alerts arrive. The
 * last test swaps in its own handler and a log appender so it can watch a failing thread get
 * logged and restarted.
 */
#include "foundation/data/IBEvents.h"

#include "foundation/log/LogManager.h"
#include "foundation/util/MainThreadDispatcher.h"
#include "platform/fb/Attachment.h"
#include "tests/support/Pump.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

using mardo::test::PumpFor;
using mardo::test::PumpUntil;
using namespace std::chrono_literals;
using zyl::TIBEvents;

// One recorded alert. The defaulted equality lets tests compare whole vectors and look up single
// alerts with std::find.
struct Alert {
  std::string name;
  int count;
  bool operator==(const Alert&) const = default;
};

// Found by gtest through argument lookup, so failure messages print an alert as name=count.
void PrintTo(const Alert& a, std::ostream* os) {
  *os << a.name << "=" << a.count;
}

class IBEventsTest : public ::testing::Test {
protected:
  void SetUp() override {
    listener = mardo::test::AttachShared();
    poster = mardo::test::AttachShared();
    // Copying cancelAfterFirst into cancel lets a test stop delivery of the remaining counts of
    // the same answer.
    events.OnEventAlert = [this](TIBEvents&, const std::string& name, int count, bool& cancel) {
      EXPECT_EQ(std::this_thread::get_id(), testThread) << "alerts run on the main thread";
      alerts.push_back({name, count});
      cancel = cancelAfterFirst;
    };
    // Only the listener attachment is given to events. Posts go through poster, a separate
    // attachment.
    events.SetDatabase(listener.get());
  }
  void TearDown() override { events.UnRegisterEvents(); }

  // Every name is posted in one transaction. Firebird delivers posted events only when the
  // transaction commits, so with commit=false the posts are dropped when tra goes out of scope.
  void Post(const std::vector<std::string>& names, bool commit = true) {
    auto tra = poster->StartTransaction();
    for (const auto& name : names)
      poster->Execute(*tra, "EXECUTE BLOCK (N VARCHAR(63) = ?) AS BEGIN POST_EVENT :N; END", {name});
    if (commit) tra->Commit();
  }
  // Lets every thread take the server's first answer, which gives no alert.
  void Settle() {
    ASSERT_TRUE(PumpUntil([&] { return events.Listening(); }));
  }

  // Set when the fixture is built, which happens on the test thread. The handler compares its own
  // caller's thread against it.
  std::thread::id testThread = std::this_thread::get_id();
  std::unique_ptr<fb::Attachment> listener, poster;
  TIBEvents events;
  std::vector<Alert> alerts;
  bool cancelAfterFirst = false;
};

// Zero-pads indexes below 10 to two digits, so names sort in index order. For example, Names("E_",
// 12) gives E_00 to E_11.
std::vector<std::string> Names(const std::string& prefix, int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(prefix + (i < 10 ? "0" : "") + std::to_string(i));
  return names;
}

TEST_F(IBEventsTest, OneThreadPerBlockOfFifteenNames) {
  events.SetEvents(Names("EVT_BLOCO_", 15));
  events.SetRegistered(true);
  // Fifteen names fit in one block, so one thread serves them.
  EXPECT_EQ(events.ThreadCount(), 1u);
  events.SetEvents(Names("EVT_BLOCO_", 16));  // a change restarts the threads
  // Sixteen names need two blocks of fifteen, so there are two threads.
  EXPECT_EQ(events.ThreadCount(), 2u);
  // The first registration comes from SetRegistered and the second from the restart caused by the
  // new list.
  EXPECT_EQ(events.RegistrationCount(), 2);
  Settle();
  // The sixteenth name is served by the second thread.
  Post({"EVT_BLOCO_15", "EVT_BLOCO_00"});
  ASSERT_TRUE(PumpUntil([&] { return alerts.size() >= 2; }));
  // Extra pumping makes sure no third, duplicate alert follows the two expected ones.
  PumpFor(100ms);
  EXPECT_EQ(alerts.size(), 2u);
  EXPECT_NE(std::find(alerts.begin(), alerts.end(), Alert{"EVT_BLOCO_15", 1}), alerts.end());
  EXPECT_NE(std::find(alerts.begin(), alerts.end(), Alert{"EVT_BLOCO_00", 1}), alerts.end());
}

TEST_F(IBEventsTest, FirstAnswerIsNoAlertLaterPostsAlertWithTheirCount) {
  events.SetEvents({"EVT_CONTA_B", "EVT_CONTA_A", "EVT_CONTA_A"});
  // The list comes back sorted, with the duplicate name dropped.
  EXPECT_EQ(events.Events(), (std::vector<std::string>{"EVT_CONTA_A", "EVT_CONTA_B"}));
  events.SetRegistered(true);
  Settle();
  EXPECT_TRUE(alerts.empty());

  // Never committed, so this post is never delivered.
  Post({"EVT_CONTA_B"}, /*commit=*/false);
  Post({"EVT_CONTA_B", "EVT_CONTA_A", "EVT_CONTA_B"});
  ASSERT_TRUE(PumpUntil([&] { return alerts.size() >= 2; }));
  // Counts are per answer. EVT_CONTA_B, posted twice in the committed transaction, gives 2 and the
  // uncommitted post adds nothing. Alerts follow the sorted event order.
  EXPECT_EQ(alerts, (std::vector<Alert>{{"EVT_CONTA_A", 1}, {"EVT_CONTA_B", 2}}));

  // The cancel flag ends the pass over one answer's counts.
  alerts.clear();
  cancelAfterFirst = true;
  Post({"EVT_CONTA_A", "EVT_CONTA_B"});
  ASSERT_TRUE(PumpUntil([&] { return !alerts.empty(); }));
  // Waiting another 200 ms shows that EVT_CONTA_B's count from the same answer never arrives once
  // the first callback sets cancel.
  PumpFor(200ms);
  EXPECT_EQ(alerts, (std::vector<Alert>{{"EVT_CONTA_A", 1}}));
}

TEST_F(IBEventsTest, LongNameIsCutAndReportedButRegistered) {
  // 4 + 66 = 70 characters, over the 63-character limit that also appears as VARCHAR(63) in Post.
  const std::string longName = "EVT_" + std::string(66, 'L');  // 70 characters
  const std::string cut = longName.substr(0, 63);
  events.SetRegistered(true);
  try {
    // SetEvents throws here, yet the list is still applied. The long name is kept, cut to 63
    // characters; the empty name is dropped; the registered threads restart.
    events.SetEvents({longName, "", "EVT_CURTO"});
    FAIL() << "expected EIBClientError";
  } catch (const zyl::EIBClientError& e) {
    EXPECT_STREQ(e.what(), "Evento inválido");
  }
  // Sorted: "EVT_C..." comes before "EVT_L...".
  EXPECT_EQ(events.Events(), (std::vector<std::string>{"EVT_CURTO", cut}));
  EXPECT_EQ(events.ThreadCount(), 1u);
  Settle();
  Post({cut});
  ASSERT_TRUE(PumpUntil([&] { return !alerts.empty(); }));
  EXPECT_EQ(alerts, (std::vector<Alert>{{cut, 1}}));
}

TEST_F(IBEventsTest, RegisteringNeedsADatabaseAndNoRunningThreads) {
  TIBEvents lonely;
  lonely.SetEvents({"EVT_X"});
  // With no database set, both registering and asking for the native handle throw.
  EXPECT_THROW(lonely.RegisterEvents(), zyl::EIBClientError);
  EXPECT_THROW(lonely.NativeHandle(), zyl::EIBClientError);
  events.SetEvents({"EVT_X"});
  events.RegisterEvents();
  // A second RegisterEvents while threads are running throws.
  EXPECT_THROW(events.RegisterEvents(), zyl::EIBClientError);
}

TEST_F(IBEventsTest, UnregisterEndsWaitingThreadsWithoutHanging) {
  events.SetEvents(Names("EVT_FIM_", 40));
  events.SetRegistered(true);
  // Forty names need three blocks: 15 + 15 + 10.
  EXPECT_EQ(events.ThreadCount(), 3u);
  Settle();
  const auto started = std::chrono::steady_clock::now();
  // Running the unregister on another thread lets wait_for limit the wait to 10 s and report a
  // hang as a failed assertion.
  auto done = std::async(std::launch::async, [&] { events.UnRegisterEvents(); });
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready) << "unregister hangs";
  // Stores the measured unregister time as a property in gtest's report.
  RecordProperty(
      "unregister_ms",
      static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
  EXPECT_EQ(events.ThreadCount(), 0u);
  EXPECT_FALSE(events.Registered());
}

// Keeps what reaches the ROOT logger while it lives.
class CapturedLog : public zyl::TLogAppender {
public:
  // RemoveAppender later detaches the appender by this same name.
  CapturedLog() : zyl::TLogAppender("captura-eventos") {}
  void Append(const zyl::TLogEvent& event) override {
    // The test reads lines under the same mutex, so Append and the read never overlap.
    std::lock_guard lock(mutex);
    lines.push_back(std::string(zyl::LogLevelName(event.Level)) + " " + event.Message);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// A failing event thread is logged and the threads come back after the delay.
TEST_F(IBEventsTest, FailedThreadIsLoggedAndRestartedAfterTheDelay) {
  // The logger takes ownership. The reference stays valid only while the appender is attached.
  auto owned = std::make_unique<CapturedLog>();
  CapturedLog& captured = *owned;
  ASSERT_TRUE(zyl::RootLogger()->AddAppender(std::move(owned)));
  // Its destructor detaches the appender when the test ends, including on a failed assertion.
  struct Detach {
    ~Detach() { zyl::RootLogger()->RemoveAppender("captura-eventos"); }
  } detach;
  // A short delay keeps the restart within the pump's wait.
  events.RecoverDelay = 200ms;
  events.ExceptionReported = true;  // as the cross-process bus has it
  int recovered = 0;
  events.OnRecover = [&](TIBEvents&) { ++recovered; };
  bool fail = true;
  // Replaces the fixture's handler. The first alert throws, and later alerts are recorded.
  events.OnEventAlert = [&](TIBEvents&, const std::string& name, int count, bool&) {
    if (fail) {
      fail = false;
      throw std::runtime_error("falha no tratamento");
    }
    alerts.push_back({name, count});
  };
  events.SetEvents({"EVT_FALHA"});
  events.SetRegistered(true);
  Settle();
  Post({"EVT_FALHA"});
  // Recovery means OnRecover ran once and the events have been registered a second time.
  ASSERT_TRUE(PumpUntil([&] { return recovered == 1 && events.RegistrationCount() == 2; }));
  EXPECT_TRUE(events.Registered());
  {
    std::lock_guard lock(captured.mutex);
    // The first line names thread 0 and carries the exception text. The second reports the
    // re-registration.
    EXPECT_EQ(captured.lines,
              (std::vector<std::string>{"ERROR Thread de eventos do banco de dados 0 falhou: falha no tratamento",
                                        "INFO Eventos do banco de dados registrados novamente"}));
  }
  // The restarted thread's first answer again carries no alert, so the test settles before
  // posting.
  Settle();
  Post({"EVT_FALHA"});
  ASSERT_TRUE(PumpUntil([&] { return !alerts.empty(); }));
  EXPECT_EQ(alerts, (std::vector<Alert>{{"EVT_FALHA", 1}}));
}

}  // namespace
