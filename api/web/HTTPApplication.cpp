#include "api/web/HTTPApplication.h"

#include "foundation/log/LogManager.h"
#include "foundation/util/Format.h"
#include "foundation/util/MainThreadDispatcher.h"
#include "platform/sys/Signals.h"

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <typeinfo>

namespace mardo {

namespace {

constexpr std::chrono::milliseconds kMainLoopStep{100};
constexpr char kStopping[] = "Servidor em encerramento";

// Set by the stop's cut-off, cleared when the application runs again.
std::atomic<bool> cutOff{false};
// On a worker while it answers a request; whether the cut-off turned that request away.
thread_local bool answering = false;
thread_local bool workBegun = false;
thread_local bool turnedAway = false;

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

// The cut-off cancels database work, and a cancel can itself wait inside the database client (behind a call
// blocked sending to a server that reads nothing): it runs on a thread of its own, which the stop waits for
// within its bound only. It holds its own copy of the work, since it may outlive the application.
std::future<void> StartCutOff(std::function<void()> cutOff) {
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> done = ended->get_future();
  auto run = [cutOff = std::move(cutOff), ended] {
    try {
      cutOff();
    } catch (const std::exception& e) {
      zyl::RootLogger()->Error("Encerramento: " + std::string(e.what()));
    }
    ended->set_value();
  };
  try {
    std::thread(run).detach();
  } catch (const std::exception&) {
    run();  // no thread to be had
  }
  return done;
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

void TurnAwayIfCutOff() {
  if (!answering || workBegun || !cutOff.load()) return;
  turnedAway = true;
  throw EServerStopping(kStopping);
}

void BeginRequestWork() {
  TurnAwayIfCutOff();
  workBegun = answering;
}

void THTTPApplication::Run() {
  stopBegun_ = false;
  cutOff = false;
  abandoned_ = 0;
  server_.SetActive(true);
  zyl::RootLogger()->Info("Servidor HTTP iniciado na porta " + std::to_string(server_.BoundPort()));
  auto& dispatcher = zyl::TMainThreadDispatcher::Instance();
  while (!stopping_) {
    if (platform::WaitStopSignal(kMainLoopStep)) Stop();
    dispatcher.Pump();
  }
  Stop();  // a Stop() that came before the server was active
  Finish();
}

void THTTPApplication::Stop() {
  stopping_ = true;
  if (stopBegun_.exchange(true)) return;
  if (stopPolicy_.Stopping) {
    try {
      stopPolicy_.Stopping();
    } catch (const std::exception& e) {
      zyl::RootLogger()->Error("Encerramento: " + std::string(e.what()));
    }
  }
  server_.BeginStop();
}

void THTTPApplication::Finish() {
  using Clock = std::chrono::steady_clock;
  auto& dispatcher = zyl::TMainThreadDispatcher::Instance();
  const Clock::time_point start = Clock::now();
  bool cut = false;
  Clock::time_point giveUp{};
  std::future<void> cutOffEnded;
  // Handlers may wait for work they queued on the main thread: keep serving it meanwhile.
  while (!server_.WaitStopped(kMainLoopStep)) {
    dispatcher.Pump();
    const bool signal = platform::WaitStopSignal(std::chrono::milliseconds(0));
    const Clock::time_point now = Clock::now();
    const std::size_t busy = server_.BusyWorkers();
    if (!cut && (signal || now - start >= stopPolicy_.Grace)) {
      cut = true;
      giveUp = now + stopPolicy_.CutOffGrace;
      zyl::RootLogger()->WarnFmt(
          "Encerramento: %d requisicao(oes) ainda em andamento %s; o trabalho delas no banco de dados e cancelado",
          static_cast<int>(busy),
          signal ? std::string("ao receber o sinal de parada")
                 : zyl::Format("apos %d s", static_cast<int>(stopPolicy_.Grace.count() / 1000)));
      cutOff = true;  // before the cancel: a request it frees must not start writing instead
      if (stopPolicy_.CutOff) cutOffEnded = StartCutOff(stopPolicy_.CutOff);
    } else if (cut && (signal || now >= giveUp)) {
      abandoned_ = std::max<std::size_t>(busy, 1);
      zyl::RootLogger()->ErrorFmt("Encerramento: %d requisicao(oes) nao terminaram; o servidor para sem elas",
                                  static_cast<int>(abandoned_));
      return;
    }
  }
  // What it cancelled has ended, so the cut-off ends too, unless it still waits inside the database client. Its
  // work may reach the caller's objects: the stop waits for it, within its bound.
  while (cutOffEnded.valid() && cutOffEnded.wait_for(kMainLoopStep) != std::future_status::ready) {
    if (platform::WaitStopSignal(std::chrono::milliseconds(0)) || Clock::now() >= giveUp) {
      abandoned_ = 1;
      zyl::RootLogger()->Error("Encerramento: o cancelamento no banco de dados nao terminou; o servidor para sem ele");
      return;
    }
  }
}

void THTTPApplication::Dispatch(TRequestInfo& requestInfo, TResponseInfo& responseInfo) {
  static const THandler notFound = NotFound;
  TRequest request(requestInfo);
  TResponse response(responseInfo);
  if (stopBegun_) {
    // Taken by a worker just as the stop began: not served.
    response.AnswerText(503, kStopping);
    zyl::RootLogger()->Info(requestInfo.RemoteIP + " " + requestInfo.Command + " " + OneLine(requestInfo.Document) +
                            " 503");
    response.Send();
    return;
  }
  const THandler& handler = router_.FindHandler(request, notFound);
  answering = true;
  workBegun = false;
  turnedAway = false;
  struct TAnswered {
    ~TAnswered() { answering = false; }
  } answered;
  try {
    handler(request, response);
  } catch (const std::exception& e) {
    zyl::RootLogger()->Error("Request: " + requestInfo.Command + " " + OneLine(requestInfo.Document) + " -> " +
                             ExceptionClassName(e) + ": " + OneLine(e.what()));
    if (!turnedAway) throw;
  } catch (...) {
    zyl::RootLogger()->Error("Request: " + requestInfo.Command + " " + OneLine(requestInfo.Document) +
                             " -> (desconhecida): ");
    throw;
  }
  // Whatever the handler answered of it: the request wrote nothing and may be sent again.
  if (turnedAway) {
    response.ClearBody();
    response.AnswerText(503, kStopping);
  }
  zyl::RootLogger()->Info(requestInfo.RemoteIP + " " + requestInfo.Command + " " + OneLine(requestInfo.Document) + " " +
                          std::to_string(response.Status()));
  response.Send();
}

}  // namespace mardo
