#include "api/app/Discovery.h"

#include "foundation/util/SystemInfo.h"
#include "tests/support/RawSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using mardo::test::RawSocket;

TEST(DiscoveryAnswerTest, OnlyTheExactRequestIsAnswered) {
  const std::string answer = "{\"nome\":\"CAIXA01\",\"porta\":8080}";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"VEXA_MARDO_DISCOVER", true},
      {std::string("VEXA_MARDO_DISCOVER\0junk", 24), true},  // read up to the first zero byte
      {"VEXA_MARDO_DISCOVER\n", false},
      {"VEXA_MARDO_DISCOVER\r\n", false},
      {" VEXA_MARDO_DISCOVER", false},
      {"vexa_mardo_discover", false},
      {"VEXA_MARDO_DISCOVE", false},
      {"", false},
  };
  for (const auto& [datagram, answered] : cases) {
    const auto result = mardo::DiscoveryAnswer(datagram, "CAIXA01", 8080);
    EXPECT_EQ(result.has_value(), answered) << datagram;
    if (answered) {
      EXPECT_EQ(*result, answer);
    }
  }
}

TEST(DiscoveryAnswerTest, NameIsAlwaysAValidJsonText) {
  EXPECT_EQ(*mardo::DiscoveryAnswer("VEXA_MARDO_DISCOVER", "a\"b\\c\x01", 1),
            "{\"nome\":\"a\\\"b\\\\c\\u0001\",\"porta\":1}");
}

class DiscoveryThreadTest : public ::testing::Test {
protected:
  const std::string expected = "{\"nome\":\"" + zyl::ComputerName() + "\",\"porta\":8080}";
};

TEST_F(DiscoveryThreadTest, AnswersEachSenderOnItsOwnPort) {
  mardo::TDiscoveryThread responder(8080, 0);
  ASSERT_TRUE(responder.Listening());
  RawSocket first = RawSocket::Udp();
  RawSocket second = RawSocket::Udp();
  first.SendTo("VEXA_MARDO_DISCOVER", responder.BoundPort());
  second.SendTo("VEXA_MARDO_DISCOVER", responder.BoundPort());
  for (RawSocket* device : {&first, &second}) {
    std::string answer;
    std::uint16_t from = 0;
    ASSERT_TRUE(device->ReceiveFrom(answer, 5s, &from));
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(from, responder.BoundPort());
    EXPECT_FALSE(device->ReceiveFrom(answer, 50ms));  // one answer each
  }
}

TEST_F(DiscoveryThreadTest, OtherDatagramsGetNoAnswer) {
  mardo::TDiscoveryThread responder(8080, 0);
  ASSERT_TRUE(responder.Listening());
  RawSocket device = RawSocket::Udp();
  for (const char* other : {"VEXA_MARDO_DISCOVER\n", "ola", "VEXA_MARDO_DISCOVER "}) {
    device.SendTo(other, responder.BoundPort());
  }
  device.SendTo("VEXA_MARDO_DISCOVER", responder.BoundPort());
  std::string answer;
  ASSERT_TRUE(device.ReceiveFrom(answer, 5s));
  EXPECT_EQ(answer, expected);  // the first answer is the one to the real request
  EXPECT_FALSE(device.ReceiveFrom(answer, 200ms));
}

TEST_F(DiscoveryThreadTest, EndsWithinAboutASecondOfTheRequest) {
  auto responder = std::make_unique<mardo::TDiscoveryThread>(8080, 0);
  ASSERT_TRUE(responder->Listening());
  auto ended = std::async(std::launch::async, [&] { responder.reset(); });
  EXPECT_EQ(ended.wait_for(3s), std::future_status::ready);
}

TEST_F(DiscoveryThreadTest, PortHeldWithoutAddressReuseLeavesNoResponder) {
  RawSocket holder = RawSocket::Udp();  // bound without address reuse
  mardo::TDiscoveryThread responder(8080, holder.LocalPort());
  EXPECT_FALSE(responder.Listening());
}

}  // namespace
