/*
 * Dispatches events to subscribed handlers. Each handler gets one Slot, shared by every group it
 * joins, and each group serves an event class matched through InheritsFrom. Publish copies the
 * group's slot list under the mutex, then calls each handler outside the lock and records the
 * calling thread in the slot's running list while Handle runs. Unsubscribe marks the slot
 * unsubscribed so later deliveries skip it, then waits on idle_ until only its own thread remains
 * in running. Leave notifies idle_ whenever a handler returns or throws.
 */
#include "foundation/util/EventBus.h"

#include <algorithm>

namespace zyl {

// One subscribed handler. `running` lists the threads inside its Handle right now, so that
// Unsubscribe can wait for the others to leave it.
struct TEventBus::Slot {
  IEventHandler* handler;
  std::shared_ptr<IEventHandler> owner;
  bool subscribed = true;
  std::vector<std::thread::id> running;
};

struct TEventBus::Group {
  const TEventClass* cls;
  std::vector<std::shared_ptr<Slot>> slots;
};

TEventBus::TEventBus() = default;
TEventBus::~TEventBus() = default;

TEventBus::Group* TEventBus::FindGroup(const TEventClass& cls) {
  // The first match in creation order is taken: once a group for TEvent exists, every later class
  // lands in that group.
  for (auto& group : groups_)
    if (cls.InheritsFrom(*group->cls)) return group.get();
  return nullptr;
}

std::shared_ptr<TEventBus::Slot> TEventBus::SlotOf(IEventHandler& handler, std::shared_ptr<IEventHandler> owner) {
  for (auto& slot : slots_)
    if (slot->handler == &handler) {
      // There is one slot per handler address; a later shared subscription attaches ownership to a
      // slot first created by reference.
      if (owner && !slot->owner) slot->owner = std::move(owner);
      return slot;
    }
  auto slot = std::make_shared<Slot>();
  slot->handler = &handler;
  slot->owner = std::move(owner);
  slots_.push_back(slot);
  return slot;
}

void TEventBus::AddToGroups(const std::shared_ptr<Slot>& slot, std::initializer_list<const TEventClass*> classes) {
  for (const TEventClass* cls : classes) {
    Group* group = FindGroup(*cls);
    if (!group) {
      groups_.push_back(std::make_unique<Group>(Group{cls, {}}));
      group = groups_.back().get();
    }
    // The shared_ptr comparison keeps a handler from being listed twice in a group and so from
    // being called twice for one event.
    if (std::find(group->slots.begin(), group->slots.end(), slot) == group->slots.end()) group->slots.push_back(slot);
  }
}

void TEventBus::Subscribe(IEventHandler& handler, std::initializer_list<const TEventClass*> classes) {
  std::lock_guard lock(mutex_);
  AddToGroups(SlotOf(handler, nullptr), classes);
}

void TEventBus::Subscribe(std::shared_ptr<IEventHandler> handler, std::initializer_list<const TEventClass*> classes) {
  if (!handler) return;
  std::lock_guard lock(mutex_);
  IEventHandler& ref = *handler;
  AddToGroups(SlotOf(ref, std::move(handler)), classes);
}

void TEventBus::Unsubscribe(IEventHandler& handler) {
  std::shared_ptr<IEventHandler> owner;  // released after the lock: its destructor may call back
  {
    std::unique_lock lock(mutex_);
    auto it = std::find_if(slots_.begin(), slots_.end(), [&](const auto& s) { return s->handler == &handler; });
    if (it == slots_.end()) return;
    std::shared_ptr<Slot> slot = *it;
    slots_.erase(it);
    for (auto& group : groups_) std::erase(group->slots, slot);
    // Publish calls that copied this slot before the erase see the flag and skip it.
    slot->subscribed = false;
    // A handler that unsubscribes itself from inside Handle must not wait for itself.
    const auto self = std::this_thread::get_id();
    idle_.wait(lock, [&] {
      return std::all_of(slot->running.begin(), slot->running.end(), [&](auto id) { return id == self; });
    });
    // Moving the owner out lets the handler be destroyed when the function returns, outside the
    // lock.
    owner = std::move(slot->owner);
  }
}

void TEventBus::Publish(std::unique_ptr<TEvent> event) {
  if (!event) return;
  std::vector<std::shared_ptr<Slot>> slots;
  {
    std::lock_guard lock(mutex_);
    // Copying the list lets handlers subscribe or unsubscribe during delivery without invalidating
    // this loop.
    if (Group* group = FindGroup(event->EventClass())) slots = group->slots;
  }
  const auto self = std::this_thread::get_id();
  for (const auto& slot : slots) {
    {
      std::lock_guard lock(mutex_);
      if (!slot->subscribed) continue;
      slot->running.push_back(self);
    }
    struct Leave {
      TEventBus& bus;
      Slot& slot;
      std::thread::id self;
      ~Leave() {
        {
          std::lock_guard lock(bus.mutex_);
          // A nested Publish on the same thread pushes the same id again, and find removes only
          // one of them.
          slot.running.erase(std::find(slot.running.begin(), slot.running.end(), self));
        }
        // The destructor also runs when Handle throws, so running never keeps a stale id that
        // would block Unsubscribe.
        bus.idle_.notify_all();
      }
    } leave{*this, *slot, self};
    slot->handler->Handle(*event);
    if (event->Handled) break;
  }
}

std::vector<const TEventClass*> TEventBus::GroupClasses() const {
  std::lock_guard lock(mutex_);
  std::vector<const TEventClass*> classes;
  for (const auto& group : groups_) classes.push_back(group->cls);
  return classes;
}

TEventBus& GetEventBus() {
  // The function-local static is initialized once, thread-safely, on first use.
  static TEventBus bus;
  return bus;
}

}  // namespace zyl
