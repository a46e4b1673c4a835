#pragma once

// The HTTP server: a TCP listener with its connection threads, and the per-connection loop that
// reads one request (request line, headers, body), hands it to the command hook and writes the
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
  // Connection threads, created on demand and kept; beyond this many, connections wait to be accepted.
  std::size_t MaxConnections = 64;
  // The request head must arrive within this time, and the body may pause no longer than this.
  std::chrono::milliseconds ReadTimeout{30000};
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

  // Activation listens (EHTTPServerError when the port cannot be used); deactivation stops
  // accepting, ends the reads of open connections, waits for running handlers and joins all threads.
  // Activation and deactivation belong to one thread (the main thread); the queries below to any.
  void SetActive(bool active);
  bool Active() const;

  // The port actually listened on (the chosen one when Port is 0); 0 while inactive.
  std::uint16_t BoundPort() const;
  // Connection threads created so far.
  std::size_t ThreadCount() const;

private:
  void ServeConnection(platform::http::Connection& connection);

  THTTPServerSettings settings_;
  THTTPServerSettings active_;  // the settings of the current activation
  TCommandHook commandHook_;
  mutable std::mutex tcpLock_;  // Active(), BoundPort() and ThreadCount() may be asked from any thread
  std::unique_ptr<platform::http::TcpServer> tcp_;
};

}  // namespace mardo
