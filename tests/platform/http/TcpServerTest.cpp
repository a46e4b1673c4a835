/*
 * Tests of a TCP server that reads each connection through a request object made per connection
 * and hands each whole request to a worker thread. Each server gets a factory that makes a
 * LineRequest sharing one answer function. The server feeds a connection's bytes to Take until it
 * returns Complete or Refused, then runs Serve on a worker. The tests drive it with raw sockets
 * and check worker counts, time-outs, the connection cap and the two ways of stopping. Start must
 * run before Silent or Exchange, since they connect to the port it records.
 */
#include "platform/http/TcpServer.h"

#include "tests/support/RawSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using mardo::test::RawSocket;
using platform::http::Connection;
using platform::http::IncomingRequest;
using platform::http::TcpServer;
using platform::http::TcpServerOptions;

using Answer = std::function<void(Connection&, const std::string& line)>;

// A request of one line: whole at its line feed, refused beyond 100 bytes or at "NO".
class LineRequest : public IncomingRequest {
public:
  explicit LineRequest(std::shared_ptr<const Answer> answer) : answer_(std::move(answer)) {}
  // Appends bytes up to the first line feed and reports how many it used. Example: with "hel"
  // held, "lo\nX" gives lf 2, line "hello", used 3 and Complete, leaving "X" unread. With no line
  // feed all bytes are used and it asks for more. The 100-byte limit counts only bytes kept in the
  // line.
  Progress Take(std::string_view bytes, std::size_t& used) override {
    const std::size_t lf = bytes.find('\n');
    line_.append(bytes.substr(0, lf));
    used = lf == std::string_view::npos ? bytes.size() : lf + 1;
    // "NO" is refused as soon as the line so far equals it, even before its line feed arrives.
    if (line_.size() > 100 || line_ == "NO") return Progress::Refused;
    return lf == std::string_view::npos ? Progress::NeedMore : Progress::Complete;
  }
  // A peer that closes before the line feed gets no answer; the "no line" case below relies on
  // this.
  Progress PeerClosed() override { return Progress::Refused; }
  void Serve(Connection& connection) override { (*answer_)(connection, line_); }

private:
  // Shared, so every request the factory makes calls the one answer that Start captured.
  std::shared_ptr<const Answer> answer_;
  std::string line_;
};

class TcpServerTest : public ::testing::Test {
protected:
  // Loopback only, which is also the peer address the first test expects back.
  TcpServerTest() { options.bindAddress = "127.0.0.1"; }

  // A started server that answers with `serve`. A test declares it after what `serve` uses, so that
  // it stops, and no answer runs any more, before that goes.
  std::unique_ptr<TcpServer> Start(Answer serve) {
    auto answer = std::make_shared<const Answer>(std::move(serve));
    auto server = std::make_unique<TcpServer>(options, [answer] { return std::make_unique<LineRequest>(answer); });
    server->Start();
    // Read after Start; port stays 0 until then.
    port = server->Port();
    return server;
  }
  // Opens `count` connections that send part of a line and then nothing.
  std::vector<RawSocket> Silent(int count) {
    std::vector<RawSocket> sockets;
    for (int i = 0; i < count; ++i) {
      sockets.push_back(RawSocket::Connect(port));
      // No line feed, so each of these requests stays NeedMore.
      sockets.back().Send("half a li");
    }
    return sockets;
  }
  std::string Exchange(const std::string& bytes) {
    RawSocket client = RawSocket::Connect(port);
    client.Send(bytes);
    // Waits up to 5 s for everything the server sends before it closes.
    return client.ReadAll(5s);
  }

  TcpServerOptions options;
  std::uint16_t port = 0;
};

TEST_F(TcpServerTest, AnswersEachWholeRequestWithThePeerAddress) {
  auto server = Start([](Connection& c, const std::string& line) { c.Write(line + "@" + c.PeerAddress()); });
  ASSERT_NE(port, 0);
  RawSocket client = RawSocket::Connect(port);
  client.Send("hel");
  // Nothing may come back while the request still needs its line feed.
  EXPECT_TRUE(client.SilentFor(100ms));  // not whole yet
  client.Send("lo\n");
  EXPECT_EQ(client.ReadAll(), "hello@127.0.0.1");
}

TEST_F(TcpServerTest, RefusedRequestsAreClosedWithoutAnAnswer) {
  std::atomic<int> served{0};
  auto server = Start([&](Connection& c, const std::string&) {
    ++served;
    c.Write("x");
  });
  // Three ways to be refused: "NO" before a line feed, 200 bytes with no line feed (over 100), and
  // a peer close before any line feed.
  for (const std::string& refused : {std::string("NO\nmore input"), std::string(200, 'a'), std::string("no line")}) {
    RawSocket client = RawSocket::Connect(port);
    client.Send(refused);
    if (refused == "no line") client.ShutdownWrite();  // the peer's close ends a request that is not whole
    bool closed = false;
    EXPECT_EQ(client.ReadAll(5s, &closed), "") << refused;
    EXPECT_TRUE(closed) << refused;
  }
  EXPECT_EQ(served, 0);
}

