#pragma once

// Keeps the messages a logger passes while a test runs, so the test can look for a line.

#include "foundation/log/LogAppender.h"
#include "foundation/log/LogManager.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mardo::test {

class TMemoryAppender : public zyl::TLogAppender {
public:
  explicit TMemoryAppender(std::string name = "memoria-teste")
      : TLogAppender(std::move(name), zyl::TLogLevel::All, "%p %m") {}
  void Append(const zyl::TLogEvent& event) override {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(Format(event));
  }
  // "<LEVEL> <message>" per event, in order.
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }

private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
};

// Adds a memory appender to the ROOT logger (at level ALL) for the life of the object.
class TLogCapture {
public:
  TLogCapture() {
    auto appender = std::make_unique<TMemoryAppender>();
    appender_ = appender.get();
    level_ = zyl::RootLogger()->Level();
    zyl::RootLogger()->SetLevel(zyl::TLogLevel::All);
    zyl::RootLogger()->AddAppender(std::move(appender));
  }
  ~TLogCapture() {
    const std::string name = appender_->Name();  // freed by RemoveAppender
    zyl::RootLogger()->RemoveAppender(name);
    zyl::RootLogger()->SetLevel(level_);
  }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  std::vector<std::string> Lines() const { return appender_->Lines(); }

private:
  TMemoryAppender* appender_;
  zyl::TLogLevel level_;
};

}  // namespace mardo::test
