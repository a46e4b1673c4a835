// A server link that goes silent (the connection open, nothing coming back) ends the calls on it within
// their bound, as a cut link would, and attaches run one at a time.

#include "platform/fb/Attachment.h"
#include "tests/support/CaseName.h"
#include "tests/support/DarkListener.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ProxyTcp.h"
#include "tests/support/TestDatabase.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kBoundSeconds = 2;
// The watch looks every tick: a call ends a little after its bound, never much later.
constexpr auto kWithinBound = std::chrono::seconds(kBoundSeconds) + 2s;

// A database on the local server, reached through a relay the test holds silent.
class SilentLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    MARDO_REQUIRE_FIREBIRD_SERVER();
    const std::string remote = mardo::test::FreshServerDatabase();
    path_ = remote.substr(remote.find(':') + 1);
    proxy_ = std::make_unique<mardo::test::TProxyTcp>(3050);
  }
  // Through the relay (the test's own, unless another is named).
  fb::ConnectParams Params(int bound = kBoundSeconds) const { return Through(proxy_->Port(), bound); }
  fb::ConnectParams Through(std::uint16_t relay, int bound = kBoundSeconds) const {
    fb::ConnectParams params = mardo::test::ServerParams("127.0.0.1/" + std::to_string(relay) + ":" + path_);
    params.silentLinkSeconds = bound;
    return params;
  }
  // Through the relay, by a name that only `resolve` knows: the client could not look it up itself.
  fb::ConnectParams Named(const std::string& protocol, fb::Resolver resolve) const {
    const std::string port = std::to_string(proxy_->Port());
    fb::ConnectParams params = Params();
    params.database = protocol.empty() ? kName + "/" + port + ":" + path_ : protocol + kName + ":" + port + "/" + path_;
    params.resolve = std::move(resolve);
    return params;
  }
  // Straight to the server, with the same bound.
  static fb::ConnectParams Direct(const std::string& remote) {
    fb::ConnectParams params = mardo::test::ServerParams(remote);
    params.silentLinkSeconds = kBoundSeconds;
    return params;
  }
  static void Select(fb::Attachment& att) {
    auto tra = att.StartTransaction();
    att.QueryRow(*tra, "SELECT 1 FROM RDB$DATABASE");
    tra->Commit();
  }
  // Expects the call to fail as a lost link once the bound has run out, and before `within` has.
  static void ExpectCutOffWithinTheBound(const std::function<void()>& call, Clock::duration within = kWithinBound) {
    const Clock::time_point start = Clock::now();
    try {
      call();
      ADD_FAILURE() << "a call went through a silent link";
    } catch (const fb::Error& e) {
      EXPECT_TRUE(e.ConnectionLost()) << e.what();
      EXPECT_NE(std::string(e.what()).find("Sem resposta do servidor de banco de dados em 2 s"), std::string::npos)
          << e.what();
    }
    EXPECT_LT(Clock::now() - start, within);
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(kBoundSeconds));
  }

  static inline const std::string kName = "mardo-db.invalid";  // a domain no resolver knows
  std::string path_;
  std::unique_ptr<mardo::test::TProxyTcp> proxy_;
};

// A call in flight when the link goes silent, on an attachment with a transaction that wrote a row.
constexpr char kUpdate[] = "UPDATE TGerParametros SET Valor = Valor WHERE Parametro = 'GERIDSCRIPTRELEASE'";

struct HeldCallCase {
  const char* Name;
  std::function<void(fb::Attachment&, fb::Transaction&)> Call;
};

class HeldCallTest : public SilentLinkTest, public ::testing::WithParamInterface<HeldCallCase> {};

TEST_P(HeldCallTest, FailsWithinItsBoundAsALostLinkAndBreaksTheAttachment) {
  auto att = fb::Attachment::Attach(Params());
  Select(*att);
  auto tra = att->StartTransaction();
  att->Execute(*tra, kUpdate);

  proxy_->Hold();
  ExpectCutOffWithinTheBound([&] { GetParam().Call(*att, *tra); });
  EXPECT_TRUE(att->Broken());
  // Later calls fail at once: the client closed its side of the link.
  const Clock::time_point start = Clock::now();
  EXPECT_THROW(att->Ping(), fb::Error);
  EXPECT_LT(Clock::now() - start, 1s);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, HeldCallTest,
    ::testing::Values(HeldCallCase{"execute",
                                   [](fb::Attachment& att, fb::Transaction& tra) { att.Execute(tra, kUpdate); }},
                      HeldCallCase{"commit", [](fb::Attachment&, fb::Transaction& tra) { tra.Commit(); }},
                      HeldCallCase{"ping", [](fb::Attachment& att, fb::Transaction&) { att.Ping(); }}),
    [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Name); });

