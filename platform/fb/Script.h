#pragma once

// Splitting of SQL scripts as isql reads them: "SET TERM" changes the terminator, comments and
// string literals are skipped when looking for it.

#include <string>
#include <vector>

namespace fb {

class Attachment;

// The statements of a script, without terminators and surrounding blanks. "SET TERM" lines are
// consumed; other commands (COMMIT, SET NAMES...) are returned as statements.
std::vector<std::string> SplitScript(const std::string& script);

// Runs every statement of a script, each in its own committed transaction.
// "COMMIT", "SET ..." and "CREATE DATABASE" lines are skipped.
void RunScript(Attachment& att, const std::string& script);

}  // namespace fb
