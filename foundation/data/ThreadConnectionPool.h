#pragma once

// One connection per thread: the main thread uses the main connection, every other thread a clone of it,
// counted by reference, so all data objects of a thread share one connection and one transaction.

#include "foundation/data/Connection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zyl {

// The operating system's id of the calling thread.
int32_t CurrentThreadId();
bool IsMainThread();

// The calling thread's connection slot: the connection its transaction procedures work on.
TSQLConnection* ThreadConnection();
void SetThreadConnection(TSQLConnection* connection);
// The calling thread's transaction descriptor (the main thread starts with id 1, read committed).
TTransactionDesc& ThreadTransactionDesc();

struct TConnectionThreadInfo {
  TConnectionThreadInfo(int32_t threadId, std::unique_ptr<TSQLConnection> connection);
  ~TConnectionThreadInfo();  // closes the connection; clears the destroying thread's slot if it held it
  // Changed only by the owning thread; atomic because a refused release of another thread reads it.
  std::atomic<int32_t> RefCount = 1;
  int32_t ThreadId;
  std::unique_ptr<TSQLConnection> Connection;
  // fb::ConnectionLosses() when the connection was last known sound (owning thread only).
  uint64_t LossesSeen = 0;
};

class TThreadConnectionPool {
public:
  explicit TThreadConnectionPool(TSQLConnection* mainConnection);
  ~TThreadConnectionPool();
  TThreadConnectionPool(const TThreadConnectionPool&) = delete;
  TThreadConnectionPool& operator=(const TThreadConnectionPool&) = delete;

  // The calling thread's connection: the main connection on the main thread, else the thread's clone
  // (cloned on first use). Null when cloning failed; callers must not go on without a connection.
  TSQLConnection* Acquire();
  // Gives back what Acquire handed out; the clone is closed when its thread's count reaches 0.
  // A release from a thread other than the owner is refused and logged.
  void Release(TSQLConnection* connection);

  // At a point of the calling thread where none of its work holds its connection (no transaction, statement
  // or result set: the start of a request), a broken connection is attached anew in place, so the thread
  // serves again once the database is back. After a link was found lost anywhere in the process, an idle
  // connection is first pinged, so that it is not the next request that finds its link gone. True when it did;
  // ENoConnection while the database is away (the connection stays broken for the next try). Nothing on the main thread
  // or inside a transaction.
  bool RenewIfBroken();

  TSQLConnection* MainConnection() const { return mainConnection_; }
  size_t EntryCount() const;

  // Called with each new clone (the database manager sets context variables with it).
  std::function<void(TSQLConnection&)> OnNewConnection;

private:
  // The calling thread's entry, or null.
  TConnectionThreadInfo* OwnEntry();
  // Removes the calling thread's entry (its count reached 0) and closes its connection outside the lock.
  void Remove(TConnectionThreadInfo* entry);

  TSQLConnection* mainConnection_;
  // Told apart from every other pool of the process, also one made later at the same address: a thread's
  // cached entry counts only for the pool that made it.
  const uint64_t serial_;
  mutable std::mutex lock_;  // guards the list; the owner's own acquires and releases do without it
  std::vector<std::unique_ptr<TConnectionThreadInfo>> entries_;
};

// The process-wide pool (created and freed by the database manager). Null before it exists.
TThreadConnectionPool* ThreadConnectionPool();
void SetThreadConnectionPool(TThreadConnectionPool* pool);

// Acquire of the process-wide pool; raises ENoConnection when there is no pool or no connection.
TSQLConnection* AcquireConnection();
// Release of the process-wide pool (nothing when there is none).
void ReleaseConnection(TSQLConnection* connection);

// Holds the calling thread's pooled connection for the life of a data object.
class TPooledConnection {
public:
  TPooledConnection() : connection_(AcquireConnection()) {}
  ~TPooledConnection() { ReleaseConnection(connection_); }
  TPooledConnection(const TPooledConnection&) = delete;
  TPooledConnection& operator=(const TPooledConnection&) = delete;
  TSQLConnection& operator*() const { return *connection_; }
  TSQLConnection* operator->() const { return connection_; }
  TSQLConnection* Get() const { return connection_; }

private:
  TSQLConnection* connection_;
};

// The process-wide transaction procedures: start, commit and roll back the transaction of the connection
// in the calling thread's slot with the thread's descriptor. Replaceable; always call them through these.
struct TTransactionProcedures {
  std::function<void()> StartTransaction;
  std::function<void()> Commit;
  std::function<void()> Rollback;
};
TTransactionProcedures& TransactionProcedures();

void StartTransaction();
void Commit();
void Rollback();

// Runs the work in the transaction of the calling thread's connection when one is active, else in one of its
// own that is committed after the work, or rolled back when the work fails. A transaction of the caller is
// the caller's to end.
void RunInTransaction(const std::function<void()>& work);

}  // namespace zyl
