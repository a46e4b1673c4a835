#pragma once

// The local Firebird server, for tests that need two processes on one database (the embedded
// engine gives one process the file to itself). scripts/test starts it; a test that needs it
// begins with MARDO_REQUIRE_FIREBIRD_SERVER(), which skips the test when it is not usable.
//   MARDO_TEST_FB_PASSWORD  the SYSDBA password of the test server (set by scripts/test)
//   MARDO_TEST_FB_DIR       folder of the server's test databases (default /tmp/mardo-fb-test)

#include "platform/fb/Attachment.h"

#include <gtest/gtest.h>

#include <string>

namespace mardo::test {

// Why the server cannot be used, or empty when it can (checked once per program).
const std::string& ServerUnavailable();

// A new database with the whole schema in the server's folder, named as clients reach it over
// the server ("localhost:/folder/file.fdb"); removed when the test program ends. extraSql runs after
// the schema, as for FreshDatabase.
std::string FreshServerDatabase(const std::string& extraSql = {});

// Connection parameters (SYSDBA and the test password) for a database named as above.
fb::ConnectParams ServerParams(const std::string& database);

// Runs a script with isql-fb, a second process, on a database over the server. Returns the exit
// status; the output (stdout and stderr) goes to `output` when given.
int RunIsql(const std::string& database, const std::string& script, std::string* output = nullptr);

}  // namespace mardo::test

#define MARDO_REQUIRE_FIREBIRD_SERVER()                                                          \
  do {                                                                                           \
    if (!::mardo::test::ServerUnavailable().empty())                                             \
      GTEST_SKIP() << "needs the local Firebird server: " << ::mardo::test::ServerUnavailable(); \
  } while (0)
