#include "platform/http/TcpServer.h"

#include "tests/support/RawSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using mardo::test::RawSocket;
using platform::http::Connection;
using platform::http::ReadResult;
using platform::http::TcpServer;
using platform::http::TcpServerOptions;

TcpServerOptions Loopback(std::size_t maxThreads = 8) {
  TcpServerOptions options;
  options.bindAddress = "127.0.0.1";
  options.maxThreads = maxThreads;
  return options;
}

TEST(TcpServerTest, ServesEachConnectionWithThePeerAddress) {
  TcpServer server(Loopback(), [](Connection& c) {
    std::string line;
    if (c.ReadLine(line, 100, Connection::Clock::now() + 5s) == ReadResult::Ok) c.Write(line + "@" + c.PeerAddress());
  });
  server.Start();
  ASSERT_NE(server.Port(), 0);
  RawSocket client = RawSocket::Connect(server.Port());
  client.Send("hello\r\n");
  EXPECT_EQ(client.ReadAll(), "hello@127.0.0.1");
}

TEST(TcpServerTest, SequentialConnectionsReuseOneThreadAndItsThreadLocalState) {
  thread_local int servedByThisThread = 0;
  std::mutex mutex;
  std::set<std::thread::id> threads;
  TcpServer server(Loopback(), [&](Connection& c) {
    ++servedByThisThread;
    {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    c.Write(std::to_string(servedByThisThread));
  });
  server.Start();
  std::string last;
  for (int i = 0; i < 30; ++i) last = RawSocket::Connect(server.Port()).ReadAll();
  EXPECT_EQ(server.ThreadCount(), 1u);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(last, "30");
}

TEST(TcpServerTest, AtTheMaximumFurtherConnectionsWaitForAFreeThread) {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool release = false;
  TcpServer server(Loopback(2), [&](Connection& c) {
    std::unique_lock lock(mutex);
    ++running;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    lock.unlock();
    c.Write("done");
  });
  server.Start();
  RawSocket a = RawSocket::Connect(server.Port());
  RawSocket b = RawSocket::Connect(server.Port());
  RawSocket c = RawSocket::Connect(server.Port());  // completes in the listen queue
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return running == 2; }));
  }
  EXPECT_TRUE(c.SilentFor(100ms));
  EXPECT_EQ(running, 2);
  EXPECT_EQ(server.ThreadCount(), 2u);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_EQ(a.ReadAll(), "done");
  EXPECT_EQ(b.ReadAll(), "done");
  EXPECT_EQ(c.ReadAll(), "done");
  EXPECT_EQ(server.ThreadCount(), 2u);
}