TEST_F(TcpServerTest, SequentialConnectionsReuseOneWorkerAndItsThreadLocalState) {
  // thread_local: the count reaches 30 only if one thread served all 30 connections.
  thread_local int servedByThisThread = 0;
  std::mutex mutex;
  std::set<std::thread::id> threads;
  auto server = Start([&](Connection& c, const std::string&) {
    ++servedByThisThread;
    {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    c.Write(std::to_string(servedByThisThread));
  });
  std::string last;
  // Each Exchange reads until the close, so the connections never overlap.
  for (int i = 0; i < 30; ++i) last = Exchange("x\n");
  EXPECT_EQ(server->ThreadCount(), 1u);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(last, "30");
}

TEST_F(TcpServerTest, SilentConnectionsHoldNoWorker) {
  options.maxWorkers = 1;
  auto server = Start([](Connection& c, const std::string& line) { c.Write(line); });
  // With a single worker, pings would never be served if these 50 half-sent requests each held a
  // worker.
  std::vector<RawSocket> silent = Silent(50);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Exchange("ping" + std::to_string(i) + "\n"), "ping" + std::to_string(i));
  EXPECT_EQ(server->ThreadCount(), 1u);
  // SilentFor(0ms) returns true while the connection is still open and has sent nothing.
  for (RawSocket& socket : silent) EXPECT_TRUE(socket.SilentFor(0ms));  // still open
}

TEST_F(TcpServerTest, AtTheMaximumWholeRequestsWaitForAFreeWorker) {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool release = false;
  options.maxWorkers = 2;
  auto server = Start([&](Connection& c, const std::string&) {
    std::unique_lock lock(mutex);
    ++running;
    changed.notify_all();
    // Both workers block here until release, so the third whole request has no worker.
    changed.wait(lock, [&] { return release; });
    lock.unlock();
    c.Write("done");
  });
  std::vector<RawSocket> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(RawSocket::Connect(port));
    clients.back().Send("go\n");
  }
  {
    std::unique_lock lock(mutex);
    // Waits until both workers are inside the answer before checking that the third is still
    // waiting.
    ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return running == 2; }));
  }
  EXPECT_TRUE(clients[2].SilentFor(100ms));
  EXPECT_EQ(running, 2);
  EXPECT_EQ(server->ThreadCount(), 2u);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  for (RawSocket& client : clients) EXPECT_EQ(client.ReadAll(), "done");
  EXPECT_EQ(server->ThreadCount(), 2u);
}

// A worker stuck on something slow does not stall the others' requests for long: once one has waited
// the growth delay, a worker is added.
TEST_F(TcpServerTest, AWorkerIsAddedOnceARequestWaitedTheGrowthDelay) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  options.workerGrowthDelay = 300ms;
  auto server = Start([&](Connection& c, const std::string& line) {
    // Holds the only worker until release is set.
    if (line == "slow") released.wait();
    c.Write(line);
  });
  RawSocket slow = RawSocket::Connect(port);
  slow.Send("slow\n");
  while (server->ThreadCount() == 0) std::this_thread::sleep_for(1ms);
  RawSocket quick = RawSocket::Connect(port);
  const auto sent = std::chrono::steady_clock::now();
  quick.Send("quick\n");
  // 150 ms is under the 300 ms growth delay, so no second worker exists yet.
  EXPECT_TRUE(quick.SilentFor(150ms));
  EXPECT_EQ(server->ThreadCount(), 1u);
  EXPECT_EQ(quick.ReadAll(5s), "quick");
  // The answer arrives only after the delay, served by the added worker.
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
  EXPECT_EQ(server->ThreadCount(), 2u);
  release.set_value();
  EXPECT_EQ(slow.ReadAll(), "slow");
}

// The minimum of workers is made ready before Start returns, and later requests find it ready.
TEST_F(TcpServerTest, StartReturnsWithTheMinimumOfWorkersReady) {
  thread_local bool ready = false;
  std::atomic<int> started{0};
  options.minWorkers = 3;
  // Runs on each new worker thread; the thread_local flag marks the threads it ran on.
  options.workerStarted = [&] {
    std::this_thread::sleep_for(50ms);  // as an attachment takes its time
    ready = true;
    ++started;
  };
  auto server = Start([](Connection& c, const std::string&) { c.Write(ready ? "ready" : "cold"); });
  // Start waited for all three workers to finish workerStarted.
  EXPECT_EQ(started, 3);
  EXPECT_EQ(server->ThreadCount(), 3u);
  EXPECT_EQ(Exchange("x\n"), "ready");
  EXPECT_EQ(server->ThreadCount(), 3u);
}

