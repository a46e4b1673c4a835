#pragma once

// A sales return (kind 6): takes goods of a registered sale back. It follows the sale's stock, finance and
// statistics flags, and pays the customer back with TPagamentoDevolucao: its means, store credit, abated
// instalments or no financial movement. Registering it makes the abatement; cancelling it checks that the
// credit it left was not spent, puts the sale back and brings the sale's boletos and dispatch state up to
// date.

#include "orders/kinds/PagamentoDevolucao.h"
#include "orders/kinds/Pedido.h"
#include "orders/kinds/PedidoVenda.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

class TDevolucaoVenda : public TPedido {
public:
  using TPedido::TPedido;
  ~TDevolucaoVenda() override;

  static constexpr const char* kErroClienteConsumidor = "É necessário informar um cliente diferente de CONSUMIDOR";
  static constexpr const char* kErroTotal = "O total informado não confere com total a devolver";
  static constexpr const char* kErroTotalFinanceiro = "Existe erro no total financeiro do pedido. Verifique !!!";
  static constexpr const char* kErroCreditoUtilizado =
      "Não é possível cancelar o registro!\r\nO crédito deixado no registro desta devolução ja foi utilizado.";
  static constexpr const char* kErroRegistrada =
      "Para cancelar esta devolução é necessário primeiro cancelar o Registro da mesma na Registradora.";

  // ---- overrides of the order ----
  // The base's; at creation also the sale record (empty), then Limpar.
  void Initialize() override;
  // Without validation (the payment comes after the save) and without the order's event: the nature takes
  // the sale's three flags, then, while status 2 or 3, the dependent rows are rewritten with the header and
  // the lines; in one transaction.
  bool Save() override;
  // The default customer may not take credit; the payment must cover the return. The messages stay in the
  // error list.
  bool Validate() override;
  // The sale's.
  bool MovimentaFinanceiro() override;
  // A TPagamentoDevolucao.
  std::unique_ptr<IFinanceiro> CriarFinanceiro() override;
  // Only the customer: none of the condition, salesperson, discount and price steps of an order.
  void SetCliente(const TCliente& cliente) override;
  // A return keeps its condition.
  void SetIdCondicao(int32_t) override {}
  // The base's; registering abates the instalments of the payment.
  void SetStatus(uint8_t status) override;
  // The base's checks, then ZylException when the credit this return left was spent.
  void VerificarPodeCancelar() override;
  // Refused while registered; the base's cancellation, then the sale back to registered when it is
  // pending, its dispatch state and its boletos.
  void Cancelar(const std::string& motivo) override;
  // The base's; a return that moves finance must have its payment total match its net total.
  bool PodeRegistrar(std::string& mensagem) override;
  // The base's, then status 2, the nature of parameter 291 and kind 6.
  void Limpar() override;

  // ---- the return's own ----
  // The sale being returned, read again when IdPedidoOrigem changed.
  TPedidoVenda& GetPedidoOrigem();
  TPagamentoDevolucao& GetPagamento();
  // The payment with the customer, its name and the return's id; the customer goes to its settlement.
  TPagamentoDevolucao& PrepararPagamento();
  // A sale fully returned ("DEVOLUCAOTOTAL") gets back the dispatch state its lines' deliveries give.
  void AtualizarSituacaoExpedicao(TPedidoVenda& venda);
  // RegerarBoleto for each store-credit instalment of the sale.
  void RegerarBoletosPedidoOrigem();

private:
  std::unique_ptr<TPedidoVenda> pedidoOrigem_;
};

}  // namespace vexa
