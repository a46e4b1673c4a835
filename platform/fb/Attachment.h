#pragma once

// A connection to a Firebird database, its transactions and statements.
// A plain file path opens the database in-process (embedded engine); "host/port:path" goes over TCP.

#include "platform/fb/Client.h"
#include "platform/fb/Handshake.h"
#include "platform/fb/LinkWatch.h"
#include "platform/fb/Value.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fb {

struct ConnectParams {
  std::string database;  // a file path, or "host[/port]:path"
  std::string user = "SYSDBA";
  std::string password;
  std::string role;
  std::string charset = "UTF8";
  // On a server: a call still without an answer after this many seconds counts the link as silent and fails
  // as on a cut one (see LinkWatch.h); an attach waits as long for the host's handshake, and as long again for
  // the server's first answer. 0: calls wait as long as the link stays open.
  int silentLinkSeconds = 0;
  // With a bound, how the server's host name is looked up (once per attach, before the bound begins); empty:
  // the system's resolver. Without a bound the client looks it up itself.
  Resolver resolve;
};

enum class Isolation { ReadCommitted, Snapshot };

struct TransactionOptions {
  Isolation isolation = Isolation::ReadCommitted;
  bool readOnly = false;
  bool wait = true;
  int lockTimeoutSeconds = 0;  // with wait: 0 waits forever
};

class Attachment;
class Statement;

class Transaction {
public:
  ~Transaction();  // rolls back when still active
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit();
  void CommitRetaining();
  void Rollback();
  bool Active() const { return tra_ != nullptr; }
  Firebird::ITransaction* Raw() const { return tra_; }

private:
  friend class Attachment;
  Transaction(Attachment& att, Firebird::ITransaction* tra);
  // Its own reference: a transaction may be let go, or even committed, after its attachment is gone.
  std::shared_ptr<WatchedLink> link_;
  Firebird::ITransaction* tra_;
};

// Column description of a result set or of a statement's parameters.
struct Column {
  std::string name;      // alias as the select names it (upper case unless quoted)
  std::string field;     // source column, when it is one
  std::string relation;  // source table, when there is one
  unsigned type = 0;     // SQL_* type without the null bit
  int subType = 0;
  int scale = 0;
  unsigned length = 0;  // bytes
  unsigned charSet = 0;
  bool nullable = true;
};

// Where each column of a message sits in its buffer.
struct MessageLayout {
  std::vector<unsigned> offsets, nullOffsets;
  unsigned length = 0;
};

class ResultSet {
public:
  ~ResultSet();
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  // Moves to the next row; false at the end.
  bool Next();
  void Close();

  size_t ColumnCount() const { return columns_.size(); }
  const Column& ColumnAt(size_t index) const { return columns_.at(index); }
  // Index of the column named so (case-insensitive), or -1.
  int ColumnIndex(const std::string& name) const;

  bool IsNull(size_t index) const;
  Value Get(size_t index) const;
  Value Get(const std::string& name) const;

private:
  friend class Statement;
  // Takes a reference of meta; columns and layout are the statement's description of it.
  ResultSet(Attachment& att, Transaction& tra, Firebird::IResultSet* rs, Firebird::IMessageMetadata* meta,
            const std::vector<Column>& columns, const MessageLayout& layout);

  Attachment& att_;
  std::shared_ptr<WatchedLink> link_;  // its own reference, as the transaction's
  Transaction& tra_;
  Firebird::IResultSet* rs_;
  Firebird::IMessageMetadata* meta_;
  std::vector<Column> columns_;
  std::vector<unsigned> offsets_, nullOffsets_;
  std::vector<unsigned char> buffer_;
};

class Statement {
public:
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  const std::string& Sql() const { return sql_; }
  size_t ParamCount() const { return params_.size(); }
  const Column& ParamAt(size_t index) const { return paramColumns_.at(index); }
  // Binds a value to the 0-based parameter; values keep their own type and the engine converts.
  void Bind(size_t index, Value value);
  void ClearBindings();

  // Runs a statement that returns no cursor; returns the rows it touched.
  // A singleton output (RETURNING, EXECUTE PROCEDURE) is left in Output().
  uint64_t Execute(Transaction& tra);
  const std::vector<Value>& Output() const { return output_; }
  const std::vector<Column>& OutputColumns() const { return outputColumns_; }

  // Opens the cursor of a select. The result set must not outlive the statement or transaction.
  std::unique_ptr<ResultSet> Open(Transaction& tra);

