#pragma once

// A purchase order (kinds 11 and 13): goods asked of a supplier. Its lines attend purchase requests and,
// while it is open, hold the ordered quantities as goods on order. Receiving the goods concludes it (status
// 5) and undoing the receipt opens it again; what the invoice brought in another quantity is asked for again
// as new requests when the order is saved. Its financial record is a payment to the supplier, possibly with
// a payable; cancelling it gives its requests back.

#include "foundation/util/DateTime.h"
#include "orders/kinds/PagamentoCompra.h"
#include "orders/kinds/Pedido.h"
#include "orders/kinds/ProdutosComDiferenca.h"

#include <memory>
#include <string>

namespace vexa {

class TPedidoCompra : public TPedido {
public:
  using TPedido::TPedido;
  ~TPedidoCompra() override;

  std::string Forma_Pagamento;  // the payment terms agreed with the supplier

  // The base's, then no products with a difference, no payment terms, lines of TItemPedidoCompra; nature 11,
  // status 1, kind 11.
  void Initialize() override;
  // The base's save, then GerarSolicitacoesRestantes, in one transaction.
  bool Save() override;
  // The base's copy, then copies of the products with a difference and the payment terms.
  void AssignTo(zyl::TActiveRecord& target) const override;
  // A TPagamentoCompra.
  std::unique_ptr<IFinanceiro> CriarFinanceiro() override;
  void GravarCamposExtras(zyl::IQueryBuilder& builder) override;
  void CarregarCamposExtras(zyl::IDataSet& dataSet) override;
  // Without finance the prepared payment's amount without financial entry is the net total.
  void CarregarFinanceiro() override;
  // Status 1, unless the operation type is 13: then the base's decision with finance, else 3.
  void Finalizar() override;
  // The base's cancellation, then the order's requests open again, in one transaction.
  void Cancelar(const std::string& motivo) override;

  // The goods arrived: nothing left on order on the lines, status 5.
  void ConcluirRecebimento();
  // The arrival undone: each line on order again for its quantity, status 1.
  void EstornarRecebimento();
  // The payment: the net total, the order, the supplier with its trade name (or name) and credit, and the
  // history "Compra de Mercadoria Pedido nr: <id, 6 digits> [<name>]".
  IPagamento& PrepararPagamento();
  // The same for the cash register, with the supplier's name and trade name, and the date as the payment's
  // and its postings' date.
  IPagamento& PrepararPagamentoCaixa(zyl::TDateTime data);
  TPagamentoCompra& Pagamento();
  TProdutosComDiferenca& ProdutosComDiferenca() const { return *produtosComDiferenca_; }
  // Each line's request attended by this order; for a product with a difference that is not set aside, a new
  // request of what the invoice lacked or exceeded.
  void GerarSolicitacoesRestantes();

private:
  void PrepararPagamentoCom(const std::string& nomeFornecedor);
  void GravarStatusRecebimento(uint8_t status);

  std::unique_ptr<TProdutosComDiferenca> produtosComDiferenca_;
};

}  // namespace vexa
