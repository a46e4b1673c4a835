#pragma once

// The payment of a purchase order: finance's payment of origin kind 9 with, on top, a payable to the
// supplier for what is not paid now. The payable counts in the payment's total, and saving the payment
// posts it as a payment-form line and saves it under the payment's register entry and period.

#include "orders/ServicosFinanceiros.h"
#include "orders/kinds/PagamentoPedido.h"

#include <cstdint>
#include <memory>

namespace vexa {

class TPagamentoCompra : public TPagamentoPedido {
public:
  static constexpr uint8_t kTipoOrigem = 9;
  static constexpr uint8_t kTipoContaPagar = 5;

  TPagamentoCompra();
  ~TPagamentoCompra() override;

  // The payable, created (kind 5) on first use.
  IContaPagar& GetContaPagar();
  bool TemContaPagar() const { return contaPagar_ != nullptr; }

protected:
  // The payable's value, when there is one.
  zyl::Currency ValorAdicional() const override;
  // GravarContaPagar.
  void AposGravar(IPagamento& pagamento) override;

private:
  // A payable above 0: the payment-form line of form 14, value kind 20, "Lançamento no contas a pagar",
  // minus its value; then the payable takes the payment's period and register entry and is saved.
  void GravarContaPagar();

  std::unique_ptr<IContaPagar> contaPagar_;
};

}  // namespace vexa