  // isc_info_sql_stmt_* of the prepared statement.
  unsigned Type() const { return type_; }
  // The engine's plan of the prepared statement, as isql's SET PLAN prints it (one "PLAN ..." per stream).
  std::string Plan() const;

private:
  friend class Attachment;
  // How one parameter travels: its value's own type, so the engine converts to the declared one.
  struct ParamShape {
    unsigned type = 0, length = 0, charSet = 0;
    int scale = 0, subType = 0;
    bool operator==(const ParamShape&) const = default;
  };
  Statement(Attachment& att, Transaction& tra, const std::string& sql);
  // Fills inBuffer_ with the bound values; the metadata is rebuilt only when a value needs another shape.
  Firebird::IMessageMetadata* BuildInput(Transaction& tra);
  ParamShape ShapeOf(size_t index) const;

  Attachment& att_;
  std::shared_ptr<WatchedLink> link_;  // its own reference, as the transaction's
  std::string sql_;
  Firebird::IStatement* stmt_ = nullptr;
  unsigned type_ = 0;
  std::vector<Column> paramColumns_;
  std::vector<Value> params_;
  std::vector<Column> outputColumns_;
  std::vector<Value> output_;
  Firebird::IMessageMetadata* inMeta_ = nullptr;
  std::vector<ParamShape> inShapes_;
  MessageLayout inLayout_;
  std::vector<unsigned char> inBuffer_;
  Firebird::IMessageMetadata* outMeta_ = nullptr;
  MessageLayout outLayout_;
  std::vector<unsigned char> outBuffer_;
};

class Attachment {
public:
  // Creates a new database file (page size 8 KiB) with the given default character set.
  // Attaches and creations run one at a time in the process, in the order they came: the client library's
  // attach is not thread-safe (it reads the user database with getpwuid). On a server with a bound, the host's
  // name is looked up first, outside that turn, and the client is sent to the first of its addresses to
  // answer the handshake (see Handshake.h); an attach whose addresses all leave the handshake unanswered, or
  // whose link is silent until the server's first answer, fails after the bound as a lost link; those that
  // waited behind it for the same database fail with it.
  static std::unique_ptr<Attachment> Create(const ConnectParams& params, const std::string& defaultCharset = "WIN1252");
  static std::unique_ptr<Attachment> Attach(const ConnectParams& params);
  ~Attachment();  // detaches, ignoring failures
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  void Detach();
  void Drop();

  std::unique_ptr<Transaction> StartTransaction(const TransactionOptions& options = {});
  void ExecuteImmediate(Transaction& tra, const std::string& sql);
  std::unique_ptr<Statement> Prepare(Transaction& tra, const std::string& sql);

  // One-off conveniences: execute with values bound in order.
  uint64_t Execute(Transaction& tra, const std::string& sql, const std::vector<Value>& values = {});
  // The first row of a select, or nothing.
  std::optional<std::vector<Value>> QueryRow(Transaction& tra, const std::string& sql,
                                             const std::vector<Value>& values = {});

  // Engine version text, such as "3.0.11".
  std::string ServerVersion();
  // CURRENT_CONNECTION of this attachment.
  int64_t AttachmentId();

  // True once a call on it failed with a connection-level error (Error::ConnectionLost), or the watch cut
  // its silent link: its link is gone for good and it must be replaced.
  bool Broken() const { return broken_.load(std::memory_order_relaxed) || (link_ && link_->Cut()); }
  // From any thread: the operation running on it fails at once with the engine's cancellation error (a
  // statement waiting on a lock included). False when the engine refused (nothing was running), and at once
  // on a link the watch cut: its abort ends the call.
  bool CancelOperation();
  // A round trip to the database; a lost link raises the error and marks it broken.
  void Ping();

  Firebird::IAttachment* Raw() const { return att_; }
  const ConnectParams& Params() const { return params_; }
  // The watched link of an attachment on a server with a bound; null otherwise. Mark each call with LinkCall.
  WatchedLink* Link() const { return link_.get(); }
  const std::shared_ptr<WatchedLink>& SharedLink() const { return link_; }
  // Status::Check that also marks the attachment broken on a connection-level error.
  void Check(Status& st);

private:
  Attachment(Firebird::IAttachment* att, ConnectParams params, std::shared_ptr<WatchedLink> link)
      : att_(att), params_(std::move(params)), link_(std::move(link)) {}
  // Runs the provider's attach or create of a database text with the process's attach turn and, on a server,
  // the link's watch.
  template <class Open>
  static std::unique_ptr<Attachment> Opened(const ConnectParams& params, Open&& open);
  Firebird::IAttachment* att_;
  ConnectParams params_;
  std::shared_ptr<WatchedLink> link_;
  std::atomic<bool> broken_{false};
};

// How many attachments of the process were found broken so far: a connection kept idle since an earlier
// count may have lost its link too.
uint64_t ConnectionLosses();

// True when the database text names a server ("host:path", "host/port:path", "inet://...").
bool IsRemote(const std::string& database);

}  // namespace fb
