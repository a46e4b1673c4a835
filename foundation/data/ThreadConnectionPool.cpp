#include "foundation/data/ThreadConnectionPool.h"

#include "foundation/log/LogManager.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace zyl {

namespace {

// Static initialisation runs on the process's main thread.
const std::thread::id kMainThread = std::this_thread::get_id();

thread_local TSQLConnection* tlsConnection = nullptr;
thread_local TTransactionDesc tlsDesc{std::this_thread::get_id() == kMainThread ? 1 : 0,
                                      TIsolationLevel::ReadCommitted};

std::atomic<TThreadConnectionPool*> processPool{nullptr};
std::atomic<uint64_t> poolSerials{0};

// The calling thread's entry in a pool, so that its acquires and releases take no lock and make no system
// call. Only the owning thread writes it.
struct TThreadEntry {
  uint64_t Pool = 0;  // serial of the pool the entry belongs to
  TConnectionThreadInfo* Entry = nullptr;
};
thread_local TThreadEntry tlsEntry;
thread_local int32_t tlsThreadId = 0;

const char* const kNoPool = "Pool de conexões com o banco de dados não foi criado.";
const char* const kNoConnection = "Não foi possível obter uma conexão com o banco de dados para esta thread.";
const char* const kDatabaseAway = "Banco de dados indisponível: a conexão foi perdida e ainda não pôde ser refeita.";

TSQLConnection& SlotConnection() {
  if (!tlsConnection) throw ENoConnection(kNoConnection);
  return *tlsConnection;
}

void DefaultStartTransaction() {
  TSQLConnection& conn = SlotConnection();
  if (!conn.InTransaction()) tlsDesc = {CurrentThreadId(), TIsolationLevel::ReadCommitted};
  conn.StartTransaction(tlsDesc);  // nested: counted, no second transaction
}

void DefaultCommit() {
  SlotConnection().Commit(tlsDesc);
}

void DefaultRollback() {
  SlotConnection().Rollback(tlsDesc);
}

}  // namespace

int32_t CurrentThreadId() {
  if (tlsThreadId == 0) tlsThreadId = static_cast<int32_t>(::gettid());
  return tlsThreadId;
}

bool IsMainThread() {
  return std::this_thread::get_id() == kMainThread;
}

TSQLConnection* ThreadConnection() {
  return tlsConnection;
}

void SetThreadConnection(TSQLConnection* connection) {
  tlsConnection = connection;
}

TTransactionDesc& ThreadTransactionDesc() {
  return tlsDesc;
}

TConnectionThreadInfo::TConnectionThreadInfo(int32_t threadId, std::unique_ptr<TSQLConnection> connection)
    : ThreadId(threadId), Connection(std::move(connection)), LossesSeen(fb::ConnectionLosses()) {
  tlsConnection = Connection.get();
}

TConnectionThreadInfo::~TConnectionThreadInfo() {
  if (tlsConnection == Connection.get()) tlsConnection = nullptr;
}

TThreadConnectionPool::TThreadConnectionPool(TSQLConnection* mainConnection)
    : mainConnection_(mainConnection), serial_(++poolSerials) {}

TThreadConnectionPool::~TThreadConnectionPool() {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.clear();
}

TSQLConnection* TThreadConnectionPool::Acquire() {
  if (IsMainThread()) return mainConnection_;
  if (tlsEntry.Pool == serial_ && tlsEntry.Entry) {
    TConnectionThreadInfo& entry = *tlsEntry.Entry;
    entry.RefCount.fetch_add(1, std::memory_order_relaxed);
    tlsConnection = entry.Connection.get();
    return entry.Connection.get();
  }
  const int32_t self = CurrentThreadId();
  {
    // The slot serves another pool: this thread's entry here, if it has one, is in the list.
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& entry : entries_) {
      if (entry->ThreadId == self) {
        ++entry->RefCount;
        tlsEntry = {serial_, entry.get()};
        tlsConnection = entry->Connection.get();
        return entry->Connection.get();
      }
    }
  }
  // Cloning attaches to the database; only this thread can add its own entry, so no lock is needed meanwhile.
  std::unique_ptr<TSQLConnection> clone;
  try {
    clone = CloneConnection(mainConnection_);
  } catch (const std::exception&) {
    return nullptr;
  }
  TSQLConnection* result = clone.get();
  {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back(std::make_unique<TConnectionThreadInfo>(self, std::move(clone)));
    tlsEntry = {serial_, entries_.back().get()};
  }
  if (OnNewConnection) {
    try {
      OnNewConnection(*result);
    } catch (...) {
      Release(result);
      throw;
    }
  }
  return result;
}

