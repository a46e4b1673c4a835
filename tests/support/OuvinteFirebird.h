#pragma once

// Hears named cross-process events on a test database, as another program would, and keeps the names in
// the order they arrive. Alerts reach the test thread only while it pumps.

#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/FirebirdEventBus.h"
#include "tests/support/Pump.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mardo::test {

class TOuvinteFirebird {
public:
  TOuvinteFirebird(const std::string& path, std::vector<std::string> nomes) : nomes_(std::move(nomes)) {
    bus_.Connect(zyl::TDatabaseConfig({}, 0, path, "SYSDBA", ""));
    for (const std::string& nome : nomes_) bus_.Subscribe(nome, this, &TOuvinteFirebird::Evento);
  }
  ~TOuvinteFirebird() {
    for (const std::string& nome : nomes_) bus_.Unsubscribe(nome, this, &TOuvinteFirebird::Evento);
  }
  TOuvinteFirebird(const TOuvinteFirebird&) = delete;
  TOuvinteFirebird& operator=(const TOuvinteFirebird&) = delete;

  // Pumps until the names are registered and heard.
  bool Pronto() {
    return PumpUntil([&] { return bus_.Events().RegistrationCount() >= 2 && bus_.Events().Listening(); });
  }
  // Pumps until every name was heard since the last Esquecer.
  bool OuviuTodos() {
    return PumpUntil([&] {
      return std::all_of(nomes_.begin(), nomes_.end(), [&](const std::string& nome) {
        return std::find(Recebidos.begin(), Recebidos.end(), nome) != Recebidos.end();
      });
    });
  }
  void Esquecer() { Recebidos.clear(); }

  std::vector<std::string> Recebidos;

private:
  void Evento(const std::string& nome) { Recebidos.push_back(nome); }

  std::vector<std::string> nomes_;
  zyl::TFirebirdEventBus bus_;
};

}  // namespace mardo::test
