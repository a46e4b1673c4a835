// The application: its main-thread loop, the request log lines, and a stop route that only this
// machine may call.

#include "api/web/HTTPApplication.h"

#include "foundation/log/LogManager.h"
#include "foundation/util/MainThreadDispatcher.h"
#include "tests/support/RawSocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using mardo::TRequest;
using mardo::TResponse;
using mardo::test::RawSocket;

class CapturingAppender : public zyl::TLogAppender {
public:
  CapturingAppender() : TLogAppender("http-test-capture") {}
  void Append(const zyl::TLogEvent& event) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(zyl::LogLevelName(event.Level)) + " " + event.Message);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// An IPv4 address of this machine other than loopback, or empty.
std::string NonLoopbackAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string found;
  for (ifaddrs* it = list; it && found.empty(); it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text);
    if (!mardo::IsLoopbackAddress(text)) found = text;
  }
  freeifaddrs(list);
  return found;
}

class HTTPApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto appender = std::make_unique<CapturingAppender>();
    log = appender.get();
    zyl::RootLogger()->AddAppender(std::move(appender));

    router.AddRoute("/ok", [](TRequest&, TResponse& response) { response.AddBodyLine("ok"); });
    router.AddRoute("/falha", [](TRequest&, TResponse&) { throw std::runtime_error("Falhou\r\nde novo"); });
    router.AddRoute("/cabecalho", [](TRequest& request, TResponse&) { request.Headers(); });
    // The shape of the stop route: no credentials, but only from this machine.
    router.AddRoute("/stop", [this](TRequest& request, TResponse& response) {
      if (!request.IsLoopbackPeer()) {
        response.SetStatus(403);
        response.AddBodyLine("Acesso negado");
        return;
      }
      response.AddBodyLine("ok");
      app.Stop();
    });
  }
  void TearDown() override {
    app.Stop();
    if (running.valid()) running.wait();
    zyl::RootLogger()->RemoveAppender("http-test-capture");
  }

  // Runs the application's main loop on a thread of its own until the server listens.
  void RunOn(const std::string& address) {
    app.Server().Settings().BindAddress = address;
    app.SetPort(0);
    running = std::async(std::launch::async, [this] { app.Run(); });
    for (int i = 0; i < 500 && app.Server().BoundPort() == 0; ++i) std::this_thread::sleep_for(10ms);
    port = app.Server().BoundPort();
    ASSERT_NE(port, 0);
    // The port is bound a moment before the start line is written.
    const std::string started = "INFO Servidor HTTP iniciado na porta " + std::to_string(port);
    for (int i = 0; i < 500 && !Logged(started); ++i) std::this_thread::sleep_for(10ms);
  }
  std::string Exchange(const std::string& bytes, const std::string& address = "127.0.0.1") {
    RawSocket client = RawSocket::Connect(port, address);
    client.Send(bytes);
    return client.ReadAll();
  }
  bool Logged(const std::string& line) {
    for (const std::string& logged : log->Lines()) {
      if (logged == line) return true;
    }
    return false;
  }

  mardo::THTTPRouter router;
  mardo::THTTPApplication app{router};
  CapturingAppender* log = nullptr;
  std::future<void> running;
  std::uint16_t port = 0;
};

TEST_F(HTTPApplicationTest, LogsOneLinePerRequest) {
  RunOn("127.0.0.1");
  EXPECT_TRUE(Logged("INFO Servidor HTTP iniciado na porta " + std::to_string(port)));
  Exchange("GET /ok HTTP/1.1\r\n\r\n");
  Exchange("POST /nada HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
  Exchange("GET /ok%0D%0Ax HTTP/1.1\r\n\r\n");  // a line break in the path stays out of the log
  Exchange("GET /falha HTTP/1.1\r\n\r\n");
  Exchange("GET /cabecalho HTTP/1.1\r\nsem dois pontos\r\n\r\n");
  EXPECT_TRUE(Logged("INFO 127.0.0.1 GET /ok 200"));
  EXPECT_TRUE(Logged("INFO 127.0.0.1 POST /nada 404"));
  EXPECT_TRUE(Logged("INFO 127.0.0.1 GET /ok  x 200"));
  EXPECT_TRUE(Logged("ERROR Request: GET /falha -> std::runtime_error: Falhou  de novo"));
  EXPECT_TRUE(Logged("ERROR Request: GET /cabecalho -> EInvalidHeader: Linha de cabeçalho sem ':'"));
  EXPECT_EQ(log->Lines().size(), 6u);  // nothing more: a failed request logs only its error
}

TEST_F(HTTPApplicationTest, MainLoopRunsQueuedWorkAndEndsOnStop) {
  RunOn("127.0.0.1");
  std::promise<std::thread::id> ranOn;
  zyl::TMainThreadDispatcher::Instance().Post([&] { ranOn.set_value(std::this_thread::get_id()); });
  auto ran = ranOn.get_future();
  ASSERT_EQ(ran.wait_for(5s), std::future_status::ready);
  EXPECT_NE(ran.get(), std::this_thread::get_id());

  const std::string answer = Exchange("GET /stop HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n")), "\r\n\r\nok\r\n");
  ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(app.Server().Active());
  EXPECT_THROW(RawSocket::Connect(port), std::runtime_error);
}

