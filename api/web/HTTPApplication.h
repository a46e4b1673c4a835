#pragma once

// The HTTP application: owns the server, dispatches each request through the router to its
// handler, logs one line per request, and keeps the main thread in its wait loop until stopped.

#include "api/web/HTTPRouter.h"
#include "api/web/HTTPServer.h"

#include <atomic>

namespace mardo {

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

  // Activates the server, logs "Servidor HTTP iniciado na porta %d", then runs the main-thread
  // loop: steps of at most 100 ms that wait for SIGINT/SIGTERM (which also stop the application)
  // and run the work queued for the main thread, until Stop(). Then deactivates the server.
  void Run();
  // Any thread may call it; the loop notices within one step.
  void Stop() { stopping_ = true; }
  bool Stopping() const { return stopping_; }

  // The server's command hook, on the connection's thread: handler, log line, answer. A handler's
  // exception is logged and passed on to the server, which answers 500 with its message.
  void Dispatch(TRequestInfo& requestInfo, TResponseInfo& responseInfo);

private:
  THTTPRouter& router_;
  THTTPServer server_;
  std::atomic<bool> stopping_{false};
};

// The class name that log lines give for an exception ("EInvalidHeader", "std::runtime_error").
std::string ExceptionClassName(const std::exception& e);

}  // namespace mardo
