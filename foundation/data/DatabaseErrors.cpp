#include "foundation/data/DatabaseErrors.h"

#include "foundation/util/Format.h"
#include "platform/fb/Client.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>

namespace zyl {

namespace {

bool ContainsNoCase(const std::string& text, const std::string& part) {
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

// The text between the next pair of open/close characters from pos; empty when there is none.
std::string Between(const std::string& text, size_t& pos, char open, char close) {
  const size_t first = text.find(open, pos);
  if (first == std::string::npos) return {};
  const size_t last = text.find(close, first + 1);
  if (last == std::string::npos) return {};
  pos = last + 1;
  return text.substr(first + 1, last - first - 1);
}

}  // namespace

ERecordNotFound::ERecordNotFound(const std::string& message, int64_t id)
    : ZylException(message + " (Id Registro = " + std::to_string(id) + ")") {}

EForeignKeyViolation::Parts EForeignKeyViolation::Parse(const std::string& serverMessage) {
  Parts parts;
  size_t pos = 0;
  parts.constraintName = Between(serverMessage, pos, '"', '"');
  if (parts.constraintName.empty()) return parts;
  parts.tableName = Between(serverMessage, pos, '"', '"');
  if (parts.tableName.empty()) return parts;
  parts.keyText = Between(serverMessage, pos, '(', ')');
  return parts;
}

EForeignKeyViolation::EForeignKeyViolation(const std::string& serverMessage)
    : EForeignKeyViolation(Parse(serverMessage)) {}

EForeignKeyViolation::EForeignKeyViolation(Parts parts)
    : EDatabaseError(Format("Violação da Chave Estrangeira %s da tabela %s !", parts.constraintName, parts.tableName)),
      constraintName_(std::move(parts.constraintName)),
      tableName_(std::move(parts.tableName)),
      keyText_(std::move(parts.keyText)) {}

EFirebirdDeadlock::EFirebirdDeadlock(const std::string& statement)
    : EDatabaseError("Conflito na gravação dos dados! (Deadlock)\r\n\r\n" + WrapText(statement, 120)) {}

std::string EFirebirdDeadlock::UserMessage() const {
  const std::string text = what();
  return text.substr(0, text.find("\r\n\r\n"));
}

bool IsForeignKeyViolation(const fb::Error& error) {
  return error.HasCode(isc_foreign_key) || ContainsNoCase(error.what(), "violation of FOREIGN KEY constraint");
}

// A read-committed statement that waited for a row another transaction then deleted and committed fails with
// "cannot update erased record" under a generic code: a write conflict like the others.
bool IsDeadlock(const fb::Error& error) {
  return error.HasCode(isc_deadlock) || error.HasCode(isc_update_conflict) ||
         ContainsNoCase(error.what(), "deadlock") || ContainsNoCase(error.what(), "cannot update erased record");
}

namespace {
const char* const kConnectionLost = "Conexão com o banco de dados perdida durante a operação.";
}

EConnectionLost::EConnectionLost(const std::string& engineMessage)
    : EDatabaseError(std::string(kConnectionLost) + " " + engineMessage) {}

std::string EConnectionLost::UserMessage() const {
  return kConnectionLost;
}

void RaiseDatabaseError(const fb::Error& error, const std::string& statement, bool foreignKeys) {
  if (error.ConnectionLost()) throw EConnectionLost(error.what());
  if (foreignKeys && IsForeignKeyViolation(error)) throw EForeignKeyViolation(error.what());
  if (IsDeadlock(error)) throw EFirebirdDeadlock(statement);
  throw error;
}

std::string WrapText(const std::string& text, size_t maxCol) {
  auto isBreak = [](char c) { return c == ' ' || c == '-' || c == '\t'; };
  std::string result;
  size_t lineStart = 0, col = 0, breakPos = std::string::npos;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!quote && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      result.append(text, lineStart, i + 2 - lineStart);
      lineStart = i + 2;
      ++i;
      col = 0;
      breakPos = std::string::npos;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (isBreak(c)) {
      breakPos = i;
    }
    ++col;
    if (!quote && col > maxCol && breakPos != std::string::npos) {
      result.append(text, lineStart, breakPos + 1 - lineStart);
      size_t next = breakPos + 1;
      while (next < text.size() && isBreak(text[next])) ++next;
      if (next < text.size()) result += "\r\n";
      lineStart = next;
      i = next - 1;
      col = 0;
      breakPos = std::string::npos;
    }
  }
  if (lineStart < text.size()) result.append(text, lineStart, std::string::npos);
  return result;
}

}  // namespace zyl
