#pragma once

// The in-process event bus: records publish an event object when they change, caches and modules
// subscribe handlers to event classes. Delivery is synchronous, on the publishing thread.
//
// A subscription group serves an event class and its descendants, so the bus must know whether
// one class is an ancestor of another from the classes alone (Subscribe has no event object to
// dynamic_cast). Every event class therefore carries a static descriptor naming its parent:
//
//   class TClienteAtualizado : public zyl::TEvent {
//     ZYL_EVENT_CLASS(TClienteAtualizado, zyl::TEvent)
//   public:
//     ...
//   };

#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace zyl {

// Descriptor of an event class: its name and its parent's descriptor.
class TEventClass {
public:
  constexpr TEventClass(const char* name, const TEventClass* parent) : name_(name), parent_(parent) {}
  TEventClass(const TEventClass&) = delete;
  TEventClass& operator=(const TEventClass&) = delete;

  const char* Name() const { return name_; }
  const TEventClass* Parent() const { return parent_; }
  // True when this is `other` or one of its descendants.
  bool InheritsFrom(const TEventClass& other) const {
    for (const TEventClass* c = this; c; c = c->parent_)
      if (c == &other) return true;
    return false;
  }

private:
  const char* name_;
  const TEventClass* parent_;
};

// Declares the descriptor of an event class; put it first in the class body (it leaves the
// access public).
#define ZYL_EVENT_CLASS(name, base)                                        \
public:                                                                    \
  using ZylEventSelf = name;                                               \
  static const ::zyl::TEventClass& StaticEventClass() {                    \
    static const ::zyl::TEventClass cls(#name, &base::StaticEventClass()); \
    return cls;                                                            \
  }                                                                        \
  const ::zyl::TEventClass& EventClass() const override {                  \
    return StaticEventClass();                                             \
  }

// Base of every in-process event.
class TEvent {
public:
  using ZylEventSelf = TEvent;
  virtual ~TEvent() = default;
  static const TEventClass& StaticEventClass() {
    static const TEventClass cls("TEvent", nullptr);
    return cls;
  }
  virtual const TEventClass& EventClass() const { return StaticEventClass(); }

  // Set by a handler to stop the delivery to the handlers after it.
  bool Handled = false;
};

// The descriptor of T; fails to compile when T lacks its own ZYL_EVENT_CLASS.
template <typename T>
const TEventClass& EventClassOf() {
  static_assert(std::is_base_of_v<TEvent, T>, "not an event class");
  static_assert(std::is_same_v<typename T::ZylEventSelf, T>, "event class without ZYL_EVENT_CLASS");
  return T::StaticEventClass();
}

class IEventHandler {
public:
  virtual ~IEventHandler() = default;
  virtual void Handle(TEvent& event) = 0;
};

// Subscribe, Unsubscribe and Publish may be called from any thread. Handlers run outside the
// bus's lock, so a handler may publish, subscribe or unsubscribe itself.
class TEventBus {
public:
  TEventBus();
  ~TEventBus();
  TEventBus(const TEventBus&) = delete;
  TEventBus& operator=(const TEventBus&) = delete;

  // Adds the handler to the group of each class: the first group, in creation order, whose class
  // is the class or one of its ancestors, else a new group for the class. A handler joins a
  // group once. The handler must unsubscribe before it is destroyed.
  void Subscribe(IEventHandler& handler, std::initializer_list<const TEventClass*> classes);
  // As above; the bus keeps the handler alive until it unsubscribes.
  void Subscribe(std::shared_ptr<IEventHandler> handler, std::initializer_list<const TEventClass*> classes);
  template <typename... Events>
  void Subscribe(IEventHandler& handler) {
    Subscribe(handler, {&EventClassOf<Events>()...});
  }

  // Removes the handler from every group (groups stay, possibly empty). Returns once no other
  // thread is still running the handler, so the handler may be destroyed afterwards.
  void Unsubscribe(IEventHandler& handler);

  // Delivers the event to the handlers of the first group whose class is the event's class or an
  // ancestor, in subscription order, until one sets Handled. The event is freed in every case;
  // an exception of a handler propagates after it.
  void Publish(std::unique_ptr<TEvent> event);
  template <typename T>
  requires(!std::is_same_v<T, TEvent>) void Publish(std::unique_ptr<T> event) {
    EventClassOf<T>();
    Publish(std::unique_ptr<TEvent>(std::move(event)));
  }

  // Number of groups and the class each serves, in creation order.
  std::vector<const TEventClass*> GroupClasses() const;

private:
  struct Slot;
  struct Group;
  Group* FindGroup(const TEventClass& cls);
  std::shared_ptr<Slot> SlotOf(IEventHandler& handler, std::shared_ptr<IEventHandler> owner);
  void AddToGroups(const std::shared_ptr<Slot>& slot, std::initializer_list<const TEventClass*> classes);

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<std::unique_ptr<Group>> groups_;
  std::vector<std::shared_ptr<Slot>> slots_;
};

// The process-wide bus, created on first use.
TEventBus& GetEventBus();

}  // namespace zyl