TEST_F(SilentLinkTest, AnAttachWithNoAnswerFailsWithinItsBound) {
  proxy_->Hold();
  ExpectCutOffWithinTheBound([&] { fb::Attachment::Attach(Params()); });

  proxy_->Release();
  auto att = fb::Attachment::Attach(Params());
  Select(*att);
  EXPECT_FALSE(att->Broken());
}

// Workers attaching anew while the link is silent wait behind one another: those queued behind an attach
// that failed fail with it, instead of each waiting out the same bound in turn.
TEST_F(SilentLinkTest, AttachesQueuedBehindOneThatFoundTheLinkSilentFailWithIt) {
  proxy_->Hold();
  std::vector<std::thread> threads;
  std::vector<Clock::duration> took(4);
  std::vector<char> failed(4, false);  // not vector<bool>: each thread writes its own element
  for (std::size_t i = 0; i < took.size(); ++i) {
    threads.emplace_back([&, i] {
      const Clock::time_point start = Clock::now();
      try {
        fb::Attachment::Attach(Params());
      } catch (const fb::Error& e) {
        failed[i] = e.ConnectionLost();
      }
      took[i] = Clock::now() - start;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < took.size(); ++i) {
    EXPECT_TRUE(failed[i]) << i;
    EXPECT_LT(took[i], kWithinBound) << i;
  }

  proxy_->Release();
  Select(*fb::Attachment::Attach(Params()));  // the next one tries again
}

// The client bounds an attach's wait only until the server's first answer: a link silent after it holds that
// attach until the link answers again. The attaches queued behind it give up within their bound, as on a lost
// link, instead of waiting with it.
TEST_F(SilentLinkTest, AnAttachSilentAfterTheServersFirstAnswerWaitsForTheLinkAndThoseBehindItGiveUp) {
  proxy_->HoldAfterFirstAnswer();
  std::future<std::unique_ptr<fb::Attachment>> first =
      std::async(std::launch::async, [this] { return fb::Attachment::Attach(Params()); });
  std::this_thread::sleep_for(500ms);  // its link went silent

  const Clock::time_point start = Clock::now();
  try {
    fb::Attachment::Attach(Params());
    ADD_FAILURE() << "attached while the attach before it had no answer";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.what();
  }
  EXPECT_LT(Clock::now() - start, kWithinBound);
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout);

  proxy_->Release();
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  std::unique_ptr<fb::Attachment> att = first.get();
  Select(*att);
  EXPECT_FALSE(att->Broken());
}

// The client's own connect waits out the kernel's SYN retries, over two minutes, and its connect time-out
// starts only after the handshake. An attach to another database meanwhile is not held up as on a lost link.
TEST_F(SilentLinkTest, AnAttachToAHostThatDropsTheHandshakeFailsWithinItsBoundAndAnotherDatabaseAttaches) {
  const fb::ConnectParams elsewhere = Direct(mardo::test::FreshServerDatabase());
  proxy_->Darken();
  std::future<void> healthy = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(200ms);  // while the first waits for its handshake
    Select(*fb::Attachment::Attach(elsewhere));
  });

  ExpectCutOffWithinTheBound([&] { fb::Attachment::Attach(Params()); }, std::chrono::seconds(kBoundSeconds) + 1s);
  EXPECT_NO_THROW(healthy.get());

  proxy_->Lighten();
  Select(*fb::Attachment::Attach(Params()));
}

