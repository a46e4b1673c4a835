#pragma once

// The HTTP server: an event loop reads each connection's request (request line, headers, body) as
// its bytes arrive, and a worker thread hands the whole request to the command hook and writes the
// answer. Keep-alive is off: every answer closes its connection.

#include "api/web/RequestInfo.h"
#include "api/web/ResponseInfo.h"
#include "foundation/util/Exception.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform::http {
class Connection;
class TcpServer;
}  // namespace platform::http

namespace mardo {

using zyl::ZylException;
ZYL_DECLARE_EXCEPTION(EHTTPServerError, ZylException);

struct THTTPServerSettings {
  std::string BindAddress = "0.0.0.0";
  int Port = 8080;  // 0: an ephemeral port (tests)
  // Worker threads, created on demand and kept; beyond this many, whole requests wait for a free one.
  std::size_t MaxWorkers = 64;
  // Worker threads started, and through the worker start hook made ready, before activation returns.
  std::size_t MinWorkers = 0;
  // The whole request, head and body, must arrive within this time of the connection's accept; the
  // answer's writes may block no longer than this.
  std::chrono::milliseconds ReadTimeout{30000};
  // Open connections at most; 0: what the process's descriptor limit allows. At the cap the oldest
  // connection still sending its request is closed.
  std::size_t MaxOpenConnections = 0;
  std::size_t MaxHeaderSize = 64 * 1024;      // request line and header lines together
  std::size_t MaxBodySize = 8 * 1024 * 1024;  // larger requests are closed without an answer
};

inline constexpr char kServerSoftware[] = "Vexa Web Server/1.0";

class THTTPServer {
public:
  // Called on the connection's thread for every accepted request; an exception becomes a 500
  // answer whose content is its message.
  using TCommandHook = std::function<void(TRequestInfo&, TResponseInfo&)>;

  THTTPServer();
  ~THTTPServer();  // deactivates
  THTTPServer(const THTTPServer&) = delete;
  THTTPServer& operator=(const THTTPServer&) = delete;

  // Settings take effect at the next activation.
  THTTPServerSettings& Settings() { return settings_; }
  int Port() const { return settings_.Port; }
  void SetPort(int port) { settings_.Port = port; }

  void SetCommandHook(TCommandHook hook) { commandHook_ = std::move(hook); }
  // Runs first on every worker thread, before it answers anything (the program opens the thread's
  // database attachment there); a failure is logged and the thread serves anyway. Set before activation.
  void SetWorkerStartHook(std::function<void()> hook) { workerStartHook_ = std::move(hook); }

  // Activation listens (EHTTPServerError when the port cannot be used) and returns once the minimum
  // of workers is ready; deactivation stops accepting, closes the connections still sending their
  // request, waits for running handlers and joins all threads.
  // Activation and deactivation belong to one thread (the main thread); the queries below to any.
  void SetActive(bool active);
  bool Active() const;
  // Deactivation in steps, so that a stop can be bounded. BeginStop, from any thread: new connections
  // are refused, the ones still sending their request closed and the whole requests no worker took
  // dropped. WaitStopped, on the activating thread: waits up to `timeout` for the running handlers and,
  // once none runs, deactivates (true).
  void BeginStop();
  bool WaitStopped(std::chrono::milliseconds timeout);
  // Workers still running a handler.
  std::size_t BusyWorkers() const;

  // The port actually listened on (the chosen one when Port is 0); 0 while inactive.
  std::uint16_t BoundPort() const;
  // Worker threads created so far.
  std::size_t ThreadCount() const;

private:
  class TIncoming;

  // On a worker: the command hook's answer to a whole request, written to the connection.
  void Answer(TRequestInfo& request, platform::http::Connection& connection);

  THTTPServerSettings settings_;
  THTTPServerSettings active_;  // the settings of the current activation, read by the loop and the workers
  TCommandHook commandHook_;
  std::function<void()> workerStartHook_;
  mutable std::mutex tcpLock_;  // Active(), BoundPort() and ThreadCount() may be asked from any thread
  std::unique_ptr<platform::http::TcpServer> tcp_;
};

}  // namespace mardo
