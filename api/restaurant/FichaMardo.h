#pragma once

// The customer ticket of a restaurant order (TMrdFicha): the order's type letter and number, the customer
// and a free text. Saving it may save the customer too, and tells the other programs on the database through
// "EVT_FICHA_CLIENTE_ATUALIZADA", posted in the saving transaction: they hear of it only once it commits.

#include "catalog/parties/Cliente.h"
#include "foundation/data/ActiveRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mardo {

class TFichaMardo : public zyl::TActiveRecord {
public:
  using TActiveRecord::TActiveRecord;

  static constexpr const char* kEventoAtualizada = "EVT_FICHA_CLIENTE_ATUALIZADA";

  int32_t IdFicha = 0;  // MAX + 1 on the first save
  int32_t IdMovimentacao = 0;
  std::string Tipo;  // the order's type letter
  int32_t Numero = 0;
  int32_t IdCliente = 0;
  std::string Complemento;
  bool ClienteAlterado = false;  // the customer is saved with the ticket

  // A new ticket of that order, type letter and number.
  static std::unique_ptr<TFichaMardo> Criar(int32_t idMovimentacao, const std::string& tipo, int32_t numero);

  // The held customer, read again by IdCliente when it holds another.
  vexa::TCliente& GetCliente();

  // Closes a saved ticket: SITUACAO "F" and the database's current time. Nothing for one never saved.
  void Fechar();

  // ---- the record ----
  // The ticket of that id; no row leaves it as it is.
  void Load(int64_t id) override;
  // Validation; with ClienteAlterado the customer, its main phone text split at a comma into phone and cell
  // phone; then the row (inserted under MAX + 1 with the session's user, updated, or deleted when marked
  // for deletion), then the event. One transaction, the caller's when there is one.
  bool Save() override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TMrdFicha"; }
  // Every field and the customer.
  void AssignTo(zyl::TActiveRecord& target) const override;

private:
  void GravarCliente();
  void Gravar();

  std::unique_ptr<vexa::TCliente> cliente_;
};

}  // namespace mardo
