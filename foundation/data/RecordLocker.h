#pragma once

// The process-wide record locker that domain code asks to hold a record against concurrent editing (an
// order while it is open, settled instalments while they are listed). This server installs the dummy one,
// which never locks: tables, cards and orders are locked across processes by rows of TGerBloqueio instead.

#include <cstdint>
#include <string>

namespace zyl {

class TAbstractRecordLocker {
public:
  virtual ~TAbstractRecordLocker() = default;

  // Takes the lock of the record of that key in the table.
  virtual void Bloquear(const std::string& tabela, const std::string& chave) = 0;
  // Releases it.
  virtual void Desbloquear(const std::string& tabela, const std::string& chave) = 0;
  // Releases the lock of a record named by its integer id.
  virtual void DesbloquearPorId(const std::string& tabela, int64_t id) = 0;
  // Whether the record is locked.
  virtual bool EstaBloqueado(const std::string& tabela, const std::string& chave) = 0;
};

class TDummyRecordLocker : public TAbstractRecordLocker {
public:
  void Bloquear(const std::string&, const std::string&) override {}
  void Desbloquear(const std::string&, const std::string&) override {}
  void DesbloquearPorId(const std::string&, int64_t) override {}
  bool EstaBloqueado(const std::string&, const std::string&) override { return false; }
};

}  // namespace zyl