TEST_F(TcpServerTest, AFailingAnswerEndsOnlyItsConnection) {
  std::atomic<int> calls{0};
  options.maxWorkers = 1;
  auto server = Start([&](Connection& c, const std::string&) {
    // Only the first call throws. Its connection closes unanswered, and the one worker must still
    // serve the next connection.
    if (++calls == 1) throw std::runtime_error("falhou");
    c.Write("ok");
  });
  RawSocket first = RawSocket::Connect(port);
  first.Send("x\n");
  bool closed = false;
  EXPECT_EQ(first.ReadAll(5s, &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_EQ(Exchange("x\n"), "ok");
}

TEST_F(TcpServerTest, TheReadTimeOutBoundsTheWholeRequest) {
  options.readTimeout = 300ms;
  auto server = Start([](Connection& c, const std::string&) { c.Write("late"); });
  RawSocket silent = RawSocket::Connect(port);
  RawSocket trickling = RawSocket::Connect(port);
  const auto start = std::chrono::steady_clock::now();
  // One byte every 50 ms: each arrives well within the time-out, the whole never does.
  bool closed = false;
  // Each round sends one byte, then waits 50 ms; any arrival counts as the close, since this
  // answer never runs. Send throws once the server has closed.
  while (!closed && std::chrono::steady_clock::now() - start < 3s) {
    try {
      trickling.Send("a");
    } catch (const std::runtime_error&) {
      break;  // closed by the server
    }
    closed = !trickling.SilentFor(50ms);
  }
  // 2 s is far over the 300 ms time-out: the trickle does not restart it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(trickling.ReadAll(2s, &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_EQ(silent.ReadAll(2s, &closed), "");
  EXPECT_TRUE(closed);
}

TEST_F(TcpServerTest, AtTheCapTheOldestConnectionBeingReadIsDroppedAndReportedOnce) {
  std::atomic<int> reports{0};
  options.maxConnections = 10;
  options.sheddingStarted = [&](std::size_t cap) {
    EXPECT_EQ(cap, 10u);
    ++reports;
  };
  auto server = Start([](Connection& c, const std::string& line) { c.Write(line); });
  EXPECT_EQ(server->ConnectionCap(), 10u);
  // Ten half-sent requests fill the cap.
  std::vector<RawSocket> silent = Silent(10);
  EXPECT_TRUE(silent[0].SilentFor(100ms));
  // Three more connections drop the three oldest: silent[0] to silent[2].
  std::vector<RawSocket> more = Silent(3);
  for (int i = 0; i < 3; ++i) {
    bool closed = false;
    silent[static_cast<std::size_t>(i)].ReadAll(2s, &closed);
    EXPECT_TRUE(closed) << i;
  }
  // The fourth oldest stays open.
  EXPECT_TRUE(silent[3].SilentFor(0ms));
  EXPECT_EQ(Exchange("still served\n"), "still served");
  // Three drops but one report: shedding is reported when it starts.
  EXPECT_EQ(reports, 1);
}

TEST_F(TcpServerTest, StopClosesConnectionsBeingReadAndLetsRunningAnswersFinish) {
  std::promise<void> answering;
  std::promise<void> finish;
  std::shared_future<void> finishing = finish.get_future().share();
  auto server = Start([&](Connection& c, const std::string&) {
    answering.set_value();
    finishing.wait();
    c.Write("finished");
  });
  // Stop must close all 200 of these without waiting out a read time-out.
  std::vector<RawSocket> silent = Silent(200);
  RawSocket busy = RawSocket::Connect(port);
  busy.Send("x\n");
  ASSERT_EQ(answering.get_future().wait_for(5s), std::future_status::ready);
  std::thread release([&] {
    std::this_thread::sleep_for(100ms);
    finish.set_value();
  });
  const auto before = std::chrono::steady_clock::now();
  // Returns only after the running answer finishes, about 100 ms after this call.
  server->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);  // far below the 30 s read time-out
  release.join();
  EXPECT_EQ(busy.ReadAll(), "finished");
  for (RawSocket& socket : silent) {
    bool closed = false;
    socket.ReadAll(1s, &closed);
    EXPECT_TRUE(closed);
  }
  EXPECT_FALSE(server->Active());
  // The listening socket is closed too.
  EXPECT_THROW(RawSocket::Connect(port), std::runtime_error);
}

// A stop in two steps, for a caller that must bound it: no new connection nor queued request gets in
// once it begins, and the wait for a stuck answer gives up when its time is up.
TEST_F(TcpServerTest, BeginStopTakesNothingMoreAndWaitStoppedGivesUpOnAStuckAnswer) {
  options.maxWorkers = 1;
  std::promise<void> answering;
  std::promise<void> finish;
  std::shared_future<void> finishing = finish.get_future().share();
  std::atomic<int> served{0};
  auto server = Start([&](Connection& c, const std::string&) {
    // Only the first request blocks; any later one would answer at once and raise served.
    if (served++ == 0) {
      answering.set_value();
      finishing.wait();
    }
    c.Write("finished");
  });
  RawSocket stuck = RawSocket::Connect(port);
  stuck.Send("x\n");
  ASSERT_EQ(answering.get_future().wait_for(5s), std::future_status::ready);
  RawSocket queued = RawSocket::Connect(port);
  queued.Send("y\n");
  std::this_thread::sleep_for(100ms);  // whole, waiting for the one worker

  server->BeginStop();
  // New connections are refused once BeginStop has run.
  EXPECT_THROW(RawSocket::Connect(port), std::runtime_error);
  bool closed = false;
  EXPECT_EQ(queued.ReadAll(1s, &closed), "");  // dropped, never answered
  EXPECT_TRUE(closed);
  // False while the first answer is still blocked.
  EXPECT_FALSE(server->WaitStopped(200ms));
  EXPECT_EQ(server->BusyWorkers(), 1u);

  finish.set_value();
  EXPECT_TRUE(server->WaitStopped(5s));
  EXPECT_EQ(stuck.ReadAll(), "finished");
  // The queued request was dropped, never served.
  EXPECT_EQ(served, 1);
  EXPECT_FALSE(server->Active());
}

// The stop's log counts the answers still running: free workers that leave at its start are not among them.
TEST_F(TcpServerTest, BusyWorkersDuringAStopCountOnlyTheAnswersStillRunning) {
  options.minWorkers = 4;
  options.maxWorkers = 4;
  std::promise<void> answering;
  std::promise<void> finish;
  std::shared_future<void> finishing = finish.get_future().share();
  auto server = Start([&](Connection& c, const std::string&) {
    answering.set_value();
    finishing.wait();
    c.Write("finished");
  });
  RawSocket stuck = RawSocket::Connect(port);
  stuck.Send("x\n");
  ASSERT_EQ(answering.get_future().wait_for(5s), std::future_status::ready);

  server->BeginStop();
  // Four workers, one busy: the three free ones leave at BeginStop.
  EXPECT_FALSE(server->WaitStopped(200ms));  // the three free workers have left by now
  EXPECT_EQ(server->BusyWorkers(), 1u);
  finish.set_value();
  EXPECT_TRUE(server->WaitStopped(5s));
  EXPECT_EQ(stuck.ReadAll(), "finished");
}

TEST_F(TcpServerTest, InputLeftUnreadDoesNotCutTheAnswer) {
  const std::string answer(1 << 20, 'a');
  auto server = Start([&](Connection& c, const std::string&) { c.Write(answer); });
  RawSocket client = RawSocket::Connect(port);
  // On TCP, closing a socket with unread input can send a reset that cuts the answer short; this
  // checks the full 1 MiB still arrives.
  client.Send("first\n" + std::string(100000, 'x'));  // more than the server reads
  EXPECT_EQ(client.ReadAll().size(), answer.size());
}

TEST_F(TcpServerTest, StartFailsWhenThePortIsTaken) {
  auto server = Start([](Connection&, const std::string&) {});
  TcpServerOptions taken = options;
  taken.port = port;
  // The factory returns null; it is never called, because Start throws first.
  TcpServer second(taken, [] { return std::unique_ptr<IncomingRequest>(); });
  EXPECT_THROW(second.Start(), platform::http::SocketError);
}

TEST_F(TcpServerTest, WritingToAPeerThatIsGoneFailsWithoutEndingTheProcess) {
  std::promise<bool> wrote;
  std::promise<void> peerGone;
  auto server = Start([&](Connection& c, const std::string&) {
    peerGone.get_future().wait();
    const std::string big(1 << 20, 'x');
    bool ok = true;
    // 16 MiB is more than the socket buffers can hold, so some write reaches the reset peer; the
    // loop stops at the first false.
    for (int i = 0; i < 16 && ok; ++i) ok = c.Write(big);
    wrote.set_value(ok);
  });
  {
    RawSocket client = RawSocket::Connect(port);
    client.Send("x\n");
    std::this_thread::sleep_for(50ms);  // read whole before the reset
    // l_onoff 1 with l_linger 0 makes the close send a reset. Writing to a reset connection can
    // raise SIGPIPE, whose default action ends the process; here Write must return false instead.
    linger reset{1, 0};                 // close with a reset
    setsockopt(client.Fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  peerGone.set_value();
  EXPECT_FALSE(wrote.get_future().get());
}

}  // namespace