// Over a slow link each attach takes a good part of the bound: queued behind one another, the last ones wait
// far longer than it. None is taken for one behind a silent link.
TEST_F(SilentLinkTest, HealthyAttachesQueuedThroughASlowLinkAllAttach) {
  proxy_->SetLatency(20ms);
  std::vector<std::string> failures(24);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < failures.size(); ++i) {
    threads.emplace_back([&, i] {
      try {
        Select(*fb::Attachment::Attach(Params()));
      } catch (const fb::Error& e) {
        failures[i] = e.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < failures.size(); ++i) EXPECT_EQ(failures[i], "") << i;
}

// A server named by a host name whose first address is a trap; the relay answers at 127.0.0.1.
struct NamedServerCase {
  const char* Name;
  const char* Protocol;  // empty: host/port:path
  const char* Trap;      // the address the name gives first
  bool Dark;             // the trap drops the handshake; else it answers it and never speaks
};

class NamedServerTest : public SilentLinkTest, public ::testing::WithParamInterface<NamedServerCase> {};

TEST_P(NamedServerTest, AttachesWithinItsBoundThroughTheAddressThatAnswersLookingTheNameUpOnce) {
  using Kind = mardo::test::TDarkListener::TKind;
  std::unique_ptr<mardo::test::TDarkListener> trap;
  try {
    trap = std::make_unique<mardo::test::TDarkListener>(GetParam().Trap, proxy_->Port(),
                                                        GetParam().Dark ? Kind::DropsHandshakes : Kind::Mute);
  } catch (const std::runtime_error& e) {
    GTEST_SKIP() << e.what();  // no IPv6 on this machine
  }
  std::atomic<int> lookups{0};
  const fb::ConnectParams params = Named(GetParam().Protocol, [&](const std::string& host, int) {
    ++lookups;
    EXPECT_EQ(host, kName);
    return std::vector<std::string>{GetParam().Trap, "127.0.0.1"};
  });
  const Clock::time_point start = Clock::now();
  Select(*fb::Attachment::Attach(params));
  // Sent to the trap, the client would wait for the kernel's SYN retries, or for its own connect time-out.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(kBoundSeconds));
  EXPECT_EQ(lookups, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Traps, NamedServerTest,
    ::testing::Values(NamedServerCase{"a first address that drops the handshake", "", "127.0.0.2", true},
                      NamedServerCase{"inet4 after an IPv6 address that drops it", "inet4://", "::1", true},
                      NamedServerCase{"inet4 after an IPv6 address that answers it", "inet4://", "::1", false}),
    [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Name); });

// The lookup is the resolver's time, not the link's: it is made before the bound begins, and only once.
TEST_F(SilentLinkTest, ALookupLongerThanTheBoundIsMadeOnceAndFailsNoHostThatAnswers) {
  std::atomic<int> lookups{0};
  Select(*fb::Attachment::Attach(Named("", [&](const std::string&, int) {
    ++lookups;
    std::this_thread::sleep_for(std::chrono::seconds(kBoundSeconds) + 500ms);
    return std::vector<std::string>{"127.0.0.1"};
  })));
  EXPECT_EQ(lookups, 1);
}

// Attaches take turns; a lookup is made before the turn, so a resolver that never answers holds up only its own.
TEST_F(SilentLinkTest, AnAttachByAddressIsNotHeldUpByAnotherAttachsLookupThatNeverEnds) {
  std::promise<void> asked, answer;
  std::shared_future<void> answered = answer.get_future().share();
  const fb::ConnectParams named = Named("", [&](const std::string&, int) {
    asked.set_value();
    answered.wait();
    return std::vector<std::string>{"127.0.0.1"};
  });
  std::future<void> byName = std::async(std::launch::async, [&] { Select(*fb::Attachment::Attach(named)); });
  asked.get_future().wait();

  std::future<void> byAddress = std::async(std::launch::async, [&] { Select(*fb::Attachment::Attach(Params())); });
  EXPECT_EQ(byAddress.wait_for(20s), std::future_status::ready) << "held up by the other attach's lookup";
  EXPECT_EQ(byName.wait_for(0s), std::future_status::timeout);
  answer.set_value();
  EXPECT_NO_THROW(byAddress.get());
  EXPECT_NO_THROW(byName.get());
}

// The client's socket to the relay on `port`, in this process: the only one whose peer is that port.
int ClientSocketTo(std::uint16_t port) {
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == port)
      return fd;
  }
  return -1;
}

