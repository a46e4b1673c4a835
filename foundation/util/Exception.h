#pragma once

// Base of the system's own exceptions. Messages are the system's Portuguese texts, UTF-8.

#include <stdexcept>
#include <string>

namespace zyl {

class ZylException : public std::runtime_error {
public:
  explicit ZylException(const std::string& message) : std::runtime_error(message) {}
  // The class name used in log lines such as "Startup %s: %s".
  virtual const char* ClassName() const { return "ZylException"; }
  // The text for a user or a peer: the message without what only the log may show (a failed
  // statement's SQL). what() keeps everything.
  virtual std::string UserMessage() const { return what(); }
};

// UserMessage of a ZylException, what() of any other exception.
inline std::string UserMessage(const std::exception& error) {
  const auto* own = dynamic_cast<const ZylException*>(&error);
  return own ? own->UserMessage() : error.what();
}

// Declares an exception class deriving from `base` whose ClassName() is its own name.
// The base may be namespace-qualified (zyl::ZylException).
#define ZYL_DECLARE_EXCEPTION(name, base)                    \
  class name : public base {                                 \
    using BaseException = base;                              \
                                                             \
  public:                                                    \
    using BaseException::BaseException;                      \
    const char* ClassName() const override { return #name; } \
  }

// A silent abort: the user was already told (or nothing is to be said); callers stop without a message.
ZYL_DECLARE_EXCEPTION(EAbort, ZylException);

}  // namespace zyl