// What was asked before the stop finishes; nothing new gets in once it begins: the program refuses
// its NFC-e emissions in the policy's first step, before the stop route has even answered.
TEST_F(HTTPApplicationTest, AStopTakesItsFirstStepAtOnceAndNoFurtherRequest) {
  std::atomic<bool> stopping{false};
  app.StopPolicy().Stopping = [&] { stopping = true; };
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  router.AddRoute("/lento", [&](TRequest&, TResponse& response) {
    entered.set_value();
    released.wait();
    response.AddBodyLine(stopping ? "depois" : "antes");
  });
  RunOn("127.0.0.1");
  std::future<std::string> slow =
      std::async(std::launch::async, [&] { return Exchange("GET /lento HTTP/1.1\r\n\r\n"); });
  ASSERT_EQ(entered.get_future().wait_for(5s), std::future_status::ready);

  const std::string answer = Exchange("GET /stop HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n")), "\r\n\r\nok\r\n");
  EXPECT_TRUE(stopping);
  EXPECT_THROW(RawSocket::Connect(port), std::runtime_error);
  EXPECT_EQ(running.wait_for(200ms), std::future_status::timeout);  // waits for the request under way

  release.set_value();
  const std::string late = slow.get();
  EXPECT_EQ(late.substr(late.find("\r\n\r\n")), "\r\n\r\ndepois\r\n");
  ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(app.AbandonedHandlers(), 0u);
}