// The client's abort waits for the connection's write lock, which a call blocked sending to a server that
// reads nothing holds. While it waits, the watch still cuts other links off and attaches go on.
TEST_F(SilentLinkTest, AnAbortWaitingBehindAHeldSendHoldsUpNeitherOtherLinksNorAttaches) {
  // Small buffers both sides, so that one statement's text is more than the way to the server takes.
  mardo::test::TProxyTcp narrow(3050, /*receiveBuffer=*/4096);
  auto stuck = fb::Attachment::Attach(Through(narrow.Port()));
  auto tra = stuck->StartTransaction();
  const int socket = ClientSocketTo(narrow.Port());
  ASSERT_GE(socket, 0);
  const int sendBuffer = 4096;
  ASSERT_EQ(::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer), 0);
  auto other = fb::Attachment::Attach(Params());
  Select(*other);

  narrow.Hold();
  // Never left held, whatever fails below: the blocked call would hold the test up for good.
  std::promise<void> done;
  std::thread unhold([&narrow, ended = done.get_future()] {
    ended.wait_for(20s);
    narrow.Release();
  });
  std::future<void> sending = std::async(std::launch::async, [&] {
    stuck->Prepare(*tra, "SELECT 1 FROM RDB$DATABASE /* " + std::string(60000, 'x') + " */");
  });
  std::this_thread::sleep_for(std::chrono::seconds(kBoundSeconds) + 1s);  // its abort is waiting

  auto fresh = fb::Attachment::Attach(Params());
  Select(*fresh);
  EXPECT_EQ(sending.wait_for(0s), std::future_status::timeout) << "the attach waited for the held send";
  proxy_->Hold();
  ExpectCutOffWithinTheBound([&] { other->Ping(); });
  EXPECT_EQ(sending.wait_for(0s), std::future_status::timeout) << "the cut waited for the held send";
  // As a stop's cut-off does: the link is cut already, and its abort ends the call.
  std::future<bool> cancelled = std::async(std::launch::async, [&] { return stuck->CancelOperation(); });
  EXPECT_EQ(cancelled.wait_for(1s), std::future_status::ready) << "the cancel waited for the held send";
  EXPECT_EQ(sending.wait_for(0s), std::future_status::timeout);

  done.set_value();
  unhold.join();
  EXPECT_THROW(sending.get(), fb::Error);
  EXPECT_TRUE(stuck->Broken());
}

TEST_F(SilentLinkTest, AnIdleAttachmentOutlivesTheBoundAndServesOnceTheLinkAnswersAgain) {
  auto att = fb::Attachment::Attach(Params());
  Select(*att);
  proxy_->Hold();
  std::this_thread::sleep_for(std::chrono::seconds(kBoundSeconds) + 500ms);  // no call was under way
  proxy_->Release();
  Select(*att);
  EXPECT_FALSE(att->Broken());
}

// Within its bound a call waits for the link: one held for less comes back whole.
TEST_F(SilentLinkTest, AShortHoldDelaysTheCallWithoutFailingIt) {
  auto att = fb::Attachment::Attach(Params(/*bound=*/30));
  Select(*att);
  proxy_->Hold();
  std::thread release([this] {
    std::this_thread::sleep_for(1s);
    proxy_->Release();
  });
  Select(*att);
  release.join();
  EXPECT_FALSE(att->Broken());
}

// The event alerter calls one attachment from several threads. Short calls that overlap for longer than the
// bound are each within it; once they stop, a call left alone on the silent link is still cut off.
TEST_F(SilentLinkTest, OverlappingCallsOfTwoThreadsAreEachTimedOnTheirOwn) {
  auto att = fb::Attachment::Attach(Params());
  std::atomic<bool> stop{false};
  const auto ping = [&] {
    while (!stop) att->Ping();
  };
  std::thread first(ping), second(ping);
  std::this_thread::sleep_for(std::chrono::seconds(kBoundSeconds) + 1s);
  stop = true;
  first.join();
  second.join();
  EXPECT_FALSE(att->Broken());

  proxy_->Hold();
  ExpectCutOffWithinTheBound([&] { att->Ping(); });
  EXPECT_TRUE(att->Broken());
}

// The sanitizers start threads through their own pthread_create, which the one below would bypass.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MARDO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MARDO_SANITIZED 1
#endif
#endif

// While closed, threads started wait at their start until it opens: an abort's thread started late, as on a
// machine busy with other work.
struct LateStarts {
  std::mutex Mutex;
  std::condition_variable Opened;
  bool Closed = false;
  int Started = 0;

