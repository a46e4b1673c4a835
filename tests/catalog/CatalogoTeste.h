#pragma once

// What the catalogue's tests share: the events a record published, and a second connection that commits
// behind the back of the test's own transaction.

#include "foundation/util/EventBus.h"
#include "platform/fb/Attachment.h"
#include "tests/support/TestDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::test {

// The states of the events of class E published while it lives.
template <class E>
class TEventosCapturados : public zyl::IEventHandler {
public:
  TEventosCapturados() { zyl::GetEventBus().Subscribe<E>(*this); }
  ~TEventosCapturados() override { zyl::GetEventBus().Unsubscribe(*this); }
  TEventosCapturados(const TEventosCapturados&) = delete;
  TEventosCapturados& operator=(const TEventosCapturados&) = delete;

  void Handle(zyl::TEvent& event) override {
    if (auto* e = dynamic_cast<E*>(&event)) Eventos.push_back(*e);
  }
  std::vector<uint8_t> Estados() const {
    std::vector<uint8_t> estados;
    for (const E& e : Eventos) estados.push_back(e.Estado);
    return estados;
  }

  std::vector<E> Eventos;
};

// Runs the statement on a connection of its own and commits it.
inline void ExecutarEmOutraConexao(const std::string& path, const std::string& sql) {
  auto att = fb::Attachment::Attach(mardo::test::ParamsFor(path));
  auto tra = att->StartTransaction();
  att->Execute(*tra, sql);
  tra->Commit();
}

}  // namespace vexa::test
