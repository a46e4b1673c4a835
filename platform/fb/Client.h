#pragma once

// Process-wide access to the Firebird client library (OO API) and its error type.

#include <firebird/Interface.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fb {

// A Firebird failure with the server's formatted message and its status codes.
class Error : public std::runtime_error {
public:
  Error(std::string message, std::vector<intptr_t> codes, int sqlCode);

  // First ISC error code (isc_foreign_key, isc_deadlock, ...), 0 when none.
  intptr_t GdsCode() const { return codes_.empty() ? 0 : codes_.front(); }
  // Every ISC error code of the status vector, in order.
  const std::vector<intptr_t>& Codes() const { return codes_; }
  bool HasCode(intptr_t code) const;
  // The attachment itself failed (network cut, server or database shut down, attachment lost): every
  // later call on it fails the same way, so it must be dropped, never reused.
  bool ConnectionLost() const;
  int SqlCode() const { return sqlCode_; }
  // The text arguments of the status vector (constraint, table names...), in order.
  const std::vector<std::string>& Args() const { return args_; }

private:
  friend void ThrowIfFailed(Firebird::CheckStatusWrapper&);
  std::vector<intptr_t> codes_;
  std::vector<std::string> args_;
  int sqlCode_;
};

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// A status wrapper bound to the master; call ThrowIfFailed after each call.
class Status {
public:
  Status();
  ~Status();
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
  Firebird::CheckStatusWrapper& Wrapper() { return wrapper_; }
  void Check();

private:
  Firebird::IStatus* status_;
  Firebird::CheckStatusWrapper wrapper_;
};

void ThrowIfFailed(Firebird::CheckStatusWrapper& status);

// Shuts the client library down (closes every attachment and its threads). Call once at exit.
void Shutdown();

}  // namespace fb