void TThreadConnectionPool::Release(TSQLConnection* connection) {
  if (!connection || connection == mainConnection_) return;
  if (tlsEntry.Pool == serial_ && tlsEntry.Entry && tlsEntry.Entry->Connection.get() == connection) {
    if (tlsEntry.Entry->RefCount.fetch_sub(1, std::memory_order_relaxed) == 1) Remove(tlsEntry.Entry);
    return;
  }
  const int32_t self = CurrentThreadId();
  int32_t owner = 0, count = 0;
  bool refused = false;
  std::unique_ptr<TConnectionThreadInfo> freed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& entry) { return entry->Connection.get() == connection; });
    if (it == entries_.end()) return;
    if ((*it)->ThreadId == self) {
      if (--(*it)->RefCount == 0) {
        freed = std::move(*it);
        entries_.erase(it);
        if (tlsEntry.Entry == freed.get()) tlsEntry = {};
      }
    } else {
      refused = true;
      owner = (*it)->ThreadId;
      count = (*it)->RefCount.load();
    }
  }
  // Closing the connection and logging happen outside the lock.
  freed.reset();
  if (!refused) return;
  // On the ROOT logger: a logger of its own would have no appenders and the warning would vanish.
  RootLogger()->WarnFmt(
      "TThreadConnectionPool.%s bloqueado: thread %d tentou liberar conexao pertencente a thread %d (RefCount "
      "atual=%d). Operacao ignorada para evitar fechar/liberar uma conexao em uso por outra thread.",
      "Dispose", self, owner, count);
}

TConnectionThreadInfo* TThreadConnectionPool::OwnEntry() {
  if (tlsEntry.Pool == serial_ && tlsEntry.Entry) return tlsEntry.Entry;
  const int32_t self = CurrentThreadId();
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& entry : entries_)
    if (entry->ThreadId == self) return entry.get();
  return nullptr;
}

bool TThreadConnectionPool::RenewIfBroken() {
  if (IsMainThread()) return false;
  TConnectionThreadInfo* entry = OwnEntry();
  if (!entry) return false;
  TSQLConnection& connection = *entry->Connection;
  if (connection.InTransaction()) return false;
  const uint64_t losses = fb::ConnectionLosses();
  if (entry->LossesSeen != losses && connection.Connected() && !connection.Broken()) {
    try {
      connection.Attachment().Ping();
    } catch (const fb::Error&) {
      // Broken now: attached anew below.
    }
  }
  entry->LossesSeen = losses;
  if (!connection.Broken()) return false;
  try {
    connection.Reconnect();
  } catch (const std::exception& e) {
    RootLogger()->WarnFmt("Conexao com o banco de dados da thread %d nao refeita: %s", CurrentThreadId(), e.what());
    throw ENoConnection(kDatabaseAway);
  }
  if (OnNewConnection) OnNewConnection(connection);
  RootLogger()->InfoFmt("Conexao com o banco de dados da thread %d refeita", CurrentThreadId());
  return true;
}

void TThreadConnectionPool::Remove(TConnectionThreadInfo* entry) {
  std::unique_ptr<TConnectionThreadInfo> freed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.get() == entry; });
    if (it == entries_.end()) return;
    freed = std::move(*it);
    entries_.erase(it);
  }
  tlsEntry = {};
  freed.reset();
}

size_t TThreadConnectionPool::EntryCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

TThreadConnectionPool* ThreadConnectionPool() {
  return processPool.load();
}

void SetThreadConnectionPool(TThreadConnectionPool* pool) {
  processPool.store(pool);
}

TSQLConnection* AcquireConnection() {
  TThreadConnectionPool* pool = processPool.load();
  if (!pool) throw ENoConnection(kNoPool);
  TSQLConnection* conn = pool->Acquire();
  if (!conn) throw ENoConnection(kNoConnection);
  return conn;
}

void ReleaseConnection(TSQLConnection* connection) {
  if (TThreadConnectionPool* pool = processPool.load()) pool->Release(connection);
}

TTransactionProcedures& TransactionProcedures() {
  static TTransactionProcedures procedures{DefaultStartTransaction, DefaultCommit, DefaultRollback};
  return procedures;
}

void StartTransaction() {
  TransactionProcedures().StartTransaction();
}

void Commit() {
  TransactionProcedures().Commit();
}

void Rollback() {
  TransactionProcedures().Rollback();
}

void RunInTransaction(const std::function<void()>& work) {
  TSQLConnection* connection = ThreadConnection();
  const bool own = !(connection && connection->InTransaction());
  if (own) StartTransaction();
  try {
    work();
    if (own) Commit();
  } catch (...) {
    if (own && connection && connection->InTransaction()) Rollback();
    throw;
  }
}

}  // namespace zyl
