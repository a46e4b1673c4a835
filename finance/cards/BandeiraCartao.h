#pragma once

// A card brand of the register (TFinBandeira). Brands 1 to 28 come pre-registered, one per brand code of the
// electronic invoice; a brand of ours needs a one-word name that no other brand contains.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Exception.h"
#include "orders/TransacaoCartao.h"

#include <cstdint>
#include <string>

namespace vexa {

ZYL_DECLARE_EXCEPTION(EBandeiraCartaoInvalida, zyl::ZylException);

class TBandeiraCartao : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdBandeira = 0;
  uint8_t Tipo = kBandeiraOutros;  // the brand code

  const std::string& GetNome() const { return nome_; }
  // Trimmed.
  void SetNome(const std::string& nome);

  // None raises ERecordNotFound "Bandeira não encontrada. (IdBandeira: <id>)".
  void Load(int64_t idBandeira) override;
  // IdBandeira, Tipo and the name from Nome, or from NomeBandeira when the row has no Nome.
  void LoadFromDataSet(zyl::IDataSet& linha) override;
  // A new brand: no blank in the name, no brand whose name contains it. One marked deleted: not
  // pre-registered, not linked to an acquirer.
  bool Validate() override;
  // EBandeiraCartaoInvalida when invalid; a new brand is inserted under MAX + 1, any other updated.
  bool Save() override;
  // Marks the brand deleted, validates (EBandeiraCartaoInvalida) and deletes its row.
  void Delete() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TFinBandeira"; }
  std::string ToString() const override { return nome_; }
  void AssignTo(zyl::TActiveRecord& destino) const override;

private:
  std::string nome_;
};

}  // namespace vexa
