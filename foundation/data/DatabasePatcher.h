#pragma once

// Runs schema upgrades on the main connection: single statements, and SQL scripts that the build embeds
// into the program (db/patches/*.sql, each under its file name without extension). Scripts are split as
// isql reads them; schema statements are committed and followed by a reconnect, so later statements see
// the new schema on a fresh attachment; comment directives keep parts that apply to some engine versions:
//
//   /* IF ENGINE_VERSION >= 3 */  ...  /* ELSE */  ...  /* ENDIF */

#include "foundation/data/Connection.h"
#include "foundation/util/Exception.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zyl {

// A script asked for by a name the program does not carry.
ZYL_DECLARE_EXCEPTION(EResNotFound, ZylException);

// ---- embedded scripts -----------------------------------------------------------------------------------

struct TScriptResource {
  const char* Name;
  const unsigned char* Data;
  size_t Size;
};

// Adds scripts to the ones the program carries (generated sources of the build call this).
void RegisterScriptResources(std::span<const TScriptResource> scripts);
// The text of the script of that name (case ignored); EResNotFound "Resource <name> not found" otherwise.
std::string GetScriptResource(const std::string& name);
// The names of every script carried, in name order.
std::vector<std::string> ScriptResourceNames();

namespace detail {
// The scripts of db/patches, generated at build time.
std::span<const TScriptResource> ShippedPatchScripts();
}  // namespace detail

// ---- script splitting -----------------------------------------------------------------------------------

enum class TScriptStatementKind { DDL, DML, Commit, Comment, Other };

struct TScriptStatement {
  TScriptStatementKind Kind;
  std::string Text;  // without terminator; a comment with its marks
};

// The statements of a script in order. "SET TERM" changes the terminator and is consumed; terminators
// inside string literals, quoted names and comments do not count; a comment between statements is reported
// on its own (comments inside a statement stay in its text). Client commands (SET NAMES, CONNECT, CREATE
// DATABASE...) come back as Other.
std::vector<TScriptStatement> ParseSqlScript(const std::string& script);

// ---- the patcher ----------------------------------------------------------------------------------------

class TDatabasePatcher {
public:
  // Reads the engine's major version from the connection. Neither argument is owned.
  TDatabasePatcher(TSQLConnection& connection, TTransactionDesc& transactionDesc);
  TDatabasePatcher(const TDatabasePatcher&) = delete;
  TDatabasePatcher& operator=(const TDatabasePatcher&) = delete;

  // Runs an embedded script in a transaction of its own, committed at the end.
  void ApplyResource(const std::string& name);
  // Runs one statement on the connection, in a transaction of its own.
  void ApplySQL(const std::string& statement);
  // Runs the script's statements in the connection's transaction (see the header comment).
  void RunScript(const std::vector<std::string>& lines);

  // With collect-errors on, a failing statement or script adds its message here instead of raising.
  bool CollectErrors() const { return collectErrors_; }
  void SetCollectErrors(bool value) { collectErrors_ = value; }
  const std::vector<std::string>& Errors() const { return errors_; }

  // The major version the directives compare with; 0 when the server's text does not start with a number.
  int EngineMajorVersion() const { return engineMajor_; }
  void SetEngineMajorVersion(int value) { engineMajor_ = value; }

  // The value of a directive's condition ("ENGINE_VERSION >= 3") for an engine of that major version.
  static bool EvaluateCondition(const std::string& condition, int engineMajor);
  // The major version of an engine version text ("3.0.11" -> 3), 0 when it is not a number.
  static int MajorVersionOf(const std::string& engineVersion);

private:
  void ProcessDirective(const std::string& comment);
  void CommitAndReconnect();

  TSQLConnection& connection_;
  TTransactionDesc& transactionDesc_;
  bool collectErrors_ = false;
  std::vector<std::string> errors_;
  int engineMajor_ = 0;
  bool skipping_ = false;
  bool insideIf_ = false;
  bool condition_ = false;
};

}  // namespace zyl
