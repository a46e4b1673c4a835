#pragma once

// Counts the events of one class published on the process's bus while it lives, and keeps what the test
// wants of the last one.

#include "foundation/util/EventBus.h"

#include <functional>

namespace mardo::test {

template <class E>
class TContadorEventos : public zyl::IEventHandler {
public:
  explicit TContadorEventos(std::function<void(E&)> aoReceber = {}) : aoReceber_(std::move(aoReceber)) {
    zyl::GetEventBus().Subscribe<E>(*this);
  }
  ~TContadorEventos() override { zyl::GetEventBus().Unsubscribe(*this); }
  TContadorEventos(const TContadorEventos&) = delete;
  TContadorEventos& operator=(const TContadorEventos&) = delete;

  void Handle(zyl::TEvent& event) override {
    if (auto* evento = dynamic_cast<E*>(&event)) {
      ++Quantidade;
      if (aoReceber_) aoReceber_(*evento);
    }
  }

  int Quantidade = 0;

private:
  std::function<void(E&)> aoReceber_;
};

}  // namespace mardo::test
