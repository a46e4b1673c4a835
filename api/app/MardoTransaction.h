#pragma once

// A transaction of a request handler on the calling thread's pooled connection. While it is active the
// connection sits in the thread's connection slot, so every record and query the handler creates on that
// thread works inside it. The last reference to an active transaction rolls it back: an exception in a
// handler never leaves a transaction open.

#include "foundation/data/Query.h"
#include "foundation/util/Format.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zyl {
class TSQLConnection;
}

namespace mardo {

class IMardoTransaction {
public:
  virtual ~IMardoTransaction() = default;

  // Runs the statement; returns the rows affected.
  virtual int64_t Execute(const std::string& sql) = 0;
  // The statement built from the format and arguments (BuildStatement), then Execute.
  virtual int64_t ExecuteFmtList(std::string_view format, std::span<const zyl::FormatArg> args) = 0;
  // Opens the query on the transaction's connection.
  virtual zyl::IQueryPtr Open(const std::string& sql) = 0;
  virtual zyl::IQueryPtr OpenFmtList(std::string_view format, std::span<const zyl::FormatArg> args) = 0;
  // Commit or roll back and give the connection back; nothing when the transaction already ended.
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool Active() const = 0;

  template <typename... Args>
  int64_t ExecuteFmt(std::string_view format, const Args&... args) {
    const std::array<zyl::FormatArg, sizeof...(Args)> list{zyl::FormatArg(args)...};
    return ExecuteFmtList(format, list);
  }
  template <typename... Args>
  zyl::IQueryPtr OpenFmt(std::string_view format, const Args&... args) {
    const std::array<zyl::FormatArg, sizeof...(Args)> list{zyl::FormatArg(args)...};
    return OpenFmtList(format, list);
  }
};

using IMardoTransactionPtr = std::shared_ptr<IMardoTransaction>;

class TMardoTransaction : public IMardoTransaction {
public:
  // Raises EDatabaseNotInitialized before the database is initialised. Takes the calling thread's pooled
  // connection, puts it in the thread's slot and starts a read-committed transaction on it.
  TMardoTransaction();
  // Rolls back when still active.
  ~TMardoTransaction() override;
  TMardoTransaction(const TMardoTransaction&) = delete;
  TMardoTransaction& operator=(const TMardoTransaction&) = delete;

  int64_t Execute(const std::string& sql) override;
  int64_t ExecuteFmtList(std::string_view format, std::span<const zyl::FormatArg> args) override;
  zyl::IQueryPtr Open(const std::string& sql) override;
  zyl::IQueryPtr OpenFmtList(std::string_view format, std::span<const zyl::FormatArg> args) override;
  void Commit() override;
  void Rollback() override;
  bool Active() const override { return active_; }

private:
  // Raises EDatabaseNotInitialized "Transassão não está ativa." once the transaction ended.
  void EnsureActive() const;
  zyl::IQueryPtr NewQuery() const;

  zyl::TSQLConnection* connection_ = nullptr;
  bool active_ = false;
};

}  // namespace mardo
