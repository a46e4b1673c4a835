#include "api/web/HTTPApplication.h"

#include "foundation/log/LogManager.h"
#include "foundation/util/MainThreadDispatcher.h"
#include "platform/sys/Signals.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace mardo {

namespace {

constexpr std::chrono::milliseconds kMainLoopStep{100};

// Text from the outside goes into a log line as one line.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  }
  return text;
}

void NotFound(TRequest&, TResponse& response) {
  response.SetStatus(404);
}

}  // namespace

std::string ExceptionClassName(const std::exception& e) {
  if (const auto* own = dynamic_cast<const zyl::ZylException*>(&e)) return own->ClassName();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

THTTPApplication::THTTPApplication(THTTPRouter& router) : router_(router) {
  server_.SetPort(8080);
  server_.SetCommandHook([this](TRequestInfo& request, TResponseInfo& response) { Dispatch(request, response); });
}

THTTPApplication::~THTTPApplication() {
  server_.SetActive(false);
}

void THTTPApplication::Run() {
  server_.SetActive(true);
  zyl::RootLogger()->Info("Servidor HTTP iniciado na porta " + std::to_string(server_.BoundPort()));
  auto& dispatcher = zyl::TMainThreadDispatcher::Instance();
  while (!stopping_) {
    if (platform::WaitStopSignal(kMainLoopStep)) stopping_ = true;
    dispatcher.Pump();
  }
  server_.SetActive(false);
}

void THTTPApplication::Dispatch(TRequestInfo& requestInfo, TResponseInfo& responseInfo) {
  static const THandler notFound = NotFound;
  TRequest request(requestInfo);
  TResponse response(responseInfo);
  const THandler& handler = router_.FindHandler(request, notFound);
  try {
    handler(request, response);
  } catch (const std::exception& e) {
    zyl::RootLogger()->Error("Request: " + requestInfo.Command + " " + OneLine(requestInfo.Document) + " -> " +
                             ExceptionClassName(e) + ": " + OneLine(e.what()));
    throw;
  } catch (...) {
    zyl::RootLogger()->Error("Request: " + requestInfo.Command + " " + OneLine(requestInfo.Document) +
                             " -> (desconhecida): ");
    throw;
  }
  zyl::RootLogger()->Info(requestInfo.RemoteIP + " " + requestInfo.Command + " " + OneLine(requestInfo.Document) + " " +
                          std::to_string(response.Status()));
  response.Send();
}

}  // namespace mardo
