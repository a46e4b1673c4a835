#pragma once

// A connection to the ERP database: one Firebird attachment, at most one transaction at a time and a
// small cache of prepared statements. A connection is used by one thread only (see ThreadConnectionPool.h).

#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/DatabaseErrors.h"
#include "platform/fb/Attachment.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace zyl {

enum class TIsolationLevel { ReadCommitted, RepeatableRead };

// Which transaction a thread works with (transaction id and isolation level).
struct TTransactionDesc {
  int32_t TransactionID = 0;
  TIsolationLevel IsolationLevel = TIsolationLevel::ReadCommitted;
  // Read only: a read-committed one is started pre-committed by the engine, so ending it writes nothing.
  bool ReadOnly = false;
};

// The parameters that reach the server.
struct TConnectionParams {
  std::string Database;  // a file path (embedded engine) or "host/port:path"
  std::string UserName;
  std::string Password;
  std::string RoleName;
  int SQLDialect = 3;
  // Seconds a statement waits for a row another transaction holds before it fails with the engine's
  // lock time-out; 0 waits as long as the holder lives.
  int LockTimeout = 0;
};

// Seconds a call on a database server may go without an answer beyond what it may spend waiting for a row:
// past them its link counts as silent and the call fails as on a cut link.
inline constexpr int kSilentLinkMarginSeconds = 5;
// The bound of a call on a server for a connection whose statements wait `lockTimeout` seconds for a row; 0
// (no bound) when they wait as long as the holder lives.
inline int SilentLinkSeconds(int lockTimeout) {
  return lockTimeout > 0 ? lockTimeout + kSilentLinkMarginSeconds : 0;
}

class TSQLConnection {
public:
  TSQLConnection();
  ~TSQLConnection();  // rolls back an active transaction and detaches
  TSQLConnection(const TSQLConnection&) = delete;
  TSQLConnection& operator=(const TSQLConnection&) = delete;

  static constexpr const char* kConnectionName = "ConexaoVexa";
  const std::string& ConnectionName() const { return connectionName_; }
  void SetConnectionName(std::string name) { connectionName_ = std::move(name); }

  TConnectionParams& Params() { return params_; }
  const TConnectionParams& Params() const { return params_; }

  // Attaches with the current parameters (character set UTF8); errors are the engine's fb::Error.
  void Open();
  // Rolls back an active transaction, frees the prepared statements and detaches.
  void Close();
  bool Connected() const { return attachment_ != nullptr; }
  // The attachment's link is gone (a statement failed with a connection-level error), or attaching anew
  // failed: nothing on it can work until Reconnect succeeds.
  bool Broken() const { return broken_ || (attachment_ && attachment_->Broken()); }
  // Drops the attachment (and its transaction and statements, whatever their state) and attaches anew.
  // Only where nothing holds a statement, result set or transaction of it. On failure it stays broken.
  void Reconnect();
  // Counts the attachments made: a transaction or statement kept from an earlier one is stale.
  uint64_t Generation() const { return generation_; }
  // From any thread: cancels the operation running on the attachment (see fb::Attachment::CancelOperation).
  bool CancelOperation();

  // Transactions nest by depth: only the outermost Commit commits. A Rollback at any depth undoes
  // the whole transaction at once; the outer levels then end with ETransactionAborted on Commit.
  bool InTransaction() const { return depth_ > 0; }
  int TransactionDepth() const { return depth_; }
  void StartTransaction(const TTransactionDesc& desc);
  void Commit(const TTransactionDesc& desc);
  void Rollback(const TTransactionDesc& desc);

  // Runs work(transaction) in the active transaction, or without one in a transaction of its own that
  // is committed after the work (each statement commits on its own) and rolled back on failure.
  template <class Work>
  decltype(auto) Run(Work&& work) {
    if (depth_ > 0) return work(ActiveTransaction());
    std::unique_ptr<fb::Transaction> own = Attachment().StartTransaction(Options());
    if constexpr (std::is_void_v<decltype(work(*own))>) {
      work(*own);
      own->Commit();
    } else {
      decltype(auto) result = work(*own);
      own->Commit();
      return result;
    }
  }

  // A prepared statement for the text, from the connection's cache when it was prepared before.
  // DDL is never cached and empties the cache (prepared statements hold locks on what DDL changes).
  // The statement belongs to the connection; it stays valid until the cache evicts it, so use it at once.
  fb::Statement& Prepare(fb::Transaction& tra, const std::string& sql);
  void ClearStatementCache();
  size_t CachedStatements() const { return cache_.size(); }
  // How many statements Prepare handed out (each run of a statement asks once): what benchmarks count.
  uint64_t StatementCount() const { return statementCount_; }
  // How many of them the engine had to compile (not found in the cache).
  uint64_t PrepareCount() const { return prepareCount_; }

  // Runs one statement with the values bound in order, in the active transaction or in its own; returns
  // the rows it touched.
  uint64_t ExecuteDirect(const std::string& sql, const std::vector<fb::Value>& values = {});
  // The first row of a select with the values bound in order, or nothing.
  std::optional<std::vector<fb::Value>> QueryRow(const std::string& sql, const std::vector<fb::Value>& values = {});

  fb::Attachment& Attachment();

private:
  fb::Transaction& ActiveTransaction();
  fb::TransactionOptions Options() const;

  std::string connectionName_ = kConnectionName;
  TConnectionParams params_;
  std::unique_ptr<fb::Attachment> attachment_;
  std::unique_ptr<fb::Transaction> transaction_;
  TIsolationLevel isolation_ = TIsolationLevel::ReadCommitted;
  int depth_ = 0;
  bool aborted_ = false;
  uint64_t statementCount_ = 0;
  bool broken_ = false;
  uint64_t generation_ = 0;
  // Guards attachment_ against CancelOperation from another thread while the owner swaps it.
  mutable std::mutex attachmentLock_;
  uint64_t prepareCount_ = 0;

  using CacheList = std::list<std::pair<std::string, std::unique_ptr<fb::Statement>>>;
  CacheList lru_;  // most recently used first
  std::unordered_map<std::string, CacheList::iterator> cache_;
  std::unique_ptr<fb::Statement> uncached_;  // the last DDL statement
};

// The parameters of the main connection: database "host/port:path" when a host is given, else the path as
// written; the user name and password of the settings.
TConnectionParams ConnectionParamsFor(const IDatabaseConfig& config);

// The main connection from the settings: database "host/port:path" when a host is given, else the path as
// written. Opened at once unless the database is empty. Connection errors propagate unchanged.
std::unique_ptr<TSQLConnection> NewFirebirdConnection(const IDatabaseConfig& config);

// A new connection with the source's name and parameters, opened. With no source: unconfigured and closed.
std::unique_ptr<TSQLConnection> CloneConnection(const TSQLConnection* source);

}  // namespace zyl
