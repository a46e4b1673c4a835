#pragma once

// A quote: an order that is priced and kept but never registered, so it refuses the statuses awaiting
// registration and registered. Reopened after its validity, its prices may be brought up to date. The sale
// made from quotes closes them (status 5) when it is finished; a quote copied from such a sale takes over
// their ids and closes them when it is finished itself.

#include "orders/kinds/Pedido.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vexa {

class TOrcamento : public TPedido {
public:
  using TPedido::TPedido;

  // The quotes closed with this one, taken from the sale it was copied from.
  std::vector<int32_t> IdsOrcamentos;

  // Kind 2, status 1.
  void Initialize() override;
  bool Validate() override { return true; }
  std::unique_ptr<IFinanceiro> CriarFinanceiro() override;
  // Statuses 2 and 3 raise ZylException and change nothing.
  void SetStatus(uint8_t status) override;
  void Finalizar() override;
  // The base's check, the prices brought up to date, the promotions matched again.
  void VerificarPodeAbrir() override;
  void CopiarDe(const TPedido& outro) override;

  // Status 5 for each of the company's orders of those ids, in order.
  static void FecharOrcamentos(int32_t empresa, const std::vector<int32_t>& ids);
  // On a reopening: re-prices when prices follow the register and, if they do so only after the validity,
  // the validity has passed by the server's clock.
  void AjustarPrecos();
  // Re-prices the items and clears the order discount, after asking when the company wants the question.
  void AjustarPrecosConfirmando();
};

}  // namespace vexa
