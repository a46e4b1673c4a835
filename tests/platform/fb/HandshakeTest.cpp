// What an attach to a server does before the client's own: where a database text says the server is, its
// addresses, and which of them answers the handshake within the bound.

#include "platform/fb/Handshake.h"
#include "tests/support/CaseName.h"
#include "tests/support/DarkListener.h"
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
  const char* AtLoopback;  // the text that sends the client to 127.0.0.1:3050 (or ::1), path and protocol kept
};

class ServerAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressTest, ReadsTheServerAsTheClientDoesAndSendsItToAnAddress) {
  const std::optional<fb::ServerAddress> address = fb::ServerAddressOf(GetParam().Database);
  ASSERT_EQ(address.has_value(), GetParam().Expected.has_value());
  if (!address) return;
  const fb::ServerAddress& expected = *GetParam().Expected;
  EXPECT_EQ(address->Host, expected.Host);
  EXPECT_EQ(address->Port, expected.Port);
  EXPECT_EQ(address->Family, expected.Family);
  EXPECT_EQ(address->Protocol, expected.Protocol);
  EXPECT_EQ(address->Path, expected.Path);
  const bool v6 = address->Family == AF_INET6;
  EXPECT_EQ(fb::DatabaseAt(*address, {v6 ? "::1" : "127.0.0.1", 3050}), GetParam().AtLoopback);
}

INSTANTIATE_TEST_SUITE_P(
    Databases, ServerAddressTest,
    ::testing::Values(
        AddressCase{"host and port", "db.example/3051:/var/db/erp.fdb",
                    fb::ServerAddress{"db.example", "3051", AF_UNSPEC, "", "/var/db/erp.fdb"},
                    "127.0.0.1/3050:/var/db/erp.fdb"},
        // No port: the client's default, which its configuration may move.
        AddressCase{"host alone", "db.example:/var/db/erp.fdb",
                    fb::ServerAddress{"db.example", "", AF_UNSPEC, "", "/var/db/erp.fdb"},
                    "127.0.0.1/3050:/var/db/erp.fdb"},
        AddressCase{"host and service", "db.example/gds_db:erp",
                    fb::ServerAddress{"db.example", "gds_db", AF_UNSPEC, "", "erp"}, "127.0.0.1/3050:erp"},
        // The address's colons are not the path's.
        AddressCase{"IPv6 and port", "[::1]/3051:/var/db/erp.fdb",
                    fb::ServerAddress{"::1", "3051", AF_UNSPEC, "", "/var/db/erp.fdb"},
                    "127.0.0.1/3050:/var/db/erp.fdb"},
        AddressCase{"IPv6 alone", "[::1]:C:/db/erp.fdb", fb::ServerAddress{"::1", "", AF_UNSPEC, "", "C:/db/erp.fdb"},
                    "127.0.0.1/3050:C:/db/erp.fdb"},
        AddressCase{"URL with port", "inet://db.example:3051//var/db/erp.fdb",
                    fb::ServerAddress{"db.example", "3051", AF_UNSPEC, "inet://", "/var/db/erp.fdb"},
                    "inet://127.0.0.1:3050//var/db/erp.fdb"},
        AddressCase{"URL without port", "inet://db.example/erp",
                    fb::ServerAddress{"db.example", "", AF_UNSPEC, "inet://", "erp"}, "inet://127.0.0.1:3050/erp"},
        AddressCase{"IPv4 URL", "inet4://db.example:3051/erp",
                    fb::ServerAddress{"db.example", "3051", AF_INET, "inet4://", "erp"}, "inet4://127.0.0.1:3050/erp"},
        AddressCase{"IPv6 URL", "inet6://[::1]:3051/erp", fb::ServerAddress{"::1", "3051", AF_INET6, "inet6://", "erp"},
                    "inet6://[::1]:3050/erp"},
        AddressCase{"local path", "/var/db/erp.fdb", std::nullopt, ""},
        AddressCase{"drive letter", "C:\\db\\erp.fdb", std::nullopt, ""},
        AddressCase{"Windows protocol", "xnet://erp", std::nullopt, ""},
        AddressCase{"unclosed IPv6", "[::1/3051:/var/db/erp.fdb", std::nullopt, ""}),
    [](const auto& info) { return mardo::test::CaseName(info.index, info.param.Name); });

// A resolver that answers these addresses for any name, whatever the family asked.
fb::Resolver Answering(std::vector<std::string> addresses) {
  return [addresses](const std::string&, int) { return addresses; };
}

