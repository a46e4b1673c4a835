#include "foundation/data/Connection.h"

#include <ibase.h>

namespace zyl {

namespace {
const char* const kNoTransaction = "Transação não está ativa";
const char* const kAborted = "A transação já foi desfeita por um Rollback interno; nada foi gravado.";
const char* const kNotConnected = "Conexão com o banco de dados não está aberta";
// Prepared statements kept per connection: room for what an order post and a payment run, values bound.
constexpr size_t kCacheSize = 128;
}  // namespace

TSQLConnection::TSQLConnection() = default;

TSQLConnection::~TSQLConnection() {
  try {
    Close();
  } catch (...) {
    // A connection that cannot detach cleanly is gone either way.
  }
}

void TSQLConnection::Open() {
  if (attachment_) return;
  fb::ConnectParams p;
  p.database = params_.Database;
  p.user = params_.UserName;
  p.password = params_.Password;
  p.role = params_.RoleName;
  p.charset = "UTF8";
  p.silentLinkSeconds = SilentLinkSeconds(params_.LockTimeout);
  std::unique_ptr<fb::Attachment> att = fb::Attachment::Attach(p);
  std::lock_guard guard(attachmentLock_);
  attachment_ = std::move(att);
  ++generation_;
}

void TSQLConnection::Close() {
  ClearStatementCache();
  transaction_.reset();  // rolls back
  depth_ = 0;
  aborted_ = false;
  if (attachment_) {
    std::unique_ptr<fb::Attachment> att;
    {
      std::lock_guard guard(attachmentLock_);
      att = std::move(attachment_);
    }
    att->Detach();
  }
}

void TSQLConnection::Reconnect() {
  broken_ = true;
  try {
    Close();
  } catch (const fb::Error&) {
    // A broken attachment cannot detach cleanly; it is released all the same.
  }
  Open();
  broken_ = false;
}

bool TSQLConnection::CancelOperation() {
  std::lock_guard guard(attachmentLock_);
  return attachment_ && attachment_->CancelOperation();
}

fb::Attachment& TSQLConnection::Attachment() {
  if (!attachment_) throw EDatabaseError(kNotConnected);
  return *attachment_;
}

fb::TransactionOptions TSQLConnection::Options() const {
  fb::TransactionOptions o;
  o.isolation = isolation_ == TIsolationLevel::ReadCommitted ? fb::Isolation::ReadCommitted : fb::Isolation::Snapshot;
  o.wait = true;
  o.lockTimeoutSeconds = params_.LockTimeout;
  return o;
}

fb::Transaction& TSQLConnection::ActiveTransaction() {
  // Statements must not commit one by one in place of a unit that was already undone.
  if (aborted_ || !transaction_) throw ETransactionAborted(kAborted);
  return *transaction_;
}

void TSQLConnection::StartTransaction(const TTransactionDesc& desc) {
  if (depth_ > 0) {
    ++depth_;
    return;
  }
  isolation_ = desc.IsolationLevel;
  fb::TransactionOptions options = Options();
  options.readOnly = desc.ReadOnly;
  transaction_ = Attachment().StartTransaction(options);
  depth_ = 1;
  aborted_ = false;
}

void TSQLConnection::Commit(const TTransactionDesc&) {
  if (depth_ == 0) throw EDatabaseError(kNoTransaction);
  if (aborted_) {
    if (--depth_ == 0) aborted_ = false;
    throw ETransactionAborted(kAborted);
  }
  if (depth_ > 1) {
    --depth_;
    return;
  }
  try {
    transaction_->Commit();  // on failure the transaction stays active for the caller's Rollback
  } catch (const fb::Error& e) {
    if (e.ConnectionLost()) throw EConnectionLost(e.what());
    throw;
  }
  transaction_.reset();
  depth_ = 0;
}

void TSQLConnection::Rollback(const TTransactionDesc&) {
  if (depth_ == 0) throw EDatabaseError(kNoTransaction);
  --depth_;
  aborted_ = depth_ > 0;
  if (transaction_) {
    std::unique_ptr<fb::Transaction> tra = std::move(transaction_);
    tra->Rollback();
  }
}

fb::Statement& TSQLConnection::Prepare(fb::Transaction& tra, const std::string& sql) {
  ++statementCount_;
  if (auto it = cache_.find(sql); it != cache_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return *it->second->second;
  }
  ++prepareCount_;
  std::unique_ptr<fb::Statement> stmt = Attachment().Prepare(tra, sql);
  if (stmt->Type() == isc_info_sql_stmt_ddl) {
    ClearStatementCache();
    uncached_ = std::move(stmt);
    return *uncached_;
  }
  lru_.emplace_front(sql, std::move(stmt));
  cache_[sql] = lru_.begin();
  while (lru_.size() > kCacheSize) {
    cache_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return *lru_.front().second;
}

void TSQLConnection::ClearStatementCache() {
  cache_.clear();
  lru_.clear();
  uncached_.reset();
}

uint64_t TSQLConnection::ExecuteDirect(const std::string& sql, const std::vector<fb::Value>& values) {
  return Run([&](fb::Transaction& tra) {
    fb::Statement& stmt = Prepare(tra, sql);
    stmt.ClearBindings();  // a cached statement keeps the values of its last use
    for (size_t i = 0; i < values.size(); ++i) stmt.Bind(i, values[i]);
    return stmt.Execute(tra);
  });
}

std::optional<std::vector<fb::Value>> TSQLConnection::QueryRow(const std::string& sql,
                                                               const std::vector<fb::Value>& values) {
  return Run([&](fb::Transaction& tra) -> std::optional<std::vector<fb::Value>> {
    fb::Statement& stmt = Prepare(tra, sql);
    stmt.ClearBindings();  // a cached statement keeps the values of its last use
    for (size_t i = 0; i < values.size(); ++i) stmt.Bind(i, values[i]);
    auto rs = stmt.Open(tra);
    if (!rs->Next()) return std::nullopt;
    std::vector<fb::Value> row;
    row.reserve(rs->ColumnCount());
    for (size_t i = 0; i < rs->ColumnCount(); ++i) row.push_back(rs->Get(i));
    return row;
  });
}

TConnectionParams ConnectionParamsFor(const IDatabaseConfig& config) {
  TConnectionParams p;
  p.Database = config.Host().empty() ? config.Database()
                                     : config.Host() + "/" + std::to_string(config.Port()) + ":" + config.Database();
  p.UserName = config.UserName();
  p.Password = config.Password();
  p.SQLDialect = 3;
  return p;
}

std::unique_ptr<TSQLConnection> NewFirebirdConnection(const IDatabaseConfig& config) {
  auto conn = std::make_unique<TSQLConnection>();
  conn->Params() = ConnectionParamsFor(config);
  // The path decides, not the composed text: with a host, an empty path still composes "host/port:".
  if (!config.Database().empty()) conn->Open();
  return conn;
}

std::unique_ptr<TSQLConnection> CloneConnection(const TSQLConnection* source) {
  auto conn = std::make_unique<TSQLConnection>();
  if (!source) return conn;
  conn->SetConnectionName(source->ConnectionName());
  conn->Params() = source->Params();
  conn->Open();
  return conn;
}

}  // namespace zyl
