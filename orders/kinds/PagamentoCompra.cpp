/*
 * Fills in the purchase payment's hooks: the payable is created through the finance service
 * registry on first use, its value is added to the payment's total, and after the base payment
 * saves, a payable above zero is posted as a negative form line and then saved.
 */
#include "orders/kinds/PagamentoCompra.h"

namespace vexa {

namespace {

constexpr uint8_t kFormaContaPagar = 14;
constexpr uint8_t kValorContaPagar = 20;

}  // namespace

TPagamentoCompra::TPagamentoCompra() : TPagamentoPedido(kTipoOrigem) {}

TPagamentoCompra::~TPagamentoCompra() = default;

IContaPagar& TPagamentoCompra::GetContaPagar() {
  if (!contaPagar_)
    contaPagar_ = ServicoFinanceiro(ServicosFinanceiros().CriarContaPagar, "CriarContaPagar")(kTipoContaPagar);
  return *contaPagar_;
}

zyl::Currency TPagamentoCompra::ValorAdicional() const {
  return contaPagar_ ? contaPagar_->GetValor() : zyl::Currency();
}

void TPagamentoCompra::AposGravar(IPagamento&) {
  GravarContaPagar();
}

void TPagamentoCompra::GravarContaPagar() {
  // No payable created, or one of zero or less, posts nothing and is not saved.
  if (!contaPagar_ || contaPagar_->GetValor() <= zyl::Currency()) return;
  GravarFormaRegistro(kFormaContaPagar, kValorContaPagar, "Lançamento no contas a pagar", -contaPagar_->GetValor());
  contaPagar_->SetIdPeriodo(GetIdPeriodo());
  contaPagar_->SetIdRegistro(GetIdRegistro());
  contaPagar_->Save();
}

}  // namespace vexa
