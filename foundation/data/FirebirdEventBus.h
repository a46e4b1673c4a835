#pragma once

// The cross-process event bus: changes that other processes on the same database must see travel
// as named Firebird events. Posting is one statement in the poster's transaction, delivered when
// it commits; listening goes through the bus's own event connection and a TIBEvents, and each
// subscriber's method runs on the main thread (TMainThreadDispatcher) when its name fires.
//
// The bus is created, connected and destroyed on the main thread; any thread may subscribe.

#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/IBEvents.h"
#include "platform/fb/Attachment.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

namespace zyl {

class TSQLConnection;

// A subscriber's method bound to its object; two are equal when both the object and the method are.
class TFirebirdEventMethod {
public:
  template <class T>
  TFirebirdEventMethod(T* object, void (T::*method)(const std::string&))
      : object_(object),
        type_(&typeid(T)),
        method_(std::make_shared<decltype(method)>(method)),
        same_(&SameMethod<decltype(method)>),
        invoke_([object, method](const std::string& name) { (object->*method)(name); }) {}

  void operator()(const std::string& name) const { invoke_(name); }
  bool operator==(const TFirebirdEventMethod& other) const {
    return object_ == other.object_ && *type_ == *other.type_ && same_(method_.get(), other.method_.get());
  }

private:
  template <class M>
  static bool SameMethod(const void* a, const void* b) {
    return *static_cast<const M*>(a) == *static_cast<const M*>(b);
  }

  const void* object_;
  const std::type_info* type_;
  std::shared_ptr<const void> method_;
  bool (*same_)(const void*, const void*);
  std::function<void(const std::string&)> invoke_;
};

class TFirebirdEventBus {
public:
  // Subscription changes are registered this long after the last one.
  static constexpr std::chrono::milliseconds kRegisterDelay{1000};

  TFirebirdEventBus();
  ~TFirebirdEventBus();
  TFirebirdEventBus(const TFirebirdEventBus&) = delete;
  TFirebirdEventBus& operator=(const TFirebirdEventBus&) = delete;

  // (Re)opens the event connection on the settings' Database as written, with their user name and
  // password. Connection errors propagate. Subscriptions made before are registered a moment later.
  void Connect(const IDatabaseConfig& config);
  bool Connected() const { return connection_ != nullptr; }

  // Adds a subscription and schedules a re-registration of the names.
  void Subscribe(const std::string& name, TFirebirdEventMethod handler);
  template <class T>
  void Subscribe(const std::string& name, T* object, void (T::*method)(const std::string&)) {
    Subscribe(name, TFirebirdEventMethod(object, method));
  }
  // Removes the first subscription of that name and handler and schedules a re-registration. Once
  // it returns, the handler is not running and will not be called.
  void Unsubscribe(const std::string& name, const TFirebirdEventMethod& handler);
  template <class T>
  void Unsubscribe(const std::string& name, T* object, void (T::*method)(const std::string&)) {
    Unsubscribe(name, TFirebirdEventMethod(object, method));
  }
  size_t SubscriptionCount() const;

  // Posts the event in the active transaction of the connection (or, without one, in a
  // transaction of its own); with no connection, on the calling thread's pooled connection. The
  // name is cut to 63 characters and must consist of A-Z, 0-9 and "_" (EIBClientError otherwise).
  static void PostFirebirdEvent(const std::string& name, TSQLConnection* connection = nullptr);

  // The alerter on the event connection.
  TIBEvents& Events() { return events_; }

private:
  struct TEventHandler {
    uint64_t Id;
    std::string Name;
    TFirebirdEventMethod Handler;
  };
  struct TGuard {
    TFirebirdEventBus* self;
  };

  void ScheduleRegistration();
  void RestartTimer();
  void RegisterNames();
  void Alert(const std::string& name);
  void Recover();

  std::shared_ptr<TGuard> guard_;
  fb::ConnectParams params_;
  std::unique_ptr<fb::Attachment> connection_;
  TIBEvents events_;
  // Recursive: a subscriber called by Alert may subscribe or unsubscribe on the same thread.
  mutable std::recursive_mutex handlersLock_;
  std::vector<TEventHandler> handlers_;
  uint64_t nextId_ = 1;
  uint64_t timerGeneration_ = 0;  // main thread only
};

// The process-wide bus (created and freed by the database manager); null while there is none.
TFirebirdEventBus* FirebirdEventBus();
void SetFirebirdEventBus(TFirebirdEventBus* bus);

}  // namespace zyl
