// The server on a real socket: each test sends raw bytes to 127.0.0.1 and checks the exact answer.

#include "api/web/HTTPApplication.h"
#include "foundation/util/Exception.h"

#include "tests/support/RawSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace std::chrono_literals;
using mardo::TRequest;
using mardo::TResponse;
using mardo::test::RawSocket;

constexpr char kTail[] = "Server: Vexa Web Server/1.0\r\n\r\n";

::testing::AssertionResult StartsWith(const std::string& text, const std::string& start) {
  if (text.compare(0, start.size(), start) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" does not start with \"" << start << "\"";
}

::testing::AssertionResult EndsWith(const std::string& text, const std::string& end) {
  if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "\"" << text << "\" does not end with \"" << end << "\"";
}

class HTTPServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    router.AddRoute("/ok", [this](TRequest& request, TResponse& response) {
      ++calls;
      lastMethod = request.Method();
      response.AddBodyLine("ok");
    });
    router.AddRoute("/echo", [this](TRequest& request, TResponse& response) {
      ++calls;
      response.AddBodyLine(request.Method() + " " + request.Document() + " [" + request.Body() + "]");
    });
  }
  void TearDown() override { app.Server().SetActive(false); }

  void Start() {
    auto& settings = app.Server().Settings();
    settings.BindAddress = "127.0.0.1";
    settings.Port = 0;
    app.Server().SetActive(true);
    port = app.Server().BoundPort();
  }
  // Sends the bytes and reads until the server closes; `closed` tells whether it did in time.
  std::string Exchange(const std::string& bytes, bool* closed = nullptr) {
    RawSocket client = RawSocket::Connect(port);
    client.Send(bytes);
    return client.ReadAll(10s, closed);
  }

  mardo::THTTPRouter router;
  mardo::THTTPApplication app{router};
  std::uint16_t port = 0;
  std::atomic<int> calls{0};
  std::string lastMethod;
};

TEST_F(HTTPServerTest, AnswerIsByteExact) {
  Start();
  EXPECT_EQ(Exchange("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n"), std::string("HTTP/1.1 200 OK\r\n"
                                                                         "Connection: close\r\n"
                                                                         "Content-Type: text/plain\r\n"
                                                                         "Content-Length: 4\r\n"
                                                                         "Access-Control-Allow-Origin: *\r\n") +
                                                                 kTail + "ok\r\n");
}

TEST_F(HTTPServerTest, UnknownPathWithoutFallbackIs404WithoutContent) {
  Start();
  EXPECT_EQ(Exchange("GET /nada HTTP/1.1\r\n\r\n"), std::string("HTTP/1.1 404 Not Found\r\n"
                                                                "Connection: close\r\n"
                                                                "Content-Type: text/plain\r\n"
                                                                "Access-Control-Allow-Origin: *\r\n") +
                                                        kTail);
}

TEST_F(HTTPServerTest, HandlerFailingAfterSettingJsonAnswers500WithItsMessageUnderThatType) {
  router.AddRoute("/falha", [](TRequest&, TResponse& response) {
    response.SetContentType("application/json");
    response.AddBodyLine("{\"dropped\":true}");
    response.ExtraHeaders().push_back("X-Antes: 1");
    throw zyl::ZylException("Falhou a operação");  // the system's own message is answered as it stands
  });
  Start();
  EXPECT_EQ(Exchange("GET /falha HTTP/1.1\r\n\r\n"), std::string("HTTP/1.1 500 Internal Server Error\r\n"
                                                                 "Connection: close\r\n"
                                                                 "Content-Type: application/json\r\n"
                                                                 "Content-Length: 17\r\n"
                                                                 "Access-Control-Allow-Origin: *\r\n"
                                                                 "X-Antes: 1\r\n") +
                                                         kTail + "Falhou a opera\xE7\xE3o");
}