TEST(TcpServerTest, AFailingHandlerEndsOnlyItsConnection) {
  std::atomic<int> calls{0};
  TcpServer server(Loopback(1), [&](Connection& c) {
    if (++calls == 1) throw std::runtime_error("falhou");
    c.Write("ok");
  });
  server.Start();
  bool closed = false;
  EXPECT_EQ(RawSocket::Connect(server.Port()).ReadAll(5s, &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_EQ(RawSocket::Connect(server.Port()).ReadAll(), "ok");
}

TEST(TcpServerTest, StopEndsBlockedReadsAndJoinsEveryThread) {
  std::promise<ReadResult> result;
  std::promise<void> reading;
  TcpServer server(Loopback(), [&](Connection& c) {
    std::string line;
    reading.set_value();
    result.set_value(c.ReadLine(line, 100, Connection::Clock::now() + 60s));
  });
  server.Start();
  RawSocket client = RawSocket::Connect(server.Port());
  ASSERT_EQ(reading.get_future().wait_for(5s), std::future_status::ready);
  const auto before = std::chrono::steady_clock::now();
  server.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);  // far below the 60 s read
  EXPECT_EQ(result.get_future().get(), ReadResult::Failed);
  EXPECT_FALSE(server.Active());
  EXPECT_THROW(RawSocket::Connect(server.Port()), std::runtime_error);
}

TEST(TcpServerTest, InputLeftUnreadDoesNotCutTheAnswer) {
  const std::string answer(1 << 20, 'a');
  TcpServer server(Loopback(), [&](Connection& c) {
    std::string line;
    c.ReadLine(line, 100, Connection::Clock::now() + 5s);
    c.Write(answer);
  });
  server.Start();
  RawSocket client = RawSocket::Connect(server.Port());
  client.Send("first\n" + std::string(100000, 'x'));  // more than the server reads
  EXPECT_EQ(client.ReadAll().size(), answer.size());
}

TEST(TcpServerTest, StartFailsWhenThePortIsTaken) {
  TcpServer first(Loopback(), [](Connection&) {});
  first.Start();
  TcpServerOptions options = Loopback();
  options.port = first.Port();
  TcpServer second(options, [](Connection&) {});
  EXPECT_THROW(second.Start(), platform::http::SocketError);
}

TEST(TcpServerTest, WritingToAPeerThatIsGoneFailsWithoutEndingTheProcess) {
  std::promise<bool> wrote;
  std::promise<void> peerGone;
  TcpServer server(Loopback(), [&](Connection& c) {
    peerGone.get_future().wait();
    const std::string big(1 << 20, 'x');
    bool ok = true;
    for (int i = 0; i < 16 && ok; ++i) ok = c.Write(big);
    wrote.set_value(ok);
  });
  server.Start();
  {
    RawSocket client = RawSocket::Connect(server.Port());
    linger reset{1, 0};  // close with a reset
    setsockopt(client.Fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  peerGone.set_value();
  EXPECT_FALSE(wrote.get_future().get());
}

// Reads with the limits the HTTP layer relies on.
class ConnectionReadTest : public ::testing::Test {
protected:
  template <typename Read>
  ReadResult Serve(const std::string& input, bool closeAfter, Read read) {
    std::promise<ReadResult> result;
    TcpServer server(Loopback(), [&](Connection& c) { result.set_value(read(c)); });
    server.Start();
    RawSocket client = RawSocket::Connect(server.Port());
    client.Send(input);
    if (closeAfter) client.ShutdownWrite();
    return result.get_future().get();
  }
  std::string out;
};

TEST_F(ConnectionReadTest, LinesDropTheirLineEnd) {
  std::string second;
  EXPECT_EQ(Serve("GET / HTTP/1.0\r\nX: y\n", false,
                  [&](Connection& c) {
                    c.ReadLine(out, 100, Connection::Clock::now() + 5s);
                    return c.ReadLine(second, 100, Connection::Clock::now() + 5s);
                  }),
            ReadResult::Ok);
  EXPECT_EQ(out, "GET / HTTP/1.0");
  EXPECT_EQ(second, "X: y");
}

TEST_F(ConnectionReadTest, LineLongerThanAllowedIsRefused) {
  EXPECT_EQ(Serve(std::string(200, 'a') + "\n", false,
                  [&](Connection& c) { return c.ReadLine(out, 100, Connection::Clock::now() + 5s); }),
            ReadResult::TooLong);
  // Also when the line end never comes.
  EXPECT_EQ(Serve(std::string(50000, 'a'), false,
                  [&](Connection& c) { return c.ReadLine(out, 100, Connection::Clock::now() + 5s); }),
            ReadResult::TooLong);
}

TEST_F(ConnectionReadTest, StalledPeerTimesOut) {
  EXPECT_EQ(
      Serve("GET / HT", false, [&](Connection& c) { return c.ReadLine(out, 100, Connection::Clock::now() + 100ms); }),
      ReadResult::TimedOut);
  EXPECT_EQ(Serve("abc", false, [&](Connection& c) { return c.ReadExact(out, 10, 100ms); }), ReadResult::TimedOut);
}

TEST_F(ConnectionReadTest, PeerClosingEarlyIsReported) {
  EXPECT_EQ(Serve("abc", true, [&](Connection& c) { return c.ReadExact(out, 10, 5s); }), ReadResult::Closed);
  EXPECT_EQ(
      Serve("no line end", true, [&](Connection& c) { return c.ReadLine(out, 100, Connection::Clock::now() + 5s); }),
      ReadResult::Closed);
}

TEST_F(ConnectionReadTest, ReadToEndStopsAtTheLimit) {
  EXPECT_EQ(Serve("0123456789", true, [&](Connection& c) { return c.ReadToEnd(out, 10, 5s); }), ReadResult::Ok);
  EXPECT_EQ(out, "0123456789");
  out.clear();
  EXPECT_EQ(Serve("0123456789A", true, [&](Connection& c) { return c.ReadToEnd(out, 10, 5s); }), ReadResult::TooLong);
}

TEST_F(ConnectionReadTest, ExactReadLeavesTheRestBuffered) {
  std::string line;
  EXPECT_EQ(Serve("abcdef\r\nrest\n", false,
                  [&](Connection& c) {
                    c.ReadExact(out, 3, 5s);
                    return c.ReadLine(line, 100, Connection::Clock::now() + 5s);
                  }),
            ReadResult::Ok);
  EXPECT_EQ(out, "abc");
  EXPECT_EQ(line, "def");
}

}  // namespace
