#pragma once

// The server's access to the ERP database: opening it at start-up through the database manager (one
// attempt, no upgrade, schema release 928 only), and three small facilities for the handlers on top of the
// data layer: run a statement, open a query, hold a transaction. Everything here refuses to work before the
// database is initialised and after it is finalised.

#include "api/app/MardoTransaction.h"
#include "foundation/data/DatabaseConfig.h"
#include "foundation/data/Query.h"
#include "foundation/util/Exception.h"
#include "foundation/util/Format.h"

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mardo {

// The database's schema release is not the one this program needs.
ZYL_DECLARE_EXCEPTION(EDatabaseIncompativel, zyl::ZylException);
// The database is not initialised, or a transaction is used after it ended.
ZYL_DECLARE_EXCEPTION(EDatabaseNotInitialized, zyl::ZylException);

// Seconds a request's statement waits for a row another transaction holds (a waiter posting to the table
// being cancelled, a desktop program holding the order) before it gives up with the engine's lock time-out.
// A lock held in order is held for one short transaction, far below this.
inline constexpr int kEsperaMaximaPorTrava = 5;

// The answer for the database engine's error of a lost link, whichever layer it came through; nothing for
// any other failure. Installed as the HTTP answers' failure mapper by InitializeDatabase.
std::optional<std::string> MensagemDeFalhaDoBanco(const std::exception& erro);

// Opens the database with the settings: main connection, database manager (pool and cross-process event
// bus), one connection attempt, the schema-release check, the mapper above. Nothing when already initialised. On
// failure everything built is freed again and the failure passes on (EDatabaseIncompativel when the release differs).
// Main thread only, before the server starts.
void InitializeDatabase(const zyl::IDatabaseConfigPtr& settings);
// Releases the process-wide session, then frees the manager and the connection. Nothing when not
// initialised. Main thread only, after the server stopped.
void FinalizeDatabase();
bool IsDatabaseInitialized();
// Raises EDatabaseNotInitialized "Banco de dados não inicializado." (after logging the state) when the
// database is not initialised.
void EnsureDatabaseInitialized();

// The statement text: the format as it stands without arguments; otherwise each '?' takes, argument by
// argument, the form that suits the argument (integers in digits, floats with two decimals and '.', texts as
// quoted literals with their quotes doubled), then the format's own directives are filled, texts again with
// their quotes doubled (so "'%s'" in the format is safe as well).
std::string BuildStatementList(std::string_view format, std::span<const zyl::FormatArg> args);
template <typename... Args>
std::string BuildStatement(std::string_view format, const Args&... args) {
  const std::array<zyl::FormatArg, sizeof...(Args)> list{zyl::FormatArg(args)...};
  return BuildStatementList(format, list);
}

// Runs the built statement on a new query of the calling thread's pooled connection; rows affected.
int64_t ExecuteFmtList(std::string_view format, std::span<const zyl::FormatArg> args);
template <typename... Args>
int64_t ExecuteFmt(std::string_view format, const Args&... args) {
  const std::array<zyl::FormatArg, sizeof...(Args)> list{zyl::FormatArg(args)...};
  return ExecuteFmtList(format, list);
}

// Opens the statement on a new query of the calling thread's pooled connection.
zyl::IQueryPtr Open(const std::string& sql);
zyl::IQueryPtr OpenFmtList(std::string_view format, std::span<const zyl::FormatArg> args);
template <typename... Args>
zyl::IQueryPtr OpenFmt(std::string_view format, const Args&... args) {
  const std::array<zyl::FormatArg, sizeof...(Args)> list{zyl::FormatArg(args)...};
  return OpenFmtList(format, list);
}

// A new transaction on the calling thread's pooled connection.
IMardoTransactionPtr BeginTransaction();

}  // namespace mardo
