#pragma once

// The machine's time zone for the lifetime of this object (TZ and tzset), put back afterwards: the clock's
// local time follows it.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace mardo::test {

class TFusoDaMaquina {
public:
  explicit TFusoDaMaquina(const char* fuso) {
    if (const char* atual = std::getenv("TZ")) anterior_ = atual;
    ::setenv("TZ", fuso, 1);
    ::tzset();
  }
  ~TFusoDaMaquina() {
    if (anterior_)
      ::setenv("TZ", anterior_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  TFusoDaMaquina(const TFusoDaMaquina&) = delete;
  TFusoDaMaquina& operator=(const TFusoDaMaquina&) = delete;

private:
  std::optional<std::string> anterior_;
};

}  // namespace mardo::test
