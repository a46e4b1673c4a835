#pragma once

// A withdrawal (sangria) of cash and cheques from the register into the default cash box, or a supply
// (suprimento) of cash into the register from it: a register entry with its payment-form lines, the cheques'
// movements and one ledger posting on the default cash account. Cancelling the entry reverses the posting
// and brings the cheques back, while they are still in hand.

#include "finance/cash/Cheques.h"
#include "foundation/data/ActiveRecord.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TSangriaSuprimento : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  uint8_t Tipo = 4;  // kRegistroSangria or kRegistroSuprimento
  std::string Descricao;
  zyl::TDateTime Data;  // now at construction
  zyl::Currency Valor;  // in cash
  int32_t IdRegistro = 0;
  int32_t IdPeriodo = 0;
  int32_t IdConta = 0;  // the default cash account (parameter GerCaixaPadrao) at construction

  // Taken out with a withdrawal.
  TCheques& Cheques() { return *cheques_; }

  // Reverses the entry's withdrawal or supply: each posting rewritten with the cancelling operation, text and
  // side; then, when every cheque of the entry is still in hand (place 2 or lower), a kind-35 movement each.
  // A cheque that moved on raises ZylException "Ação cancelada !!!..." before any cheque moves; the postings
  // already rewritten are left to the caller's transaction.
  static void Cancelar(int32_t idPeriodo, int32_t idRegistro, uint8_t tipo);

  void Initialize() override;
  // A withdrawal's cash plus its cheques, rounded to cents; a supply's cash.
  zyl::Currency ValorTotal() const;
  // "Informe o valor da operação" when ValorTotal is not above 0.
  bool Validate() override;
  // EValidationError when invalid; else the entry, its cash line, a line and a movement per cheque, and the
  // posting.
  bool Save() override;
  std::string TableName() const override { return "TRegRegistro"; }

private:
  std::unique_ptr<TCheques> cheques_;
};

}  // namespace vexa
