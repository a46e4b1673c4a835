#pragma once

// Databases for tests: each test program gets its own files, copied from a template that is built
// once from db/schema (and rebuilt when the schema changes), so programs run in parallel.

#include "platform/fb/Attachment.h"

#include <memory>
#include <string>

namespace mardo::test {

// Every db/schema/*.sql, in name order, as one script.
std::string SchemaScript();

// Every db/demo/*.sql in name order, as one script (what scripts/run loads after the schema).
std::string DemoScript();

// A new database file with the whole schema; removed when the test program ends.
// extraSql runs after the schema (test-only tables, rows).
std::string FreshDatabase(const std::string& extraSql = {});

// Connection parameters for a database file made by FreshDatabase.
fb::ConnectParams ParamsFor(const std::string& path);

// The program's shared database (created on first use).
const std::string& SharedDatabase();

// Attaches to the shared database.
std::unique_ptr<fb::Attachment> AttachShared();

// A temporary folder of this test program, removed when it ends.
const std::string& TempDir();

}  // namespace mardo::test
