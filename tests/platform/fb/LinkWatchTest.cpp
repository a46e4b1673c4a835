// A server link that goes silent (the connection open, nothing coming back) ends the calls on it within
// their bound, as a cut link would, and attaches run one at a time.

#include "platform/fb/Attachment.h"
#include "platform/fb/LinkWatch.h"
#include "tests/support/CaseName.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ProxyTcp.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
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
  fb::ConnectParams Params(int bound = kBoundSeconds) const {
    fb::ConnectParams params = mardo::test::ServerParams("127.0.0.1/" + std::to_string(proxy_->Port()) + ":" + path_);
    params.silentLinkSeconds = bound;
    return params;
  }
  static void Select(fb::Attachment& att) {
    auto tra = att.StartTransaction();
    att.QueryRow(*tra, "SELECT 1 FROM RDB$DATABASE");
    tra->Commit();
  }

  std::string path_;
  std::unique_ptr<mardo::test::TProxyTcp> proxy_;
};

TEST_F(SilentLinkTest, ACallWithNoAnswerFailsWithinItsBoundAsALostLink) {
  auto att = fb::Attachment::Attach(Params());
  Select(*att);
  auto tra = att->StartTransaction();
  const uint64_t cutBefore = fb::SilentLinksCut();

  proxy_->Hold();
  const Clock::time_point start = Clock::now();
  try {
    att->Execute(*tra, "UPDATE RDB$DATABASE SET RDB$DESCRIPTION = NULL");
    FAIL() << "a statement ran over a silent link";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.what();
    EXPECT_NE(std::string(e.what()).find("Sem resposta do servidor de banco de dados em 2 s"), std::string::npos)
        << e.what();
  }
  EXPECT_LT(Clock::now() - start, kWithinBound);
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(kBoundSeconds));
  EXPECT_TRUE(att->Broken());
  EXPECT_EQ(fb::SilentLinksCut(), cutBefore + 1);
}

TEST_F(SilentLinkTest, AnAttachWithNoAnswerFailsWithinItsBound) {
  proxy_->Hold();
  const Clock::time_point start = Clock::now();
  try {
    fb::Attachment::Attach(Params());
    FAIL() << "attached over a silent link";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.what();
  }
  EXPECT_LT(Clock::now() - start, kWithinBound);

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

TEST(AttachTogetherTest, ThreadsAttachingAtOnceAttachOneAtATime) {
  const std::string& database = mardo::test::SharedDatabase();
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<fb::Attachment>> attached(12);
  for (std::size_t i = 0; i < attached.size(); ++i)
    threads.emplace_back([&, i] { attached[i] = fb::Attachment::Attach(mardo::test::ParamsFor(database)); });
  for (std::thread& thread : threads) thread.join();
  for (const auto& att : attached) EXPECT_TRUE(att);
  EXPECT_EQ(fb::AttachesAtOnce(), 1);
}

struct PortCase {
  const char* Name;
  const char* Database;
  int Port;
};

class RemotePortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(RemotePortTest, ReadsThePortTheDatabaseTextNames) {
  EXPECT_EQ(fb::RemotePort(GetParam().Database), GetParam().Port);
}

INSTANTIATE_TEST_SUITE_P(Texts, RemotePortTest,
                         ::testing::Values(PortCase{"host and port", "127.0.0.1/43111:/srv/db/a.fdb", 43111},
                                           PortCase{"host alone", "localhost:/srv/db/a.fdb", 3050},
                                           PortCase{"service name", "dbserver/gds_db:/srv/db/a.fdb", 3050},
                                           PortCase{"ipv6 with port", "[::1]/3051:/srv/db/a.fdb", 3051},
                                           PortCase{"ipv6 alone", "[::1]:/srv/db/a.fdb", 3050},
                                           PortCase{"url with port", "inet://dbserver:3052/srv/db/a.fdb", 3052},
                                           PortCase{"url alone", "inet://dbserver/srv/db/a.fdb", 3050},
                                           PortCase{"local file", "/srv/db/a.fdb", 0},
                                           PortCase{"drive letter", "C:/dados/a.fdb", 0}),
                         [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Name); });

}  // namespace