  void Close() {
    std::lock_guard lock(Mutex);
    Closed = true;
  }
  void Open() {
    {
      std::lock_guard lock(Mutex);
      Closed = false;
    }
    Opened.notify_all();
  }
};
LateStarts lateStarts;

}  // namespace

#ifndef MARDO_SANITIZED
// Stands in for the C library's, holding threads started while lateStarts is closed; the real one is next in line.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  using Real = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_create"));
  {
    std::lock_guard lock(lateStarts.Mutex);
    if (!lateStarts.Closed) return real(thread, attr, start, arg);
    ++lateStarts.Started;
  }
  struct Late {
    void* (*Start)(void*);
    void* Arg;
  };
  auto late = std::make_unique<Late>(Late{start, arg});
  const int failed = real(
      thread, attr,
      [](void* waiting) -> void* {
        const std::unique_ptr<Late> late(static_cast<Late*>(waiting));
        {
          std::unique_lock lock(lateStarts.Mutex);
          lateStarts.Opened.wait(lock, [] { return !lateStarts.Closed; });
        }
        return late->Start(late->Arg);
      },
      late.get());
  if (!failed) late.release();
  return failed;
}
#endif

namespace {

// Between the mark and the abort the call's answer may come: the call returns it only once the abort has
// closed the link, so that the abort cuts no later call off half-way, and the next call is refused at once.
TEST_F(SilentLinkTest, ACallAnsweredAfterItsLinkWasMarkedCutReturnsOnlyOnceTheLinkIsClosed) {
#ifdef MARDO_SANITIZED
  GTEST_SKIP() << "the sanitizers' own thread start cannot be held";
#else
  auto att = fb::Attachment::Attach(Params());
  Select(*att);
  proxy_->Hold();
  std::future<void> ping = std::async(std::launch::async, [&] {
    try {
      att->Ping();
    } catch (const fb::Error&) {
      // cut or answered: either way only once the link was closed
    }
  });
  lateStarts.Close();
  struct Reopen {
    ~Reopen() { lateStarts.Open(); }
  } reopen;
  for (int i = 0; i < 100 && !att->Broken(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(att->Broken());  // marked cut; its abort's thread waits at its start

  proxy_->Release();  // the answer comes
  EXPECT_EQ(ping.wait_for(1s), std::future_status::timeout) << "the call returned before its link was closed";
  lateStarts.Open();
  ping.get();
  EXPECT_GE(lateStarts.Started, 1);
  const Clock::time_point start = Clock::now();
  EXPECT_THROW(att->Ping(), fb::Error);
  EXPECT_LT(Clock::now() - start, 1s);
#endif
}

// How many threads were inside getpwuid() at once: the client library's attach calls it, and it is not
// thread-safe.
std::atomic<int> insideGetpwuid{0};
std::atomic<int> mostInsideGetpwuid{0};
std::atomic<int> getpwuidCalls{0};

}  // namespace

// Stands in for the C library's, counting the threads inside it; the real one is the next in line.
extern "C" passwd* getpwuid(uid_t uid) {
  using Real = passwd* (*)(uid_t);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getpwuid"));
  const int now = ++insideGetpwuid;
  for (int most = mostInsideGetpwuid.load(); now > most && !mostInsideGetpwuid.compare_exchange_weak(most, now);) {
  }
  ++getpwuidCalls;
  std::this_thread::sleep_for(2ms);  // a window wide enough for a second thread to meet the first
  passwd* entry = real(uid);
  --insideGetpwuid;
  return entry;
}

namespace {

// The client looks its user up when it attaches to a server.
TEST(AttachTogetherTest, ThreadsAttachingAtOnceNeverRunTheUserLookupTogether) {
  MARDO_REQUIRE_FIREBIRD_SERVER();
  const fb::ConnectParams params = mardo::test::ServerParams(mardo::test::FreshServerDatabase());
  const int callsBefore = getpwuidCalls;
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<fb::Attachment>> attached(12);
  for (std::size_t i = 0; i < attached.size(); ++i)
    threads.emplace_back([&, i] { attached[i] = fb::Attachment::Attach(params); });
  for (std::thread& thread : threads) thread.join();
  for (const auto& att : attached) EXPECT_TRUE(att);
  EXPECT_GE(getpwuidCalls - callsBefore, 12);
  EXPECT_EQ(mostInsideGetpwuid, 1);
}

}  // namespace
