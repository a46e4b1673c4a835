#pragma once

// Payroll events (TDRHEventoFolha): the earnings and deductions the payroll knows, and the events of one
// employee with the employee's values (TDRHEventoColaborador), saved with the employee.

#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Tipo of an event.
inline constexpr uint8_t kEventoProvento = 0;
inline constexpr uint8_t kEventoDesconto = 1;

class TEventoColaborador : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  // Ids below this one are not given to new events.
  static constexpr int32_t kPrimeiroId = 101;

  int32_t IdEvento = 0;
  std::string Descricao;
  uint8_t Tipo = kEventoProvento;
  bool Percentual = false;  // Valor is a percentage
  double Valor = 0;
  bool ValorFixo = false;  // the event's own Valor applies to every employee
  int32_t IdUsuario = 0;   // the session user's, written at every save

  // Persisted at once, then the row of that id when there is one.
  void Load(int64_t idEvento) override;
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  // Persisted: updated; new: inserted under the next id over the table, at least kPrimeiroId.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TDRHEventoFolha"; }
  // IdEvento, Descricao, Valor, Tipo and Percentual.
  void AssignTo(zyl::TActiveRecord& target) const override;
};

// The events of one employee.
class TEventosColaborador : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  int32_t IdColaborador = 0;

  const std::vector<std::unique_ptr<TEventoColaborador>>& Eventos() const { return eventos_; }
  TEventoColaborador& Adicionar(std::unique_ptr<TEventoColaborador> evento);
  void Limpar() { eventos_.clear(); }

  // The employee's rows with their events; a fixed-value event shows its own value, any other the
  // employee's.
  void Carregar(int32_t idColaborador);
  // The employee's rows are replaced by one per event with its value.
  bool Save() override;
  std::string TableName() const override { return "TDRHEventoColaborador"; }

private:
  std::vector<std::unique_ptr<TEventoColaborador>> eventos_;
};

}  // namespace vexa
