#pragma once

// A purchase return (kind 8): goods sent back to their supplier. It is a sales order that is always
// registered and saves only its header, its financial part and its lines. With a nature that moves finance
// it records what the supplier gives back: the payable's cancelled instalments, a register entry for the
// return receipt's total, and that receipt (kind 18). Cancelling it first has its invoice cancelled or its
// number voided, and goes no further when the user does not agree.

#include "orders/ServicosFinanceiros.h"
#include "orders/kinds/PedidoVenda.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TDevolucaoCompra : public TPedidoVenda {
public:
  static constexpr uint8_t kTipoContaPagar = 1;
  static constexpr uint8_t kTipoRegistro = 3;

  using TPedidoVenda::TPedidoVenda;
  ~TDevolucaoCompra() override;

  // The sales order's, then kind 8, a new payable and a new register entry.
  void Initialize() override;
  // Status 3: a return is registered as it is made.
  void Finalizar() override { Status = 3; }
  // A new return of the same kind: the receipt is forgotten, and the payable and register entry are new.
  void Limpar() override;
  // In one transaction, without the order's validation, consumer, pre-registration, delivery, relations or
  // event: delivered quantities, dependent rows deleted, header, finance, lines with their taxes.
  bool Save() override;
  // With a nature that moves finance: the sales order's step, the payable's cancelled instalments, the
  // register entry for the receipt's total (its id becomes the order's IdRegistro, also on the header row)
  // and the receipt under it.
  void GravarFinanceiro() override;
  // The invoice cancelled or its number voided when the user agrees (else nothing at all), the receipt
  // of IdRegistro reversed with a nature that moves finance, then the order's cancellation.
  void Cancelar(const std::string& motivo) override;
  // The sales order's copy, then copies of the receipt (when there is one) and of the payable.
  void AssignTo(zyl::TActiveRecord& target) const override;

  // The return receipt, created on first use with the payable's amount, IdRegistro and the supplier's name.
  IRecebimentoDevolucao& GetRecebimento();
  bool TemRecebimento() const { return recebimento_ != nullptr; }
  IContaPagar& ContaPagar() const { return *contaPagar_; }
  IRegistroFinanceiro& RegistroFinanceiro() const { return *registro_; }

private:
  std::unique_ptr<IContaPagar> contaPagar_;
  std::unique_ptr<IRegistroFinanceiro> registro_;
  std::unique_ptr<IRecebimentoDevolucao> recebimento_;
};

}  // namespace vexa