TEST_F(HTTPServerTest, HandlerStatusWithoutReasonAndPlainTextInWindows1252) {
  router.AddRoute("/uso", [](TRequest&, TResponse& response) {
    response.SetStatus(423);
    response.AddBodyLine("Cartão em uso");
  });
  Start();
  EXPECT_EQ(Exchange("GET /uso HTTP/1.1\r\n\r\n"), std::string("HTTP/1.1 423 Unknown Response Code\r\n"
                                                               "Connection: close\r\n"
                                                               "Content-Type: text/plain\r\n"
                                                               "Content-Length: 15\r\n"
                                                               "Access-Control-Allow-Origin: *\r\n") +
                                                       kTail + "Cart\xE3o em uso\r\n");
}

TEST_F(HTTPServerTest, StreamGoesOutAsItIs) {
  router.AddRoute("/foto", [](TRequest&, TResponse& response) {
    response.SetContentType("image/jpeg");
    response.SetContentStream(std::make_unique<std::istringstream>(std::string("\xFF\xD8\x00\xFF\xD9", 5)));
  });
  Start();
  const std::string answer = Exchange("GET /foto HTTP/1.1\r\n\r\n");
  EXPECT_NE(answer.find("Content-Type: image/jpeg\r\nContent-Length: 5\r\n"), std::string::npos);
  EXPECT_TRUE(EndsWith(answer, std::string("\xFF\xD8\x00\xFF\xD9", 5)));
}

TEST_F(HTTPServerTest, TwoRequestsOnOneConnectionGetOneAnswerThenClose) {
  Start();
  bool closed = false;
  const std::string answer = Exchange("GET /ok HTTP/1.1\r\n\r\nGET /echo HTTP/1.1\r\n\r\n", &closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(answer.find("HTTP/1.1"), 0u);
  EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos);
  EXPECT_TRUE(EndsWith(answer, "ok\r\n"));
  EXPECT_EQ(calls, 1);
}

// Requests the server drops: the connection closes and not one byte comes back.
TEST_F(HTTPServerTest, RefusedRequestsAreClosedWithoutAnAnswer) {
  Start();
  const std::string refused[] = {
      "PATCH /ok HTTP/1.1\r\n\r\n",
      "OPTIONS /ok HTTP/1.1\r\n\r\n",
      "GET /ok HTTP/1.1\r\nAuthorization: Bearer x\r\n\r\n",
      "GARBAGE\r\n\r\n",
      "\r\n",
      "POST /ok HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
  };
  for (const std::string& request : refused) {
    bool closed = false;
    EXPECT_EQ(Exchange(request, &closed), "") << request;
    EXPECT_TRUE(closed) << request;
  }
  EXPECT_EQ(calls, 0);
}

// Framing that would let the body's end be read two ways, or only at the time-out: the server answers the
// status at once, serves no handler and closes.
TEST_F(HTTPServerTest, AmbiguousOrChunkedBodiesAreAnsweredAndClosed) {
  Start();
  const struct {
    const char* request;
    const char* statusLine;
  } cases[] = {
      {"POST /echo HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef", "HTTP/1.1 400 Bad Request"},
      {"POST /echo HTTP/1.1\r\nContent-Length: 6\r\nContent-Length: 5\r\n\r\nabcdef", "HTTP/1.1 400 Bad Request"},
      // The last chunk never comes: without the answer the request would wait for the read time-out.
      {"POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n", "HTTP/1.1 411 Length Required"},
      {"PUT /echo HTTP/1.1\r\ntransfer-encoding: gzip, chunked\r\nContent-Length: 3\r\n\r\nabc",
       "HTTP/1.1 411 Length Required"},
  };
  for (const auto& c : cases) {
    bool closed = false;
    EXPECT_EQ(Exchange(c.request, &closed), std::string(c.statusLine) + "\r\nConnection: close\r\n" + kTail)
        << c.request;
    EXPECT_TRUE(closed) << c.request;
  }
  EXPECT_EQ(calls, 0);
  // Equal lengths frame the body one way only.
  EXPECT_TRUE(EndsWith(Exchange("PUT /echo HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nabcdeX"),
                       "PUT /echo [abcde]\r\n"));
}

