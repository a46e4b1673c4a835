#include "api/web/HTTPServer.h"

#include "api/web/ErrorAnswer.h"

#include "api/web/RequestReader.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/Exception.h"
#include "platform/http/TcpServer.h"

#include <exception>

namespace mardo {

using platform::http::Connection;
using platform::http::IncomingRequest;

// One connection's request: read on the event loop, answered on a worker.
class THTTPServer::TIncoming : public IncomingRequest {
public:
  TIncoming(THTTPServer& server, const THTTPServerSettings& settings)
      : server_(server), reader_(settings.MaxHeaderSize, settings.MaxBodySize) {}

  Progress Take(std::string_view bytes, std::size_t& used) override { return Convert(reader_.Take(bytes, used)); }
  Progress PeerClosed() override { return Convert(reader_.PeerClosed()); }
  void Serve(Connection& connection) override { server_.Answer(reader_.Request(), connection); }

private:
  static Progress Convert(TRequestReader::TProgress progress) {
    switch (progress) {
      case TRequestReader::TProgress::Complete:
        return Progress::Complete;
      case TRequestReader::TProgress::Refused:
        return Progress::Refused;
      default:
        return Progress::NeedMore;
    }
  }

  THTTPServer& server_;
  TRequestReader reader_;
};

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
  active_ = settings_;  // the loop and the workers read this copy; Settings() may change meanwhile
  platform::http::TcpServerOptions options;
  options.bindAddress = active_.BindAddress;
  options.port = static_cast<std::uint16_t>(active_.Port);
  options.maxWorkers = active_.MaxWorkers > 0 ? active_.MaxWorkers : 1;
  options.minWorkers = active_.MinWorkers;
  options.readTimeout = active_.ReadTimeout;
  options.maxConnections = active_.MaxOpenConnections;
  if (workerStartHook_) {
    options.workerStarted = [hook = workerStartHook_] {
      try {
        hook();
      } catch (const std::exception& e) {
        zyl::RootLogger()->Error("Servidor HTTP: falha ao preparar a thread de trabalho: " + std::string(e.what()));
      }
    };
  }
  options.sheddingStarted = [](std::size_t cap) {
    zyl::RootLogger()->Warn("Servidor HTTP: limite de " + std::to_string(cap) +
                            " conexões abertas atingido; as conexões ociosas mais antigas são fechadas");
  };
  auto tcp = std::make_unique<platform::http::TcpServer>(
      options, [this] { return std::make_unique<TIncoming>(*this, active_); });
  try {
    tcp->Start();
  } catch (const platform::http::SocketError& e) {
    throw EHTTPServerError("Não foi possível abrir a porta " + std::to_string(settings_.Port) + ": " + e.what());
  }
  std::lock_guard lock(tcpLock_);
  tcp_ = std::move(tcp);
}

void THTTPServer::BeginStop() {
  std::lock_guard lock(tcpLock_);
  if (tcp_) tcp_->BeginStop();
}

bool THTTPServer::WaitStopped(std::chrono::milliseconds timeout) {
  platform::http::TcpServer* tcp = nullptr;
  {
    std::lock_guard lock(tcpLock_);
    tcp = tcp_.get();
  }
  // Outside the lock: the handlers waited for may ask for ThreadCount(). Only this thread frees tcp_.
  if (tcp && !tcp->WaitStopped(timeout)) return false;
  std::unique_ptr<platform::http::TcpServer> done;
  std::lock_guard lock(tcpLock_);
  done = std::move(tcp_);
  return true;
}

std::size_t THTTPServer::BusyWorkers() const {
  std::lock_guard lock(tcpLock_);
  return tcp_ ? tcp_->BusyWorkers() : 0;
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

void THTTPServer::Answer(TRequestInfo& request, Connection& connection) {
  connection.SetWriteTimeout(active_.ReadTimeout);
  request.RemoteIP = connection.PeerAddress();
  request.RemotePort = connection.PeerPort();

  TResponseInfo response;
  response.ServerSoftware = kServerSoftware;
  response.CloseConnection = true;
  try {
    if (request.FramingStatus != 0)
      response.SetResponseNo(request.FramingStatus);
    else if (commandHook_)
      commandHook_(request, response);
  } catch (const std::exception& e) {
    response.SetResponseNo(500);
    response.ContentStream.reset();
    response.ContentText = ErrorAnswerText(e);  // the log line of the request has the whole text
  } catch (...) {
    response.SetResponseNo(500);
    response.ContentStream.reset();
    response.ContentText.clear();
  }
  connection.Write(response.Serialize());
}

}  // namespace mardo
