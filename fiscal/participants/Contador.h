#pragma once

// The company's accountant (TSpdContador): who keeps its books, and whether the accountant's CPF or CNPJ
// may download the XML of every fiscal document the company issues.

#include "catalog/parties/Endereco.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TContador : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdContador = 0;
  std::string Nome;
  std::string CPF;   // read with its mask, saved as digits
  std::string CNPJ;  // read with its mask, saved as digits
  std::string CRC;   // the accountant's professional registration
  bool CPFBaixaXML = false;
  bool CnpjBaixaXML = false;
  std::string NomeSistema;  // the accounting program

  // Creates the empty address.
  void Initialize() override;

  TEndereco& Endereco() const { return *endereco_; }

  // Nothing for 0 or the accountant already held; otherwise Carregar.
  void Load(int64_t id) override;
  // The row of that id: the documents and the postcode with their masks. Without a row the record is
  // left empty and new.
  void Carregar(int32_t id);
  // New: inserted under the next free id (retried when another program takes it) with the session's
  // user; loaded: updated; marked for deletion: deleted.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TSpdContador"; }

private:
  std::unique_ptr<TEndereco> endereco_;
};

}  // namespace vexa