TEST_F(HTTPServerTest, LowerCaseBasicSchemeIsAccepted) {
  router.AddRoute("/quem", [](TRequest& request, TResponse& response) {
    response.AddBodyLine(request.Info().AuthUsername + "/" + request.Info().AuthPassword);
  });
  Start();
  const std::string answer = Exchange("GET /quem HTTP/1.1\r\nauthorization: basic Z2FyY29tOjEyMw==\r\n\r\n");
  EXPECT_TRUE(StartsWith(answer, "HTTP/1.1 200 OK"));
  EXPECT_TRUE(EndsWith(answer, "garcom/123\r\n"));
}

TEST_F(HTTPServerTest, DeleteIsServedLikeGet) {
  Start();
  const std::string get = Exchange("GET /ok HTTP/1.1\r\n\r\n");
  EXPECT_EQ(lastMethod, "GET");
  EXPECT_EQ(Exchange("delete /ok HTTP/1.1\r\n\r\n"), get);
  EXPECT_EQ(lastMethod, "DELETE");
}

TEST_F(HTTPServerTest, BodyOfContentLengthBytes) {
  Start();
  const std::string answer = Exchange("PUT /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcdeEXTRA");
  EXPECT_TRUE(EndsWith(answer, "PUT /echo [abcde]\r\n"));
}

TEST_F(HTTPServerTest, GetWithoutContentLengthHasNoBody) {
  Start();
  const std::string answer = Exchange("GET /echo HTTP/1.1\r\n\r\nnot a body");
  EXPECT_TRUE(EndsWith(answer, "GET /echo []\r\n"));
}

TEST_F(HTTPServerTest, PostWithoutContentLengthIsReadUntilThePeerCloses) {
  Start();
  RawSocket client = RawSocket::Connect(port);
  client.Send("POST /echo HTTP/1.1\r\n\r\n{\"a\":");
  EXPECT_TRUE(client.SilentFor(300ms));  // still reading
  client.Send("1}");
  client.ShutdownWrite();
  const std::string answer = client.ReadAll();
  EXPECT_TRUE(EndsWith(answer, "POST /echo [{\"a\":1}]\r\n"));
}

TEST_F(HTTPServerTest, HeaderLineWithoutColonFailsOnlyWhenAHandlerReadsHeaders) {
  router.AddRoute("/cabecalho",
                  [](TRequest& request, TResponse& response) { response.AddBodyLine(request.Header("Host")); });
  Start();
  const std::string failed = Exchange("GET /cabecalho HTTP/1.1\r\nHost: a:80\r\nsem dois pontos\r\n\r\n");
  EXPECT_TRUE(StartsWith(failed, "HTTP/1.1 500 Internal Server Error\r\n"));
  EXPECT_TRUE(EndsWith(failed, "Linha de cabe\xE7\x61lho sem ':'"));
  const std::string fine = Exchange("GET /ok HTTP/1.1\r\nsem dois pontos\r\n\r\n");
  EXPECT_TRUE(StartsWith(fine, "HTTP/1.1 200 OK"));
  const std::string host = Exchange("GET /cabecalho HTTP/1.1\r\nHost: servidor:8080\r\n\r\n");
  EXPECT_TRUE(EndsWith(host, "servidor\r\n"));  // cut at its colon
}

TEST_F(HTTPServerTest, QueryParametersReachTheHandler) {
  router.AddRoute("/q", [](TRequest& request, TResponse& response) {
    response.AddBodyLine(request.QueryParam("IDGRUPO") + "|" + request.QueryParam("nome"));
  });
  Start();
  const std::string answer = Exchange("GET /q?idgrupo=3&nome=p%C3%A3o+doce HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(EndsWith(answer, "3|p\xE3o doce\r\n"));
}

// `count` header lines of `length` bytes each.
std::string ManyHeaders(int count, std::size_t length) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "X-" + std::to_string(i) + ": " + std::string(length - 6, 'v') + "\r\n";
  return lines;
}

