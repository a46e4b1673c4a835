#pragma once

// The HTTP application: owns the server, dispatches each request through the router to its
// handler, logs one line per request, and keeps the main thread in its wait loop until stopped.

#include "api/web/HTTPRouter.h"
#include "api/web/HTTPServer.h"
#include "foundation/util/Exception.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace mardo {

// How a stop ends whatever the handlers are doing.
struct TStopPolicy {
  // Handlers under way get this long to finish on their own ...
  std::chrono::milliseconds Grace{10000};
  // ... then CutOff runs (the program cancels their database work) on a thread of its own, and those still
  // running after this much more are left behind, whether CutOff ended or not. SIGINT or SIGTERM during the
  // stop takes each step at once.
  std::chrono::milliseconds CutOffGrace{5000};
  // Runs on the stopping thread the moment the stop begins, before any further request is taken.
  std::function<void()> Stopping;
  std::function<void()> CutOff;
};

class THTTPApplication {
public:
  // Port 8080 until set; requests go through `router`.
  explicit THTTPApplication(THTTPRouter& router = THTTPRouter::Instance());
  ~THTTPApplication();  // deactivates the server first: its threads call back into this object
  THTTPApplication(const THTTPApplication&) = delete;
  THTTPApplication& operator=(const THTTPApplication&) = delete;

  int Port() const { return server_.Port(); }
  void SetPort(int port) { server_.SetPort(port); }
  THTTPServer& Server() { return server_; }

  TStopPolicy& StopPolicy() { return stopPolicy_; }

  // Activates the server, logs "Servidor HTTP iniciado na porta %d", then runs the main-thread
  // loop: steps of at most 100 ms that wait for SIGINT/SIGTERM (which also stop the application)
  // and run the work queued for the main thread, until Stop(). Then deactivates the server within the
  // stop policy's bound; AbandonedHandlers() tells whether some handlers were left running.
  void Run();
  // Any thread may call it: the policy's Stopping runs and the server takes no further request at once;
  // the loop notices within one step.
  void Stop();
  bool Stopping() const { return stopping_; }
  // Handlers (or the cut-off) still running when the stop gave up on them (the process must then end without
  // waiting).
  std::size_t AbandonedHandlers() const { return abandoned_; }

  // The server's command hook, on the connection's thread: handler, log line, answer. A handler's
  // exception is logged and passed on to the server, which answers 500 with its message.
  void Dispatch(TRequestInfo& requestInfo, TResponseInfo& responseInfo);

private:
  THTTPRouter& router_;
  // Waits for the handlers under way within the stop policy's bound.
  void Finish();

  THTTPServer server_;
  TStopPolicy stopPolicy_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> stopBegun_{false};
  std::size_t abandoned_ = 0;
};

// The class name that log lines give for an exception ("EInvalidHeader", "std::runtime_error").
std::string ExceptionClassName(const std::exception& e);

// A request turned away by the stop before it began its database work.
ZYL_DECLARE_EXCEPTION(EServerStopping, zyl::ZylException);

// Once a stop has cut off the handlers' database work, on a thread answering a request that has not begun
// its own yet: the request is answered 503 "Servidor em encerramento" whatever its handler makes of it, and
// this throws EServerStopping. Call it while waiting to begin (the payment lock); elsewhere it does nothing.
void TurnAwayIfCutOff();
// The request's database work begins (its first transaction): turned away as above when the cut-off came
// first; from then on a cut-off cancels the work instead, and what it committed is answered for.
void BeginRequestWork();

}  // namespace mardo
