// The handshake an attach to a server makes first: where a database text says the server is, and whether
// its host answers within the bound.

#include "platform/fb/Handshake.h"
#include "tests/support/CaseName.h"
#include "tests/support/ProxyTcp.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct AddressCase {
  const char* Name;
  const char* Database;
  std::optional<fb::ServerAddress> Expected;
};

class ServerAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressTest, ReadsHostAndPortAsTheClientDoes) {
  const std::optional<fb::ServerAddress> address = fb::ServerAddressOf(GetParam().Database);
  ASSERT_EQ(address.has_value(), GetParam().Expected.has_value());
  if (!address) return;
  EXPECT_EQ(address->Host, GetParam().Expected->Host);
  EXPECT_EQ(address->Port, GetParam().Expected->Port);
}

INSTANTIATE_TEST_SUITE_P(
    Databases, ServerAddressTest,
    ::testing::Values(
        AddressCase{"host and port", "db.example/3051:/var/db/erp.fdb", fb::ServerAddress{"db.example", "3051"}},
        AddressCase{"host alone", "db.example:/var/db/erp.fdb", fb::ServerAddress{"db.example", "3050"}},
        AddressCase{"host and service", "db.example/gds_db:/var/db/erp.fdb", fb::ServerAddress{"db.example", "gds_db"}},
        // The address's colons are not the path's.
        AddressCase{"IPv6 and port", "[::1]/3051:/var/db/erp.fdb", fb::ServerAddress{"::1", "3051"}},
        AddressCase{"IPv6 alone", "[::1]:/var/db/erp.fdb", fb::ServerAddress{"::1", "3050"}},
        AddressCase{"URL with port", "inet://db.example:3051//var/db/erp.fdb", fb::ServerAddress{"db.example", "3051"}},
        AddressCase{"URL without port", "inet://db.example/erp", fb::ServerAddress{"db.example", "3050"}},
        AddressCase{"IPv6 URL", "inet6://[::1]:3051/erp", fb::ServerAddress{"::1", "3051"}},
        AddressCase{"local path", "/var/db/erp.fdb", std::nullopt},
        AddressCase{"drive letter", "C:\\db\\erp.fdb", std::nullopt},
        AddressCase{"Windows protocol", "xnet://erp", std::nullopt},
        AddressCase{"unclosed IPv6", "[::1/3051:/var/db/erp.fdb", std::nullopt}),
    [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Name); });

// A relay to nothing: the handshake is the relay's own.
class HandshakeTest : public ::testing::Test {
protected:
  fb::ServerAddress Relay() const { return {"127.0.0.1", std::to_string(relay_.Port())}; }
  mardo::test::TProxyTcp relay_{1};
};

TEST_F(HandshakeTest, AListeningHostAnswers) {
  EXPECT_EQ(fb::Handshake(Relay(), 2s), fb::HandshakeResult::Answered);
}

TEST_F(HandshakeTest, AClosedPortIsUnreachableAtOnce) {
  const fb::ServerAddress closed = Relay();
  relay_.Cut();
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(fb::Handshake(closed, 30s), fb::HandshakeResult::Unreachable);
  EXPECT_LT(Clock::now() - start, 10s);  // not the bound: the refusal is the answer
}

// Its SYNs are dropped: the kernel would retry them for over two minutes.
TEST_F(HandshakeTest, AHostThatDropsTheHandshakeIsSilentOnceTheBoundRunsOut) {
  relay_.Darken();
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(fb::Handshake(Relay(), 1s), fb::HandshakeResult::Silent);
  EXPECT_GE(Clock::now() - start, 1s);
  EXPECT_LT(Clock::now() - start, 3s);
  relay_.Lighten();
  EXPECT_EQ(fb::Handshake(Relay(), 2s), fb::HandshakeResult::Answered);
}

}  // namespace
