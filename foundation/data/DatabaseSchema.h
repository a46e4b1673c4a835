#pragma once

// Generators, existence tests, small schema changes, context variables and the server's clock.
// Names that go into statement text (generators, tables, columns, constraints) must be plain identifiers.

#include "foundation/data/TableList.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <string>

namespace zyl {

class TSQLConnection;

// The next value of the generator (read as BIGINT); a missing generator raises the engine's error.
int64_t GenId(const std::string& generator);
// GenId that creates a missing generator and then answers 0.
int64_t GenIdAutoCreate(const std::string& generator);
// The next value of the generator, which is created first when missing, in a transaction of its own so that
// a rollback of the caller's work keeps it. Never 0 or below: such values are skipped.
int64_t GenIdPositive(const std::string& generator);
// The first of `count` (at least 1) consecutive values of the generator, all above 0, taken in one call as
// GenIdPositive takes one: the ids of a batch of rows.
int64_t GenIdsPositive(const std::string& generator, int32_t count);
void CreateSequence(const std::string& name);
// Creates the generator when missing, then sets it.
void SetGenerator(const std::string& name, int64_t value);
void DropGenerator(const std::string& name);
bool GeneratorExists(const std::string& name);
// MAX(column) + 1 of the table (1 when empty), scoped by Empresa when company is above 0.
int64_t MaxIdPlusOne(const std::string& table, const std::string& column, int32_t company = 0);
bool TableExists(const std::string& name);
bool KeyConstraintExists(const std::string& name);
// True when "SELECT 1 FROM table WHERE condition" returns a row. The condition is SQL text written by the
// program; outside values must reach it through the quoting routine.
bool RecordExists(const std::string& table, const std::string& condition);
// Adds the key on the given connection, or on the calling thread's connection slot.
void AddConstraint(const TConstraint& constraint, TSQLConnection* connection = nullptr);
void DropNotNull(const std::string& table, const std::string& column, TSQLConnection* connection = nullptr);
std::string GetEngineVersion(TSQLConnection& connection);
void SetContextVariable(TSQLConnection& connection, const std::string& nameSpace, const std::string& name,
                        const std::string& value);

// The database server's date and time: measured once per process against the local clock, then derived
// from the local clock and that offset without asking the server again.
TDateTime ServerNow();
// Forgets the measured offset (tests; a process that changes databases).
void ResetServerNow();

// Raises ZylInvalidArgument unless the text is a plain SQL identifier (letters, digits, '_' and '$', at most
// 63 characters, not starting with a digit).
void CheckIdentifier(const std::string& name);

}  // namespace zyl
