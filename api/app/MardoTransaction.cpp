#include "api/app/MardoTransaction.h"

#include "api/app/MardoDatabase.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/log/LogManager.h"

#include <utility>

namespace mardo {

TMardoTransaction::TMardoTransaction() {
  EnsureDatabaseInitialized();
  connection_ = zyl::AcquireConnection();
  zyl::SetThreadConnection(connection_);
  try {
    zyl::StartTransaction();
  } catch (...) {
    zyl::ReleaseConnection(connection_);
    zyl::SetThreadConnection(nullptr);
    throw;
  }
  active_ = true;
}

TMardoTransaction::~TMardoTransaction() {
  if (!active_) return;
  try {
    Rollback();
  } catch (const std::exception& e) {
    zyl::RootLogger()->ErrorFmt("Falha ao desfazer transação: %s", e.what());
  }
}

void TMardoTransaction::EnsureActive() const {
  if (!active_) throw EDatabaseNotInitialized("Transassão não está ativa.");
}

zyl::IQueryPtr TMardoTransaction::NewQuery() const {
  // On its own thread the query holds the pooled connection itself, so it stays usable after the end.
  zyl::IQueryPtr query = zyl::NewQuery();
  if (&query->Connection() == connection_) return query;
  return zyl::NewQuery(connection_);
}

int64_t TMardoTransaction::Execute(const std::string& sql) {
  EnsureActive();
  zyl::IQueryPtr query = NewQuery();
  query->SetSQL(sql);
  return query->ExecSQL();
}

int64_t TMardoTransaction::ExecuteFmtList(std::string_view format, std::span<const zyl::FormatArg> args) {
  EnsureActive();
  return Execute(BuildStatementList(format, args));
}

zyl::IQueryPtr TMardoTransaction::Open(const std::string& sql) {
  EnsureActive();
  zyl::IQueryPtr query = NewQuery();
  query->SetSQL(sql);
  query->Open();
  return query;
}

zyl::IQueryPtr TMardoTransaction::OpenFmtList(std::string_view format, std::span<const zyl::FormatArg> args) {
  EnsureActive();
  return Open(BuildStatementList(format, args));
}

void TMardoTransaction::Commit() {
  if (!active_) return;
  zyl::SetThreadConnection(connection_);
  zyl::Commit();  // a failed commit leaves the transaction active for the rollback
  zyl::ReleaseConnection(std::exchange(connection_, nullptr));
  active_ = false;
  zyl::SetThreadConnection(nullptr);
}

void TMardoTransaction::Rollback() {
  if (!active_) return;
  zyl::TSQLConnection* connection = std::exchange(connection_, nullptr);
  active_ = false;
  zyl::SetThreadConnection(connection);
  try {
    // An inner rollback or a failed commit may have ended the engine's transaction already.
    if (connection->InTransaction()) zyl::Rollback();
  } catch (...) {
    zyl::ReleaseConnection(connection);
    zyl::SetThreadConnection(nullptr);
    throw;
  }
  zyl::ReleaseConnection(connection);
  zyl::SetThreadConnection(nullptr);
}

}  // namespace mardo
