#include "foundation/data/FirebirdEventBus.h"

#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/log/LogManager.h"
#include "foundation/util/MainThreadDispatcher.h"

#include <algorithm>
#include <atomic>

namespace zyl {

namespace {

std::atomic<TFirebirdEventBus*> processBus{nullptr};

void BusLogError(const std::string& message) {
  RootLogger()->Error(message);
}
void BusLogWarn(const std::string& message) {
  RootLogger()->Warn(message);
}

bool ValidEventName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The name as the alerter registers it and the server keeps it.
std::string RegisteredName(const std::string& name) {
  return name.substr(0, TIBEvents::kMaxNameLength);
}

}  // namespace

TFirebirdEventBus* FirebirdEventBus() {
  return processBus.load();
}

void SetFirebirdEventBus(TFirebirdEventBus* bus) {
  processBus.store(bus);
}

TFirebirdEventBus::TFirebirdEventBus() : guard_(std::make_shared<TGuard>(TGuard{this})) {
  // A failing event thread just ends; the recovery below restarts the threads.
  events_.ExceptionReported = true;
  events_.SetAutoRegister(false);
  events_.OnEventAlert = [this](TIBEvents&, const std::string& name, int, bool&) { Alert(name); };
  events_.OnRecover = [this](TIBEvents&) { Recover(); };
}

TFirebirdEventBus::~TFirebirdEventBus() {
  guard_.reset();
  events_.SetDatabase(nullptr);  // the waits are cancelled while the connection still lives
  connection_.reset();
}

void TFirebirdEventBus::Connect(const IDatabaseConfig& config) {
  if (connection_) {
    events_.SetDatabase(nullptr);
    connection_.reset();
  }
  fb::ConnectParams params;
  params.database = config.Database();
  params.user = config.UserName();
  params.password = config.Password();
  // Its calls never wait for a row: a silent link is known after the margin alone.
  params.silentLinkSeconds = kSilentLinkMarginSeconds;
  params_ = params;
  connection_ = fb::Attachment::Attach(params_);
  events_.SetDatabase(connection_.get());
  events_.SetRegistered(true);
  ScheduleRegistration();
}

void TFirebirdEventBus::Subscribe(const std::string& name, TFirebirdEventMethod handler) {
  {
    std::lock_guard lock(handlersLock_);
    handlers_.push_back(TEventHandler{nextId_++, name, std::move(handler)});
  }
  ScheduleRegistration();
}

void TFirebirdEventBus::Unsubscribe(const std::string& name, const TFirebirdEventMethod& handler) {
  {
    std::lock_guard lock(handlersLock_);
    auto it = std::find_if(handlers_.begin(), handlers_.end(),
                           [&](const TEventHandler& h) { return h.Name == name && h.Handler == handler; });
    if (it == handlers_.end()) return;
    handlers_.erase(it);
  }
  ScheduleRegistration();
}

size_t TFirebirdEventBus::SubscriptionCount() const {
  std::lock_guard lock(handlersLock_);
  return handlers_.size();
}

void TFirebirdEventBus::ScheduleRegistration() {
  std::weak_ptr<TGuard> weak = guard_;
  TMainThreadDispatcher::Instance().Post([weak] {
    if (auto guard = weak.lock()) guard->self->RestartTimer();
  });
}

// Every change restarts the one-second timer, so a burst of changes registers once.
void TFirebirdEventBus::RestartTimer() {
  const uint64_t generation = ++timerGeneration_;
  std::weak_ptr<TGuard> weak = guard_;
  TMainThreadDispatcher::Instance().PostDelayed(
      [weak, generation] {
        auto guard = weak.lock();
        if (guard && guard->self->timerGeneration_ == generation) guard->self->RegisterNames();
      },
      kRegisterDelay);
}

void TFirebirdEventBus::RegisterNames() {
  if (!Connected()) return;
  std::vector<std::string> names;
  {
    std::lock_guard lock(handlersLock_);
    for (const auto& h : handlers_) names.push_back(h.Name);
  }
  try {
    events_.SetEvents(std::move(names));
  } catch (const EIBClientError& e) {
    // The corrected names are registered all the same.
    BusLogWarn(std::string(e.what()) + ": nomes de eventos vazios ou com mais de 63 caracteres");
  }
}

void TFirebirdEventBus::Alert(const std::string& name) {
  std::lock_guard lock(handlersLock_);
  std::vector<uint64_t> ids;
  for (const auto& h : handlers_)
    if (RegisteredName(h.Name) == name) ids.push_back(h.Id);
  for (uint64_t id : ids) {
    // A subscriber may have unsubscribed another one (or itself) meanwhile.
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const TEventHandler& h) { return h.Id == id; });
    if (it == handlers_.end()) continue;
    const TFirebirdEventMethod handler = it->Handler;
    try {
      handler(name);
    } catch (const std::exception& e) {
      BusLogError("Falha ao tratar o evento " + name + ": " + e.what());
    }
  }
}

// After a failed event thread: a connection that no longer answers is opened again.
void TFirebirdEventBus::Recover() {
  if (connection_) {
    try {
      connection_->Ping();
      return;
    } catch (const fb::Error&) {
      // Gone: attached anew below.
    }
  }
  if (params_.database.empty()) return;
  events_.SetDatabase(nullptr);
  connection_.reset();
  connection_ = fb::Attachment::Attach(params_);
  events_.SetDatabase(connection_.get());
}

void TFirebirdEventBus::PostFirebirdEvent(const std::string& name, TSQLConnection* connection) {
  const std::string eventName = RegisteredName(name);
  if (!ValidEventName(eventName)) throw EIBClientError("Evento inválido: " + eventName);
  static const std::string sql = "EXECUTE BLOCK (NOME VARCHAR(63) = ?) AS BEGIN POST_EVENT :NOME; END";
  const auto post = [&](TSQLConnection& conn) {
    conn.Run([&](fb::Transaction& tra) {
      fb::Statement& stmt = conn.Prepare(tra, sql);
      stmt.Bind(0, eventName);
      stmt.Execute(tra);
    });
  };
  if (connection) {
    post(*connection);
  } else {
    TPooledConnection pooled;
    post(*pooled);
  }
}

}  // namespace zyl