class HTTPServerLimitsTest : public HTTPServerTest {
protected:
  void SetUp() override {
    HTTPServerTest::SetUp();
    auto& settings = app.Server().Settings();
    settings.MaxBodySize = 16;
    settings.MaxHeaderSize = 256;
    settings.ReadTimeout = 300ms;
    Start();
  }
};

TEST_F(HTTPServerLimitsTest, OversizedRequestsAreClosedWithoutAnAnswer) {
  const std::string refused[] = {
      "POST /echo HTTP/1.1\r\nContent-Length: 17\r\n\r\n" + std::string(17, 'x'),
      "GET /echo HTTP/1.1\r\nX-Grande: " + std::string(300, 'x') + "\r\n\r\n",
      "GET /" + std::string(300, 'x') + " HTTP/1.1\r\n\r\n",
      "GET /echo HTTP/1.1\r\n" + ManyHeaders(10, 30) + "\r\n",
  };
  for (const std::string& request : refused) {
    bool closed = false;
    EXPECT_EQ(Exchange(request, &closed), "") << request.substr(0, 40);
    EXPECT_TRUE(closed);
  }
  // Within the limits all is well.
  const std::string answer = Exchange("POST /echo HTTP/1.1\r\nContent-Length: 16\r\n\r\n" + std::string(16, 'x'));
  EXPECT_TRUE(StartsWith(answer, "HTTP/1.1 200 OK"));
  EXPECT_EQ(calls, 1);
}

TEST_F(HTTPServerLimitsTest, PostReadToTheEndStopsAtTheBodyLimit) {
  RawSocket client = RawSocket::Connect(port);
  client.Send("POST /echo HTTP/1.1\r\n\r\n" + std::string(17, 'x'));
  bool closed = false;
  EXPECT_EQ(client.ReadAll(5s, &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_EQ(calls, 0);
}

TEST_F(HTTPServerLimitsTest, StalledClientIsDroppedAfterTheReadTimeOut) {
  const std::string stalled[] = {
      "GET /ok HT",                                            // request line
      "GET /ok HTTP/1.1\r\nHost: x\r\n",                       // headers
      "POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc",  // body
      "POST /echo HTTP/1.1\r\n\r\nabc",                        // body up to the peer's close
  };
  for (const std::string& request : stalled) {
    RawSocket client = RawSocket::Connect(port);
    client.Send(request);
    bool closed = false;
    EXPECT_EQ(client.ReadAll(5s, &closed), "") << request;
    EXPECT_TRUE(closed) << request;
  }
  EXPECT_EQ(calls, 0);
}

// Each byte arrives within the time-out, the whole body never does: closed at the deadline.
TEST_F(HTTPServerLimitsTest, TricklingClientIsDroppedAtTheReadTimeOut) {
  RawSocket client = RawSocket::Connect(port);
  const auto start = std::chrono::steady_clock::now();
  client.Send("POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\n");
  bool closed = false;
  for (int i = 0; i < 10 && !closed; ++i) {
    client.Send("x");
    closed = !client.SilentFor(100ms);
  }
  EXPECT_EQ(client.ReadAll(5s, &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 800ms);  // the ten bytes would take a second
  EXPECT_EQ(calls, 0);
}

TEST_F(HTTPServerTest, SequentialRequestsReuseTheConnectionThread) {
  Start();
  for (int i = 0; i < 40; ++i) Exchange("GET /ok HTTP/1.1\r\n\r\n");
  EXPECT_EQ(calls, 40);
  EXPECT_EQ(app.Server().ThreadCount(), 1u);
}

TEST_F(HTTPServerTest, PortInUseFailsActivation) {
  Start();
  mardo::THTTPServer other;
  other.Settings().BindAddress = "127.0.0.1";
  other.SetPort(port);
  EXPECT_THROW(other.SetActive(true), mardo::EHTTPServerError);
  EXPECT_FALSE(other.Active());
}

}  // namespace
