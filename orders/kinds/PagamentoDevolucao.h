#pragma once

// The refund of a sales return: finance's payment of origin kind 2, extended with three ways of paying
// besides its means: credit granted to the customer, instalments of the customer's receivables abated, and
// an amount with no financial movement. Each becomes a payment-form line when the payment is saved; the
// abatement is settled when the return is registered.

#include "orders/ServicosFinanceiros.h"
#include "orders/kinds/PagamentoPedido.h"

#include <cstdint>
#include <memory>

namespace vexa {

class TPagamentoDevolucao : public TPagamentoPedido {
public:
  static constexpr uint8_t kTipoOrigem = 2;
  static constexpr const char* kOrigemBaixa = "DEVOLUCAO";

  // Finance's payment of kind 2 and a settlement of origin "DEVOLUCAO".
  TPagamentoDevolucao();
  ~TPagamentoDevolucao() override;

  zyl::Currency ValorCredito;       // credit granted to the customer
  zyl::Currency ValorAbatimento;    // abated on the customer's open instalments
  zyl::Currency ValorSemMovimento;  // returned with no financial movement

  using TPagamentoPedido::RegistrarCreditoFornecedor;

  // The settlement of the abated instalments.
  IBaixaDeContaReceber& GetBaixa() const { return *baixa_; }
  // The base's clear and the three amounts back to 0.
  void Clear() override;
  // On registration: the settlement is written under the payment's register entry and the boletos of the
  // instalments it left partly settled are issued again for what is pending.
  void AbaterParcelas();

protected:
  // The credit granted, the abated amount and the amount with no financial movement.
  zyl::Currency ValorAdicional() const override;
  // The customer's credit: a form line and a credit movement.
  bool RegistrarCreditoFornecedor(IPagamento& pagamento) override;
  // GravarSemMovimento, then GravarAbatimento.
  void AposGravar(IPagamento& pagamento) override;

private:
  void GravarSemMovimento();
  void GravarAbatimento();

  std::unique_ptr<IBaixaDeContaReceber> baixa_;
};

// Issues the instalment's active boleto again when its amount no longer matches what is pending: only a
// boleto in situation 0, 2 or 7 is replaced; an instalment that is missing or has nothing pending is left.
void RegerarBoleto(int32_t idParcela);

}  // namespace vexa
