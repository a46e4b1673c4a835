#pragma once

// How a supplier's product (by the supplier's code) is treated for a recipient: whether DIFAL applies and,
// for a CFOP of the same operation, whether the tax is suspended. Incoming-invoice imports apply it.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <string>

namespace vexa {

class TProdutoDestinatario : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdEmitente = 0;
  int32_t IdDestinatario = 0;
  std::string CodigoProduto;  // trimmed
  bool DIFALAplica = false;
  bool ImpostoSuspenso = false;
  std::string CFOP;

  // The rule of the three keys; false for an empty code or no row.
  bool Localizar(int32_t idEmitente, int32_t idDestinatario, const std::string& codigo);
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Update-or-insert by the three keys; nothing without both ids and a code.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TEstProdutoDestinatario"; }
};

}  // namespace vexa
