/*
 * Helpers for schema objects and server values. Each runs on a pooled connection taken for the
 * call, or on a given connection or the calling thread's connection. Every identifier spliced into
 * SQL first passes CheckIdentifier. Generators can be read, created on first use, set and dropped,
 * and GenIdsPositive reserves blocks that never start at or below zero. The server clock is
 * queried once, then derived from the local clock by a stored offset until ResetServerNow clears
 * it.
 */
#include "foundation/data/DatabaseSchema.h"

#include "foundation/data/Connection.h"
#include "foundation/data/DatabaseInfo.h"
#include "foundation/data/FbValue.h"
#include "foundation/data/ThreadConnectionPool.h"
#include "foundation/util/Clock.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <cctype>
#include <mutex>

namespace zyl {

namespace {

// Validates each name and joins them with commas and no spaces; an empty list gives an empty
// string.
std::string JoinIdentifiers(const std::vector<std::string>& names) {
  std::string joined;
  for (const auto& n : names) {
    CheckIdentifier(n);
    if (!joined.empty()) joined += ",";
    joined += n;
  }
  return joined;
}

// An explicit connection wins; otherwise the calling thread's slot is used, and ENoConnection is
// raised when that is empty.
TSQLConnection& SlotOr(TSQLConnection* connection) {
  if (connection) return *connection;
  if (TSQLConnection* slot = ThreadConnection()) return *slot;
  throw ENoConnection("Não foi possível obter uma conexão com o banco de dados para esta thread.");
}

bool HasRow(const std::string& sql, const std::vector<fb::Value>& values = {}) {
  TPooledConnection conn;
  return conn->QueryRow(sql, values).has_value();
}

struct ServerClock {
  std::mutex lock;
  bool measured = false;
  double offset = 0;  // local clock minus server clock, in days
};

ServerClock& TheServerClock() {
  static ServerClock clock;
  return clock;
}

}  // namespace

void CheckIdentifier(const std::string& name) {
  // Accepts 1 to 63 letters, digits, _ or $, not starting with a digit. Example: "CLIENTE_2"
  // passes, while "2CLIENTE", "A-B" or an empty name raise ZylInvalidArgument.
  bool ok = !name.empty() && name.size() <= 63 && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$');
  if (!ok) throw ZylInvalidArgument(Format("Nome inválido para o banco de dados: \"%s\"", name));
}

int64_t GenId(const std::string& generator) {
  CheckIdentifier(generator);
  TPooledConnection conn;
  auto row = conn->QueryRow("SELECT GEN_ID(" + generator + ", 1) FROM RDB$DATABASE");
  // When no row comes back, the result is 0.
  return row ? FbToInt64((*row)[0]) : 0;
}

int64_t GenIdAutoCreate(const std::string& generator) {
  CheckIdentifier(generator);
  TPooledConnection conn;
  try {
    auto row = conn->QueryRow(Format("SELECT GEN_ID(%s, %d) FROM RDB$DATABASE", generator, 1));
    return row ? FbToInt64((*row)[0]) : 0;
  } catch (const fb::Error&) {
    CreateSequence(generator);
    return 0;
  }
}

namespace {

// GEN_ID with the step bound, so every step shares one prepared statement.
int64_t GenIdStep(const std::string& generator, int32_t step) {
  TPooledConnection conn;
  // A generator name cannot be bound, so only the step is a parameter; the cast gives it a type
  // for GEN_ID.
  auto row = conn->QueryRow("SELECT GEN_ID(" + generator + ", CAST(? AS INTEGER)) FROM RDB$DATABASE",
                            {fb::Value(int64_t{step})});
  return row ? FbToInt64((*row)[0]) : 0;
}

}  // namespace

int64_t GenIdPositive(const std::string& generator) {
  return GenIdsPositive(generator, 1);
}

int64_t GenIdsPositive(const std::string& generator, int32_t count) {
  CheckIdentifier(generator);
  // A count below 1 is raised to 1, so GenIdsPositive(x, 0) acts like GenIdPositive(x).
  if (count < 1) count = 1;
  int64_t value = 0;
  try {
    value = GenIdStep(generator, count);
  } catch (const fb::Error&) {
    // Missing: the first use creates it. Any other failure shows again on the read below. One thread of the
    // process creates at a time: threads creating the same generator at once waited on each other's
    // uncommitted catalogue rows for good (the first orders of a busy evening on a fresh database).
    static std::mutex creating;
    const std::lock_guard<std::mutex> one(creating);
    // Checked again under the mutex, because a thread that waited may find that another thread
    // already created it.
    if (!GeneratorExists(generator)) {
      TPooledConnection conn;
      // The connection's own bound on a lock wait: this transaction's wait is one its thread's other
      // transaction may be the cause of, which the engine cannot see as a deadlock.
      fb::TransactionOptions options;
      options.lockTimeoutSeconds = conn->Params().LockTimeout;
      // A separate transaction, committed at once, so the new sequence is there for the GenIdStep
      // retry below.
      std::unique_ptr<fb::Transaction> own = conn->Attachment().StartTransaction(options);
      try {
        conn->Attachment().ExecuteImmediate(*own, "CREATE SEQUENCE " + generator);
        own->Commit();
      } catch (const fb::Error&) {
        own->Rollback();
        // Another program created it meanwhile.
        if (!GeneratorExists(generator)) throw;
      }
    }
    value = GenIdStep(generator, count);
  }
  // A block reaching 0 or below is left unused, as single values are.
  while (value - count + 1 < 1) value = GenIdStep(generator, count);
  return value - count + 1;
}

void CreateSequence(const std::string& name) {
  CheckIdentifier(name);
  TPooledConnection conn;
  conn->ExecuteDirect("CREATE SEQUENCE " + name);
}

void SetGenerator(const std::string& name, int64_t value) {
  CheckIdentifier(name);
  // Creates the sequence first when it is missing, so a new name can be set as well.
  if (!GeneratorExists(name)) CreateSequence(name);
  TPooledConnection conn;
  conn->ExecuteDirect("SET GENERATOR " + name + " TO " + std::to_string(value));
}

void DropGenerator(const std::string& name) {
  CheckIdentifier(name);
  // Dropping a missing generator does nothing.
  if (!GeneratorExists(name)) return;
  TPooledConnection conn;
  conn->ExecuteDirect("DROP GENERATOR " + name);
}

bool GeneratorExists(const std::string& name) {
  // System generators are excluded, and names match regardless of case.
  return HasRow(
      "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE (RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG=0) AND "
      "UPPER(RDB$GENERATOR_NAME)=?",
      {AsciiUpperCase(name)});
}

int64_t MaxIdPlusOne(const std::string& table, const std::string& column, int32_t company) {
  CheckIdentifier(table);
  CheckIdentifier(column);
  // Example: ("Pedido", "Id", 3) gives SELECT COALESCE(MAX(ID), 0) FROM PEDIDO, with WHERE
  // Empresa=3 on the next line; an empty table yields 1. A company of 0 or less drops the filter.
  std::string sql = Format("SELECT COALESCE(MAX(%s), 0) FROM %s", AsciiUpperCase(column), AsciiUpperCase(table));
  if (company > 0) {
    sql += '\n';
    sql += Format(" WHERE Empresa=%d", company);
  }
  TPooledConnection conn;
  auto row = conn->QueryRow(sql);
  return (row ? FbToInt64((*row)[0]) : 0) + 1;
}

bool TableExists(const std::string& name) {
  // Views are found too, since they are stored in RDB$RELATIONS with tables.
  return HasRow("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?", {AsciiUpperCase(name)});
}

bool KeyConstraintExists(const std::string& name) {
  return HasRow(
      "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME=? AND (RDB$UNIQUE_FLAG IS NOT NULL OR "
      "RDB$FOREIGN_KEY IS NOT NULL)",
      {AsciiUpperCase(name)});
}

bool RecordExists(const std::string& table, const std::string& condition) {
  CheckIdentifier(table);
  // Only the table is checked; condition goes into the WHERE clause as given.
  return HasRow(Format("SELECT 1 FROM %s WHERE %s", table, condition));
}

void AddConstraint(const TConstraint& constraint, TSQLConnection* connection) {
  CheckIdentifier(constraint.Table);
  CheckIdentifier(constraint.Name);
  const bool foreign = constraint.Kind == TConstraintKind::ForeignKey;
  // Example: a foreign key FK_A on A(B_ID) referencing B(ID) gives ALTER TABLE A, ADD CONSTRAINT
  // FK_A FOREIGN KEY (B_ID), REFERENCES B (ID), joined by CRLF. Any kind other than ForeignKey
  // becomes a primary key.
  std::string sql = "ALTER TABLE " + constraint.Table + "\r\n" + "ADD CONSTRAINT " + constraint.Name +
                    (foreign ? " FOREIGN KEY " : " PRIMARY KEY") + "(" + JoinIdentifiers(constraint.Columns) + ")";
  if (foreign) {
    CheckIdentifier(constraint.ReferencedTable);
    sql += "\r\nREFERENCES " + constraint.ReferencedTable + " (" + JoinIdentifiers(constraint.ReferencedColumns) + ")";
    // Only an OnUpdate of 2 adds ON UPDATE CASCADE; other values add no update rule.
    if (constraint.OnUpdate == 2) sql += "\r\nON UPDATE CASCADE";
    if (constraint.OnDeleteCascade) sql += "\r\nON DELETE CASCADE";
  }
  SlotOr(connection).ExecuteDirect(sql);
}

void DropNotNull(const std::string& table, const std::string& column, TSQLConnection* connection) {
  CheckIdentifier(table);
  CheckIdentifier(column);
  TSQLConnection& conn = SlotOr(connection);
  const TDatabaseInfo info(&conn);
  // Engines whose version does not start with "2.5" use ALTER ... DROP NOT NULL. On 2.5 the
  // catalogue flag is cleared directly, with the names bound as given and compared exactly.
  if (info.EngineVersion.rfind("2.5", 0) != 0) {
    conn.ExecuteDirect(Format("ALTER TABLE %s ALTER %s DROP NOT NULL", table, column));
  } else {
    conn.ExecuteDirect(
        "UPDATE RDB$RELATION_FIELDS SET RDB$NULL_FLAG = 0 WHERE RDB$FIELD_NAME=? AND RDB$RELATION_NAME=?",
        {column, table});
  }
}

std::string GetEngineVersion(TSQLConnection& connection) {
  auto row = connection.QueryRow("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database");
  // An empty string is returned when no row comes back.
  return row ? FbToText((*row)[0]) : std::string();
}

void SetContextVariable(TSQLConnection& connection, const std::string& nameSpace, const std::string& name,
                        const std::string& value) {
  // Sent as a SELECT because RDB$SET_CONTEXT is a function; its result is not used.
  connection.QueryRow(
      "SELECT RDB$SET_CONTEXT(CAST(? AS VARCHAR(80)), CAST(? AS VARCHAR(80)), CAST(? AS VARCHAR(255))) "
      "FROM RDB$DATABASE",
      {nameSpace, name, value});
}

TDateTime ServerNow() {
  ServerClock& clock = TheServerClock();
  std::lock_guard<std::mutex> guard(clock.lock);
  // After the first measurement no query runs: server time is local time minus the stored offset,
  // so changing the local clock shifts it too.
  if (clock.measured) return Now() - clock.offset;
  TPooledConnection conn;
  auto row = conn->QueryRow("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE");
  const TDateTime server = row ? FbToDateTime((*row)[0]) : TDateTime();
  // Example: local 10:00:30 against server 10:00:00 stores 30 seconds as a fraction of a day,
  // which later calls subtract.
  clock.offset = Now() - server;
  clock.measured = true;
  return server;
}

void ResetServerNow() {
  ServerClock& clock = TheServerClock();
  std::lock_guard<std::mutex> guard(clock.lock);
  // Clearing measured makes the next ServerNow query the server again, as Connect does after
  // reopening.
  clock.measured = false;
  clock.offset = 0;
}

}  // namespace zyl
