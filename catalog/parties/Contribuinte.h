#pragma once

// A customer's ICMS tax-payer profile (TFisContribuinte), a detail under the customer's key read by the
// tax computation and by fiscal documents through the customer's recipient answers.

#include "foundation/data/ActiveRecordDetails.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

// The three ICMS credit values that travel together.
struct TCreditoIcms {
  bool Limitado = false;
  double LimiteMaximo = 0;
  bool ForcarCalculo = false;
  bool operator==(const TCreditoIcms&) const = default;
};

class TContribuinte : public zyl::TActiveRecordDetail {
public:
  int32_t Atividade = 0;
  bool SubstitutoTributario = false;
  bool CreditoOutorgado = true;
  TCreditoIcms CreditoIcms;
  std::vector<std::string> SegmentosMercadoria;  // stored joined by ","
  double ReducaoMVA = 0;
  int32_t DestinoOperacao = 0;

  // The row of the key; without one the defaults stay.
  void Load(const zyl::TPrimaryKey& key) override;
  // UPDATE OR INSERT under the key (the primary key decides).
  void Save(const zyl::TPrimaryKey& key) override;
  void AssignTo(zyl::TActiveRecordDetail& other) const override;

  // True for an empty code, for a contributor without segments, or when the list holds the code (case
  // ignored).
  bool AtendeSegmento(const std::string& segmento) const;
};

}  // namespace vexa
