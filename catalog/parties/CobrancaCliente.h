#pragma once

// A customer's own rules for its receivables (TGerPessoaCobranca): interest, fine, discount and blocking
// for late payment. A detail under the customer's key.

#include "foundation/data/ActiveRecordDetails.h"
#include "foundation/util/Currency.h"

#include <cstdint>

namespace vexa {

// The interest and fine values that travel together.
struct TDadosCobranca {
  bool JuroMultaDiferenciado = false;
  double PercentualJuros = 0;
  double PercentualMulta = 0;
  int32_t JurosReceberCarencia = 0;
  bool operator==(const TDadosCobranca&) const = default;
};

class TCobrancaCliente : public zyl::TActiveRecordDetail {
public:
  // Blocks after the days of parameter 299 (RecBloquearApos).
  TCobrancaCliente();

  TDadosCobranca Dados;
  bool DescontoReceber = false;
  zyl::Currency DescontoReceberValor;
  bool BloquearPorAtraso = true;
  int32_t BloquearApos = 0;

  // The row of the key; without one the defaults stay.
  void Load(const zyl::TPrimaryKey& key) override;
  // UPDATE OR INSERT under the key (the primary key decides).
  void Save(const zyl::TPrimaryKey& key) override;
  void AssignTo(zyl::TActiveRecordDetail& other) const override;
};

}  // namespace vexa
