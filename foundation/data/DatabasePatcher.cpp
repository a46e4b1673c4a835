/*
 * Provides the embedded-script registry, an isql-style script splitter and the patcher that runs
 * scripts on a connection. Scripts are found by name in the build-shipped list followed by any
 * registered at run time. ParseSqlScript walks the text once, stepping over comments and quoted
 * text while it watches for the current terminator, and tags each statement by its leading words.
 * RunScript sends the statements to the connection, committing and reattaching after each DDL
 * statement, and reads comment statements as IF/ELSE/ENDIF directives. The skip state lives in the
 * patcher's members and is reset at the start of each script.
 */
#include "foundation/data/DatabasePatcher.h"

#include "foundation/data/DatabaseSchema.h"
#include "foundation/log/Log.h"
#include "foundation/util/Format.h"
#include "foundation/util/Strings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

namespace zyl {
namespace {

constexpr const char* kStage = "Atualizando Banco de Dados";

// Process-wide list filled by RegisterScriptResources; the mutex guards both appending and
// reading.
struct TScriptRegistry {
  std::mutex lock;
  std::vector<TScriptResource> scripts;
};

TScriptRegistry& Registry() {
  // A function-local static is built on first use, so registration from the static initialisers of
  // generated sources works whatever their order.
  static TScriptRegistry registry;
  return registry;
}

// The scripts of the program: the shipped ones, then the registered ones.
std::vector<TScriptResource> AllScripts() {
  // Shipped scripts come first, so for a name present in both lists, GetScriptResource returns the
  // shipped script.
  std::vector<TScriptResource> all(detail::ShippedPatchScripts().begin(), detail::ShippedPatchScripts().end());
  std::lock_guard guard(Registry().lock);
  all.insert(all.end(), Registry().scripts.begin(), Registry().scripts.end());
  return all;
}

bool IsWordChar(char c) {
  // $ counts as a word character, as in Firebird names like RDB$DATABASE.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// The upper-case words at the start of a statement (up to count).
std::vector<std::string> LeadingWords(const std::string& text, size_t count) {
  std::vector<std::string> words;
  size_t i = 0;
  // Stops at the first character that is neither blank nor a word character. Example: "(SELECT"
  // gives no words, and "set term ^" gives SET and TERM.
  while (words.size() < count && i < text.size()) {
    while (i < text.size() && !IsWordChar(text[i])) {
      if (!std::isspace(static_cast<unsigned char>(text[i]))) return words;
      ++i;
    }
    const size_t start = i;
    while (i < text.size() && IsWordChar(text[i])) ++i;
    // Reached only at the end of the text, because the skip loop above stops on a word character
    // or at the end.
    if (i == start) break;
    words.push_back(UpperCase(text.substr(start, i - start)));
  }
  return words;
}

TScriptStatementKind KindOf(const std::string& text) {
  const std::vector<std::string> w = LeadingWords(text, 2);
  if (w.empty()) return TScriptStatementKind::Other;
  const std::string& first = w[0];
  const std::string second = w.size() > 1 ? w[1] : std::string();
  if (first == "COMMIT") return TScriptStatementKind::Commit;
  // In isql, CREATE DATABASE and CREATE SCHEMA are client commands and are not sent to the server;
  // any other CREATE is DDL.
  if (first == "CREATE") {
    return second == "DATABASE" || second == "SCHEMA" ? TScriptStatementKind::Other : TScriptStatementKind::DDL;
  }
  if (first == "SET") {
    // SET GENERATOR and SET STATISTICS go to the server as DDL; other SET forms, such as SET
    // NAMES, are client commands.
    return second == "GENERATOR" || second == "STATISTICS" ? TScriptStatementKind::DDL : TScriptStatementKind::Other;
  }
  static const char* const kDdl[] = {"ALTER", "DROP", "RECREATE", "GRANT", "REVOKE", "COMMENT", "DECLARE"};
  for (const char* word : kDdl)
    if (first == word) return TScriptStatementKind::DDL;
  // EXECUTE BLOCK and EXECUTE PROCEDURE count as DML, so no commit and reconnect follows them.
  static const char* const kDml[] = {"INSERT", "UPDATE", "DELETE", "MERGE", "SELECT", "EXECUTE", "WITH"};
  for (const char* word : kDml)
    if (first == word) return TScriptStatementKind::DML;
  return TScriptStatementKind::Other;
}

// The end of a quoted text starting at `open` (the quote character itself); a doubled quote stays inside.
size_t QuotedEnd(const std::string& s, size_t open) {
  const char quote = s[open];
  size_t j = open + 1;
  while (j < s.size()) {
    if (s[j] == quote) {
      // Example: in 'it''s' the doubled quote is skipped and the scan ends after the final quote.
      // An unterminated literal runs to the end of the text.
      if (j + 1 < s.size() && s[j + 1] == quote) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return s.size();
}

// The end of a q'<x>...<x>' literal starting at `open` (the q).
size_t QLiteralEnd(const std::string& s, size_t open) {
  // The caller ensures open + 2 is in range. An opening bracket closes with its partner and any
  // other character closes with itself. The match must be the closer followed by a quote, so
  // q'(a)b)' ends only at ")'".
  const char delimiter = s[open + 2];
  char closing = delimiter;
  if (delimiter == '(') closing = ')';
  if (delimiter == '[') closing = ']';
  if (delimiter == '{') closing = '}';
  if (delimiter == '<') closing = '>';
  for (size_t j = open + 3; j + 1 < s.size(); ++j)
    if (s[j] == closing && s[j + 1] == '\'') return j + 2;
  return s.size();
}

bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars rejects a leading plus, so it is skipped here. The whole text must be consumed, so
  // "3.0" or "3x" fails.
  if (*begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end && begin != end;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The <= makes a text ending in a newline yield a final empty line, and an empty text yield one
  // empty line. A trailing carriage return is dropped from each line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

// ---- embedded scripts -----------------------------------------------------------------------------------

void RegisterScriptResources(std::span<const TScriptResource> scripts) {
  // Appends without checking names; for a repeated name, lookup uses the first entry in AllScripts
  // order.
  std::lock_guard guard(Registry().lock);
  Registry().scripts.insert(Registry().scripts.end(), scripts.begin(), scripts.end());
}

std::string GetScriptResource(const std::string& name) {
  for (const TScriptResource& script : AllScripts())
    if (SameText(script.Name, name)) return std::string(reinterpret_cast<const char*>(script.Data), script.Size);
  throw EResNotFound(Format("Resource %s not found", name));
}

std::vector<std::string> ScriptResourceNames() {
  std::vector<std::string> names;
  for (const TScriptResource& script : AllScripts()) names.emplace_back(script.Name);
  // A name carried by several scripts appears once for each of them.
  std::sort(names.begin(), names.end());
  return names;
}

// ---- script splitting -----------------------------------------------------------------------------------

std::vector<TScriptStatement> ParseSqlScript(const std::string& script) {
  std::vector<TScriptStatement> out;
  std::string terminator = ";";
  std::string current;
  const size_t n = script.size();

  // A comment stands as its own statement only while nothing but blanks has been gathered since
  // the last terminator.
  const auto atStatementStart = [&] { return IsBlank(current); };
  const auto flush = [&] {
    std::string text = Trim(current);
    current.clear();
    if (text.empty()) return;
    const std::vector<std::string> words = LeadingWords(text, 2);
    // SET TERM makes the text after TERM the new terminator and emits nothing. Example: "SET TERM
    // ^ ;" reaches here as "SET TERM ^" under ';', so the terminator becomes "^". Later, "SET TERM
    // ; ^" arrives as "SET TERM ;" and restores ';'.
    if (words.size() == 2 && words[0] == "SET" && words[1] == "TERM") {
      const size_t at = UpperCase(text).find("TERM") + 4;
      std::string next = Trim(text.substr(at));
      // SET TERM with nothing after it falls back to ';'.
      if (next.empty()) next.push_back(';');
      terminator.swap(next);
      return;
    }
    out.push_back({KindOf(text), std::move(text)});
  };

  size_t i = 0;
  while (i < n) {
    const char c = script[i];
    const char next = i + 1 < n ? script[i + 1] : '\0';
    // Comments are recognised before quotes and terminators, so a terminator inside one does not
    // end a statement. A line comment stops before its newline, which is handled as ordinary text
    // next.
    if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
      size_t end;
      if (c == '-') {
        end = script.find('\n', i);
        if (end == std::string::npos) end = n;
      } else {
        end = script.find("*/", i + 2);
        end = end == std::string::npos ? n : end + 2;
      }
      std::string comment = script.substr(i, end - i);
      if (atStatementStart()) {
        // Clearing current drops the blanks gathered before the comment. The comment becomes its
        // own statement, which RunScript reads as a possible directive.
        current.clear();
        out.push_back({TScriptStatementKind::Comment, TrimRight(comment)});
      } else {
        current += comment;
      }
      i = end;
      continue;
    }
    // Quoted text is copied whole, so terminators and comment marks inside string literals and
    // quoted names are ignored.
    if (c == '\'' || c == '"') {
      const size_t end = QuotedEnd(script, i);
      current.append(script, i, end - i);
      i = end;
      continue;
    }
    // q' opens an alternative-quote literal only when the q does not end a longer word, so a name
    // ending in q followed by a quote is not taken for one.
    if ((c == 'q' || c == 'Q') && next == '\'' && i + 2 < n && (i == 0 || !IsWordChar(script[i - 1]))) {
      const size_t end = QLiteralEnd(script, i);
      current.append(script, i, end - i);
      i = end;
      continue;
    }
    // A terminator of several characters, such as "^^", is matched as a whole at this position.
    if (script.compare(i, terminator.size(), terminator) == 0) {
      flush();
      i += terminator.size();
      continue;
    }
    current += c;
    ++i;
  }
  // Text after the last terminator still forms a statement, so a missing final terminator loses
  // nothing.
  flush();
  return out;
}

// ---- the patcher ----------------------------------------------------------------------------------------

TDatabasePatcher::TDatabasePatcher(TSQLConnection& connection, TTransactionDesc& transactionDesc)
    : connection_(connection), transactionDesc_(transactionDesc) {
  // Queries the engine version through the connection, so the connection must be open when the
  // patcher is built.
  engineMajor_ = MajorVersionOf(GetEngineVersion(connection_));
}

int TDatabasePatcher::MajorVersionOf(const std::string& engineVersion) {
  int major = 0;
  // Only the text before the first dot is parsed: "4.0.2" gives 4, while "" or "abc" gives 0.
  return ParseInt(engineVersion.substr(0, engineVersion.find('.')), major) ? major : 0;
}

bool TDatabasePatcher::EvaluateCondition(const std::string& condition, int engineMajor) {
  const std::string text = UpperCase(Trim(condition));
  // Only ENGINE_VERSION conditions are understood; anything else is false, so its IF part is
  // skipped and its ELSE part runs.
  if (text.rfind("ENGINE_VERSION", 0) != 0) return false;
  // Two-character operators are tried first, so ">= 3" is not read as ">" followed by "= 3".
  // Example: "ENGINE_VERSION >= 3" with major 4 is true, while "ENGINE_VERSION = 3.0" fails to
  // parse its operand and gives false.
  static const char* const kOperators[] = {">=", "<=", ">", "<", "!=", "="};
  for (const char* op : kOperators) {
    const size_t at = text.find(op);
    if (at == std::string::npos) continue;
    int operand = 0;
    if (!ParseInt(Trim(text.substr(at + std::char_traits<char>::length(op))), operand)) return false;
    const std::string_view o(op);
    if (o == ">=") return engineMajor >= operand;
    if (o == "<=") return engineMajor <= operand;
    if (o == ">") return engineMajor > operand;
    if (o == "<") return engineMajor < operand;
    if (o == "!=") return engineMajor != operand;
    return engineMajor == operand;
  }
  return false;
}

void TDatabasePatcher::ProcessDirective(const std::string& comment) {
  std::string body;
  if (comment.rfind("/*", 0) == 0)
    body = comment.size() >= 4 ? comment.substr(2, comment.size() - 4) : std::string();
  else
    body = comment.substr(std::min<size_t>(2, comment.size()));
  body = UpperCase(Trim(body));
  // Directives do not nest: a second IF replaces the first, and the first ENDIF clears the state.
  // Any other comment leaves the state unchanged.
  if (body.rfind("IF ", 0) == 0) {
    insideIf_ = true;
    condition_ = EvaluateCondition(Trim(body.substr(3)), engineMajor_);
    skipping_ = !condition_;
  } else if (body == "ELSE") {
    // The ELSE part runs exactly when the IF part was skipped.
    if (insideIf_) skipping_ = condition_;
  } else if (body == "ENDIF") {
    insideIf_ = skipping_ = condition_ = false;
  }
}

void TDatabasePatcher::CommitAndReconnect() {
  // Schema changes must be committed before anything uses them, and a fresh attachment drops the
  // metadata the old one cached. Outer levels of a nested transaction are restored afterwards.
  const int depth = connection_.TransactionDepth();
  while (connection_.InTransaction()) connection_.Commit(transactionDesc_);
  connection_.Close();
  connection_.Open();
  // Reopens as many transactions as were open before, so later statements and the caller's final
  // Commit, as in ApplyResource, still find one.
  for (int level = 0; level < depth; ++level) connection_.StartTransaction(transactionDesc_);
}

void TDatabasePatcher::RunScript(const std::vector<std::string>& lines) {
  // Directive state is reset for each script, so an unclosed IF does not carry into the next one.
  skipping_ = insideIf_ = condition_ = false;
  try {
    for (const TScriptStatement& statement : ParseSqlScript(Join(lines, "\n"))) {
      switch (statement.Kind) {
        case TScriptStatementKind::DDL:
          // Each executed DDL statement is committed at once and followed by a fresh attachment.
          if (skipping_) break;
          connection_.ExecuteDirect(statement.Text);
          CommitAndReconnect();
          break;
        case TScriptStatementKind::DML:
          if (!skipping_) connection_.ExecuteDirect(statement.Text);
          break;
        case TScriptStatementKind::Commit:
          // A script COMMIT commits and starts a new transaction at once, so later statements and
          // the caller's final commit still have one. Outside a transaction it is ignored.
          if (skipping_ || !connection_.InTransaction()) break;
          connection_.Commit(transactionDesc_);
          connection_.StartTransaction(transactionDesc_);
          break;
        case TScriptStatementKind::Comment:
          ProcessDirective(statement.Text);
          break;
        case TScriptStatementKind::Other:
          break;
      }
    }
  } catch (const std::exception& e) {
    // The catch is outside the loop, so with collect-errors on, the first failure ends the script:
    // later statements do not run and one message is recorded.
    if (!collectErrors_) throw;
    errors_.emplace_back(e.what());
  }
}

void TDatabasePatcher::ApplyResource(const std::string& name) {
  LogProgress(kStage, "Aplicando " + name + "...");
  const std::string script = GetScriptResource(name);
  connection_.StartTransaction(transactionDesc_);
  // When RunScript records an error instead of raising, the commit still runs, keeping the
  // statements that succeeded.
  RunScript(SplitLines(script));
  connection_.Commit(transactionDesc_);
}

void TDatabasePatcher::ApplySQL(const std::string& statement) {
  LogProgress(kStage, "Aplicando patch SQL...");
  try {
    connection_.ExecuteDirect(statement);
  } catch (const std::exception& e) {
    // Same rule as RunScript: the message is recorded and the caller goes on.
    if (!collectErrors_) throw;
    errors_.emplace_back(e.what());
  }
}

}  // namespace zyl