// A handler that outstays the grace is cut off (the program cancels its database work); one that does
// not end even then is left behind, and the loop ends all the same.
TEST_F(HTTPApplicationTest, AStopEndsWithinItsBoundWhateverTheHandlersDo) {
  app.StopPolicy().Grace = 1000ms;
  app.StopPolicy().CutOffGrace = 300ms;
  std::promise<void> cut;
  std::shared_future<void> cutting = cut.get_future().share();
  app.StopPolicy().CutOff = [&] { cut.set_value(); };
  std::promise<void> unstick;
  std::shared_future<void> unstuck = unstick.get_future().share();
  std::atomic<int> entered{0};
  router.AddRoute("/banco", [&](TRequest&, TResponse&) {
    ++entered;
    cutting.wait();  // as a statement waiting on a lock until its operation is cancelled
    throw std::runtime_error("operacao cancelada");
  });
  router.AddRoute("/travado", [&](TRequest&, TResponse&) {
    ++entered;
    unstuck.wait();  // deaf to the cut-off
  });
  RunOn("127.0.0.1");
  std::future<std::string> onDatabase =
      std::async(std::launch::async, [&] { return Exchange("GET /banco HTTP/1.1\r\n\r\n"); });
  std::future<std::string> stuck =
      std::async(std::launch::async, [&] { return Exchange("GET /travado HTTP/1.1\r\n\r\n"); });
  for (int i = 0; i < 500 && entered < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(entered, 2);

  app.Stop();
  ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(app.AbandonedHandlers(), 1u);
  const std::string cancelled = onDatabase.get();
  EXPECT_EQ(cancelled.substr(0, cancelled.find("\r\n")), "HTTP/1.1 500 Internal Server Error");
  EXPECT_TRUE(
      Logged("WARN Encerramento: 2 requisicao(oes) ainda em andamento apos 1 s; o trabalho delas no "
             "banco de dados e cancelado"));
  EXPECT_TRUE(Logged("ERROR Encerramento: 1 requisicao(oes) nao terminaram; o servidor para sem elas"));
  unstick.set_value();  // the application's end waits for what it left behind
  stuck.get();
}

// A cancel can wait inside the database client for as long as a call blocked sending to a server that reads
// nothing holds its link: the stop keeps its bound all the same, and leaves that request behind.
TEST_F(HTTPApplicationTest, ACutOffThatWaitsForeverHoldsUpNeitherTheStopNorItsBound) {
  app.StopPolicy().Grace = 300ms;
  app.StopPolicy().CutOffGrace = 300ms;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool releasedYet = false;
  const auto Release = [&] {
    if (!std::exchange(releasedYet, true)) release.set_value();
  };
  struct AtEnd {
    std::function<void()> Run;
    ~AtEnd() { Run(); }  // whatever failed: the test's threads end
  } atEnd{Release};
  auto cutOffEnded = std::make_shared<std::promise<void>>();
  std::future<void> cutOffDone = cutOffEnded->get_future();
  app.StopPolicy().CutOff = [released, cutOffEnded] {
    released.wait();
    cutOffEnded->set_value();
  };
  std::atomic<int> entered{0};
  router.AddRoute("/enviando", [&](TRequest&, TResponse&) {
    ++entered;
    released.wait();  // a statement blocked sending, deaf to the cancel
  });
  RunOn("127.0.0.1");
  std::future<std::string> sending =
      std::async(std::launch::async, [&] { return Exchange("GET /enviando HTTP/1.1\r\n\r\n"); });
  for (int i = 0; i < 500 && entered < 1; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(entered, 1);

  app.Stop();
  EXPECT_EQ(running.wait_for(10s), std::future_status::ready) << "the stop waited for its cut-off";
  EXPECT_EQ(app.AbandonedHandlers(), 1u);
  EXPECT_EQ(cutOffDone.wait_for(0s), std::future_status::timeout);
  Release();
  cutOffDone.wait();
  sending.get();
}

// At the cut-off, a request still waiting to begin its database work (a payment queued behind the payment
// lock) is turned away with 503 and writes nothing, whatever its handler makes of the refusal; one whose
// work had begun is answered for what it did.
TEST_F(HTTPApplicationTest, AtTheCutOffARequestThatHasNotBegunItsDatabaseWorkAnswers503AndWritesNothing) {
  app.StopPolicy().Grace = 300ms;
  std::promise<void> cut;
  std::shared_future<void> cutting = cut.get_future().share();
  std::atomic<bool> lockFree{false};
  // The cancel ends the holder's work, which frees the lock.
  app.StopPolicy().CutOff = [&] {
    cut.set_value();
    lockFree = true;
  };
  std::atomic<int> entered{0};
  std::atomic<bool> written{false};
  router.AddRoute("/banco", [&](TRequest&, TResponse&) {
    ++entered;
    cutting.wait();
    throw std::runtime_error("operacao cancelada");
  });
  router.AddRoute("/pago", [&](TRequest&, TResponse& response) {
    mardo::BeginRequestWork();
    ++entered;
    cutting.wait();             // committed meanwhile
    mardo::BeginRequestWork();  // its NFC-e's request, after the commit
    response.AddBodyLine("pago");
  });
  router.AddRoute("/pagamento", [&](TRequest&, TResponse& response) {
    ++entered;
    try {
      while (!lockFree) {
        mardo::TurnAwayIfCutOff();
        std::this_thread::sleep_for(5ms);
      }
      mardo::BeginRequestWork();
      written = true;
      response.AddBodyLine("gravado");
    } catch (const std::exception& e) {
      response.AnswerText(500, e.what());  // as the payment route answers any failure
    }
  });
  RunOn("127.0.0.1");
  std::future<std::string> holder =
      std::async(std::launch::async, [&] { return Exchange("GET /banco HTTP/1.1\r\n\r\n"); });
  std::future<std::string> paid =
      std::async(std::launch::async, [&] { return Exchange("GET /pago HTTP/1.1\r\n\r\n"); });
  std::future<std::string> waiter =
      std::async(std::launch::async, [&] { return Exchange("GET /pagamento HTTP/1.1\r\n\r\n"); });
  for (int i = 0; i < 500 && entered < 3; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(entered, 3);

  app.Stop();
  ASSERT_EQ(running.wait_for(10s), std::future_status::ready);
  const std::string turnedAway = waiter.get();
  EXPECT_EQ(turnedAway.substr(0, turnedAway.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(turnedAway.substr(turnedAway.find("\r\n\r\n")), "\r\n\r\nServidor em encerramento\r\n");
  EXPECT_FALSE(written);
  const std::string cancelled = holder.get();
  EXPECT_EQ(cancelled.substr(0, cancelled.find("\r\n")), "HTTP/1.1 500 Internal Server Error");
  const std::string answered = paid.get();
  EXPECT_EQ(answered.substr(answered.find("\r\n\r\n")), "\r\n\r\npago\r\n");
  EXPECT_TRUE(Logged("INFO 127.0.0.1 GET /pagamento 503"));
  EXPECT_TRUE(
      Logged("WARN Encerramento: 3 requisicao(oes) ainda em andamento apos 0 s; o trabalho delas no "
             "banco de dados e cancelado"));
  EXPECT_EQ(app.AbandonedHandlers(), 0u);
}

TEST_F(HTTPApplicationTest, StopRouteRefusesPeersOtherThanThisMachine) {
  const std::string address = NonLoopbackAddress();
  if (address.empty()) GTEST_SKIP() << "no network address other than loopback";
  RunOn(address);
  const std::string answer = Exchange("GET /stop HTTP/1.1\r\n\r\n", address);
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 403 Forbidden");
  EXPECT_NE(answer.find("Content-Type: text/plain\r\n"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n")), "\r\n\r\nAcesso negado\r\n");
  EXPECT_TRUE(Logged("INFO " + address + " GET /stop 403"));
  EXPECT_EQ(running.wait_for(300ms), std::future_status::timeout);  // still running
}

// The workers of the warm start are ready (the program opens their database attachments) before the
// server says it has started.
TEST_F(HTTPApplicationTest, WarmStartReadiesTheMinimumOfWorkersBeforeTheStartLine) {
  app.Server().Settings().MinWorkers = 3;
  app.Server().SetWorkerStartHook([] {
    std::this_thread::sleep_for(50ms);  // as an attachment takes its time
    zyl::RootLogger()->Info("pronta");
  });
  RunOn("127.0.0.1");
  const std::vector<std::string> expected = {"INFO pronta", "INFO pronta", "INFO pronta",
                                             "INFO Servidor HTTP iniciado na porta " + std::to_string(port)};
  for (int i = 0; i < 500 && log->Lines().size() < expected.size(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(log->Lines(), expected);
  EXPECT_EQ(app.Server().ThreadCount(), 3u);
}

TEST_F(HTTPApplicationTest, AWorkerThatFailsToGetReadyIsLoggedAndServesAnyway) {
  app.Server().Settings().MinWorkers = 1;
  app.Server().SetWorkerStartHook([] { throw std::runtime_error("sem banco"); });
  RunOn("127.0.0.1");
  EXPECT_TRUE(Logged("ERROR Servidor HTTP: falha ao preparar a thread de trabalho: sem banco"));
  const std::string answer = Exchange("GET /ok HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
}

// At the cap of open connections the oldest idle ones are closed, with one log line for the episode.
TEST_F(HTTPApplicationTest, SheddingIdleConnectionsIsLoggedOnce) {
  app.Server().Settings().MaxOpenConnections = 5;
  RunOn("127.0.0.1");
  std::vector<RawSocket> idle;
  for (int i = 0; i < 12; ++i) {
    idle.push_back(RawSocket::Connect(port));
    idle.back().Send("GET /ok HT");
  }
  bool closed = false;
  idle.front().ReadAll(2s, &closed);
  EXPECT_TRUE(closed);  // the oldest went first
  const std::string answer = Exchange("GET /ok HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
  const std::string warning =
      "WARN Servidor HTTP: limite de 5 conexões abertas atingido; as conexões ociosas mais antigas são fechadas";
  int warnings = 0;
  for (const std::string& line : log->Lines()) warnings += line == warning ? 1 : 0;
  EXPECT_EQ(warnings, 1);
}

}  // namespace
