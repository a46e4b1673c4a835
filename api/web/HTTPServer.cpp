#include "api/web/HTTPServer.h"

#include "api/web/RequestParser.h"
#include "platform/http/TcpServer.h"

#include <exception>

namespace mardo {

using platform::http::Connection;
using platform::http::ReadResult;

THTTPServer::THTTPServer() = default;

THTTPServer::~THTTPServer() {
  SetActive(false);
}

void THTTPServer::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    std::unique_ptr<platform::http::TcpServer> tcp;
    {
      std::lock_guard lock(tcpLock_);
      tcp = std::move(tcp_);
    }
    // Outside the lock: stopping waits for handlers, which may ask for ThreadCount().
    if (tcp) tcp->Stop();
    return;
  }
  if (settings_.Port < 0 || settings_.Port > 65535) {
    throw EHTTPServerError("Porta inválida: " + std::to_string(settings_.Port));
  }
  platform::http::TcpServerOptions options;
  options.bindAddress = settings_.BindAddress;
  options.port = static_cast<std::uint16_t>(settings_.Port);
  options.maxThreads = settings_.MaxConnections > 0 ? settings_.MaxConnections : 1;
  active_ = settings_;  // connection threads read this copy; Settings() may change meanwhile
  auto tcp = std::make_unique<platform::http::TcpServer>(options, [this](Connection& c) { ServeConnection(c); });
  try {
    tcp->Start();
  } catch (const platform::http::SocketError& e) {
    throw EHTTPServerError("Não foi possível abrir a porta " + std::to_string(settings_.Port) + ": " + e.what());
  }
  std::lock_guard lock(tcpLock_);
  tcp_ = std::move(tcp);
}

bool THTTPServer::Active() const {
  std::lock_guard lock(tcpLock_);
  return tcp_ && tcp_->Active();
}

std::uint16_t THTTPServer::BoundPort() const {
  std::lock_guard lock(tcpLock_);
  return tcp_ && tcp_->Active() ? tcp_->Port() : 0;
}

std::size_t THTTPServer::ThreadCount() const {
  std::lock_guard lock(tcpLock_);
  return tcp_ ? tcp_->ThreadCount() : 0;
}

// Every way out without an answer simply returns: the connection then closes.
void THTTPServer::ServeConnection(Connection& connection) {
  const THTTPServerSettings& settings = active_;
  const auto headDeadline = Connection::Clock::now() + settings.ReadTimeout;
  connection.SetWriteTimeout(settings.ReadTimeout);

  TRequestInfo request;
  std::string line;
  if (connection.ReadLine(line, settings.MaxHeaderSize, headDeadline) != ReadResult::Ok) return;
  // No blank in the request line, or a method other than the five: closed without an answer.
  if (ParseRequestLine(line, request) != THeadStatus::Ok) return;

  std::size_t headSize = line.size();
  for (;;) {
    if (headSize >= settings.MaxHeaderSize) return;
    if (connection.ReadLine(line, settings.MaxHeaderSize - headSize, headDeadline) != ReadResult::Ok) return;
    if (line.empty()) break;
    headSize += line.size() + 2;
    request.RawHeaders.push_back(line);
  }
  // An unusable Content-Length or a non-Basic Authorization: closed without an answer.
  if (InterpretHead(request) != THeadStatus::Ok) return;
  request.RemoteIP = connection.PeerAddress();
  request.RemotePort = connection.PeerPort();

  if (request.HasContentLength) {
    if (request.ContentLength > settings.MaxBodySize) return;
    if (request.ContentLength > 0 && connection.ReadExact(request.Body, static_cast<std::size_t>(request.ContentLength),
                                                          settings.ReadTimeout) != ReadResult::Ok) {
      return;
    }
  } else if (request.Command == "POST") {
    // A POST without Content-Length runs until the peer closes its side.
    if (connection.ReadToEnd(request.Body, settings.MaxBodySize, settings.ReadTimeout) != ReadResult::Ok) return;
  }

  TResponseInfo response;
  response.ServerSoftware = kServerSoftware;
  response.CloseConnection = true;
  try {
    if (commandHook_) commandHook_(request, response);
  } catch (const std::exception& e) {
    response.SetResponseNo(500);
    response.ContentStream.reset();
    response.ContentText = e.what();
  } catch (...) {
    response.SetResponseNo(500);
    response.ContentStream.reset();
    response.ContentText.clear();
  }
  connection.Write(response.Serialize());
}

}  // namespace mardo