TEST(ResolveTest, KeepsTheTextsFamilyAndTakesTheClientsPortWhenTheTextNamesNone) {
  const fb::Resolver both = Answering({"::1", "127.0.0.1", "127.0.0.2"});
  const std::vector<fb::Endpoint> any = fb::Resolve(*fb::ServerAddressOf("db.test/3051:erp"), both);
  ASSERT_EQ(any.size(), 3u);
  EXPECT_EQ(any[0].Address, "::1");  // the resolver's order
  EXPECT_EQ(any[0].Port, 3051);

  const std::vector<fb::Endpoint> v4 = fb::Resolve(*fb::ServerAddressOf("inet4://db.test/erp"), both);
  ASSERT_EQ(v4.size(), 2u);
  EXPECT_EQ(v4[0].Address, "127.0.0.1");
  EXPECT_EQ(v4[0].Port, fb::DefaultPort());
  EXPECT_EQ(fb::Resolve(*fb::ServerAddressOf("inet6://db.test/erp"), both).size(), 1u);

  // A numeric host is no name: nothing is looked up.
  const fb::Resolver never = [](const std::string& host, int) -> std::vector<std::string> {
    ADD_FAILURE() << "looked up " << host;
    return {};
  };
  EXPECT_EQ(fb::Resolve(*fb::ServerAddressOf("[::1]/gds_db:erp"), never)[0].Port, 3050);
}

TEST(ResolveTest, ANameWithoutAnAddressOfTheFamilyOrAnUnknownServiceFailsAsALostLink) {
  for (const char* database : {"inet6://db.test/erp", "db.test/no-such-service:erp"}) {
    try {
      fb::Resolve(*fb::ServerAddressOf(database), Answering({"127.0.0.1"}));
      ADD_FAILURE() << database;
    } catch (const fb::Error& e) {
      EXPECT_TRUE(e.ConnectionLost()) << e.what();
    }
  }
}

// The system's resolver itself, on a name no resolver knows (the .invalid domain is reserved for it).
TEST(ResolveTest, TheSystemsResolverNamesTheHostItCannotFind) {
  try {
    fb::SystemResolver("mardo.invalid", AF_UNSPEC);
    ADD_FAILURE() << "found";
  } catch (const fb::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Servidor de banco de dados nao encontrado: mardo.invalid"), std::string::npos)
        << e.what();
  }
}

// Relays to nothing: the handshake is the relay's own. A dark address drops the handshake, as a host behind a
// dead link or a firewall that drops does.
class HandshakeTest : public ::testing::Test {
protected:
  fb::Endpoint Relay() const { return {"127.0.0.1", relay_.Port()}; }
  // An address of the same port that drops every handshake.
  fb::Endpoint Dark() {
    dark_ = std::make_unique<mardo::test::TDarkListener>("127.0.0.2", relay_.Port());
    return {"127.0.0.2", relay_.Port()};
  }
  fb::Endpoint Refused() {
    refused_.Cut();
    return {"127.0.0.1", refused_.Port()};
  }

  mardo::test::TProxyTcp relay_{1};
  mardo::test::TProxyTcp refused_{1};
  std::unique_ptr<mardo::test::TDarkListener> dark_;
};

TEST_F(HandshakeTest, TheFirstAddressToAnswerWinsWithinTheBound) {
  const fb::Endpoint dark = Dark();
  struct Case {
    const char* Name;
    std::vector<fb::Endpoint> Endpoints;
    std::size_t Answered;
  } cases[] = {
      {"one that answers", {Relay()}, 0},
      {"a dark one first", {dark, Relay()}, 1},
      {"a refused one first", {Refused(), Relay()}, 1},
      {"two dark ones first", {dark, dark, Relay()}, 2},
  };
  for (const Case& c : cases) {
    const Clock::time_point start = Clock::now();
    const fb::HandshakeOutcome outcome = fb::Handshake(c.Endpoints, 10s);
    EXPECT_EQ(outcome.Result, fb::HandshakeResult::Answered) << c.Name;
    EXPECT_EQ(outcome.Answered, c.Answered) << c.Name;
    EXPECT_LT(Clock::now() - start, 5s) << c.Name;  // not the bound: a dark address is left behind
  }
}

TEST_F(HandshakeTest, RefusedAddressesAreUnreachableAtOnce) {
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(fb::Handshake({Refused(), Refused()}, 30s).Result, fb::HandshakeResult::Unreachable);
  EXPECT_LT(Clock::now() - start, 10s);  // not the bound: the refusal is the answer
}

// Its SYNs are dropped: the kernel would retry them for over two minutes.
TEST_F(HandshakeTest, DarkAddressesAreSilentOnceTheBoundRunsOut) {
  const fb::Endpoint dark = Dark();
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(fb::Handshake({dark, Refused(), dark}, 1s).Result, fb::HandshakeResult::Silent);
  EXPECT_GE(Clock::now() - start, 1s);
  EXPECT_LT(Clock::now() - start, 3s);
  dark_.reset();
  EXPECT_EQ(fb::Handshake({dark}, 2s).Result, fb::HandshakeResult::Unreachable);  // nothing listens there now
}

}  // namespace
