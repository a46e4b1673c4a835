#pragma once

// The translated database errors that the whole data layer raises.

#include "foundation/util/Exception.h"

#include <cstdint>
#include <string>

namespace fb {
class Error;
}

namespace zyl {

// Failures of the data layer itself (no connection, no transaction...).
ZYL_DECLARE_EXCEPTION(EDatabaseError, ZylException);
// The work of the transaction was already undone by an inner Rollback.
ZYL_DECLARE_EXCEPTION(ETransactionAborted, EDatabaseError);
// The thread has no connection to work on (no pool, or cloning the main connection failed).
ZYL_DECLARE_EXCEPTION(ENoConnection, EDatabaseError);
// The attachment's link broke under a statement or commit (network, server or database shut down); the
// work was not done, or, for a commit, may or may not have been. The log keeps the engine's text.
class EConnectionLost : public EDatabaseError {
public:
  explicit EConnectionLost(const std::string& engineMessage);
  const char* ClassName() const override { return "EConnectionLost"; }
  // The message without the engine's text.
  std::string UserMessage() const override;
};
// A save failed; records raise it with their own message.
ZYL_DECLARE_EXCEPTION(EFalhaNaGravacao, ZylException);

// A record looked up by key is missing.
class ERecordNotFound : public ZylException {
public:
  explicit ERecordNotFound(const std::string& message) : ZylException(message) {}
  // message + " (Id Registro = <id>)"
  ERecordNotFound(const std::string& message, int64_t id);
  const char* ClassName() const override { return "ERecordNotFound"; }
};

// A statement broke a foreign key; built from the server's message.
class EForeignKeyViolation : public EDatabaseError {
public:
  explicit EForeignKeyViolation(const std::string& serverMessage);
  const char* ClassName() const override { return "EForeignKeyViolation"; }
  const std::string& ConstraintName() const { return constraintName_; }
  const std::string& TableName() const { return tableName_; }
  const std::string& KeyText() const { return keyText_; }

  // The quoted names and the key of the server's message, in order.
  struct Parts {
    std::string constraintName, tableName, keyText;
  };
  static Parts Parse(const std::string& serverMessage);

private:
  explicit EForeignKeyViolation(Parts parts);
  std::string constraintName_, tableName_, keyText_;
};

// A write conflicted with another transaction; built from the statement that failed.
class EFirebirdDeadlock : public EDatabaseError {
public:
  explicit EFirebirdDeadlock(const std::string& statement);
  // A deadlock whose message is already written (a retry that gave up adds its count to the first one's).
  static EFirebirdDeadlock WithMessage(const std::string& message) { return EFirebirdDeadlock(Written{}, message); }
  const char* ClassName() const override { return "EFirebirdDeadlock"; }
  // The message without the statement.
  std::string UserMessage() const override;

private:
  struct Written {};
  EFirebirdDeadlock(Written, const std::string& message) : EDatabaseError(message) {}
};

bool IsForeignKeyViolation(const fb::Error& error);
bool IsDeadlock(const fb::Error& error);

// Raises the translated error for a failed statement: EConnectionLost when the link broke, EFirebirdDeadlock
// for write conflicts and, when asked, EForeignKeyViolation; otherwise the engine's error unchanged.
[[noreturn]] void RaiseDatabaseError(const fb::Error& error, const std::string& statement, bool foreignKeys);

// Breaks a text into lines of at most maxCol characters after blanks, '-' or tabs (CR LF between lines);
// text inside quotes is not broken.
std::string WrapText(const std::string& text, size_t maxCol = 120);

}  // namespace zyl
