#pragma once

// The invoice of a document with its duplicates (the cobr group): TNFEFatura and TNFEDuplicata.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "orders/ServicosFiscais.h"
#include "platform/nfe/NFe.h"

#include <string>
#include <vector>

namespace zyl {
class TLogger;
}

namespace vexa {

struct TDFeDuplicata {
  std::string nDup;
  zyl::TDateTime dVenc;
  double vDup = 0;
};

class TDFeFatura : public zyl::TActiveRecord {
public:
  // For that document (not owned); the logger may be null.
  TDFeFatura(zyl::TCreateKey key, const IDocumentoFiscal* documento, zyl::TLogger* logger = nullptr);

  std::string nFat;
  zyl::Currency vOrig;
  zyl::Currency vDesc;
  zyl::Currency vLiq;
  std::vector<TDFeDuplicata> Duplicatas;

  // The document's invoice and its duplicates by due date; no row leaves empty values.
  void Carregar();
  // UPDATE OR INSERT of the invoice (the document id as six digits when nFat is empty), then the
  // duplicates rewritten numbered "001", "002", ... in list order.
  bool Save() override;
  // Appends and adds its value to vOrig.
  void AdicionarDuplicata(const TDFeDuplicata& duplicata);
  void Limpar();
  // An instalment document needs an invoice number.
  bool Validate() override;
  void CarregarDoComponente(const nfe::TCobr& cobr);
  // Nothing without duplicates or on an NFC-e.
  void MontarCobranca(nfe::TCobr& cobr) const;
  void AssignTo(zyl::TActiveRecord& target) const override;
  std::string TableName() const override { return "TNFEFatura"; }

private:
  const IDocumentoFiscal* documento_;
  zyl::TLogger* logger_;
};

}  // namespace vexa
