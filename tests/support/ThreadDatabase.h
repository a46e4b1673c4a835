#pragma once

// The data layer's view of a test database, as the database manager leaves it: a main connection in
// this thread's slot and the pool around it, both out of the slots again when this goes.

#include "foundation/data/Connection.h"
#include "foundation/data/ThreadConnectionPool.h"

#include <memory>
#include <string>

namespace mardo::test {

class TThreadDatabase {
public:
  // The main connection as SYSDBA on the embedded engine.
  explicit TThreadDatabase(const std::string& path) : TThreadDatabase(OpenAsSysdba(path)) {}
  explicit TThreadDatabase(std::unique_ptr<zyl::TSQLConnection> main)
      : main_(std::move(main)), pool_(std::make_unique<zyl::TThreadConnectionPool>(main_.get())) {
    zyl::SetThreadConnectionPool(pool_.get());
    zyl::SetThreadConnection(main_.get());
  }
  ~TThreadDatabase() {
    zyl::SetThreadConnection(nullptr);
    zyl::SetThreadConnectionPool(nullptr);
  }
  TThreadDatabase(const TThreadDatabase&) = delete;
  TThreadDatabase& operator=(const TThreadDatabase&) = delete;

  zyl::TSQLConnection& Main() { return *main_; }
  zyl::TThreadConnectionPool& Pool() { return *pool_; }

private:
  static std::unique_ptr<zyl::TSQLConnection> OpenAsSysdba(const std::string& path) {
    auto main = std::make_unique<zyl::TSQLConnection>();
    main->Params().Database = path;
    main->Params().UserName = "SYSDBA";
    main->Open();
    return main;
  }

  std::unique_ptr<zyl::TSQLConnection> main_;
  std::unique_ptr<zyl::TThreadConnectionPool> pool_;  // goes before the connection it draws on
};

}  // namespace mardo::test
