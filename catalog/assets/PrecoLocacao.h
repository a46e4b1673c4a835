#pragma once

// Rental prices of a fixed asset, per company (TCCUPRECOLOCACAO): one row per rental period kind, stored
// under the period's days, each with a price billed in advance, at return and pro rata.

#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vexa {

// Rental period kinds 0 to 5: daily, 3, 7, 10, 15 and 30 days.
inline constexpr int kPeriodosLocacao = 6;

// The days of a period kind: 0 → 1, 1 → 3, 2 → 7, 3 → 10, 4 → 15, 5 → 30; any other kind → 0.
int DiasDoPeriodoLocacao(int periodo);
// The period kind of a number of days: 3 → 1, 7 → 2, 10 → 3, 15 → 4, 30 → 5; any other number → 0.
int PeriodoDosDias(int dias);

class TPrecoLocacao : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdPatrimonio = 0;
  int32_t PeriodoLocacao = 0;  // period kind, stored in FORMA as its days
  zyl::Currency Antecipado;    // billed in advance
  zyl::Currency Devolucao;     // billed at return
  zyl::Currency ProRata;       // billed pro rata

  // The asset, the three prices, and the period kind from FORMA by PeriodoDosDias.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // UPDATE OR INSERT of the current company's row matching Empresa, IdPatrimonio and FORMA.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TCCUPRECOLOCACAO"; }
  // Asset, period kind and the three prices (what AssignTo copies).
  const zyl::TRecordFields& FieldTable() const override;
};

// The rental prices of one asset in the current company.
class TPrecosLocacao {
public:
  // Starts with the six period kinds at price 0.
  TPrecosLocacao();
  TPrecosLocacao(const TPrecosLocacao&) = delete;
  TPrecosLocacao& operator=(const TPrecosLocacao&) = delete;

  int32_t IdPatrimonio = 0;

  // Clears the list and adds the six period kinds, in order, at price 0.
  void Inicializar();
  // The asset's prices in the current company: six zero prices (nothing of the asset held before
  // remains), each then filled from the row of its period. A row whose FORMA is not the days of a period
  // kind is left out and logged at WARN.
  void Carregar(int32_t idPatrimonio);
  // Saves every price, in order, under the list's asset.
  void Gravar();

  int Count() const { return static_cast<int>(precos_.size()); }
  // Raises EListError "List index out of bounds (<index>)" outside the list.
  TPrecoLocacao& GetItem(int index) const;
  // The first price of the period kind; null when there is none.
  TPrecoLocacao* Localizar(int periodo) const;

private:
  std::vector<std::unique_ptr<TPrecoLocacao>> precos_;
};

}  // namespace vexa
