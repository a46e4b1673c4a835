#pragma once

// The orders (or fiscal-printer coupons) a document was issued for, kept in TNFECupomPedido. A link
// reads its order's payments once, from the order's payment-form lines.

#include "fiscal/satellites/DFePagamento.h"
#include "foundation/util/Currency.h"
#include "foundation/util/DateTime.h"
#include "orders/ServicosFiscais.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

class TPedidoVenda;

class TDFePedido {
public:
  TDFePedido();
  ~TDFePedido();
  TDFePedido(const TDFePedido&) = delete;
  TDFePedido& operator=(const TDFePedido&) = delete;
  // A link assigned from another.
  static std::unique_ptr<TDFePedido> CreateCopia(const TDFePedido& origem);

  int32_t IdPedido = 0;  // 0: none (NULL)
  zyl::TDateTime Data;
  zyl::Currency Valor;
  std::string Cliente;
  int32_t IdCliente = 0;  // 0: none (NULL)
  std::string Produto;
  int32_t ECF = 0;  // 0: none (NULL)
  int32_t COO = 0;
  const IDocumentoFiscal* Documento = nullptr;  // not owned

  // The sales order of IdPedido, loaded on first use.
  TPedidoVenda& GetPedido();
  // Whether GetPedido has read the order.
  bool PedidoCarregado() const { return pedido_ != nullptr; }
  // On the first call the order's payment-form lines become payments of the order; later calls give the
  // same list.
  TDFePagamentos& GetPagamentos();
  bool PagamentosCarregados() const { return pagamentosCarregados_; }
  // Copies the link's values and document; payments only when this link read them.
  void AssignTo(TDFePedido& destino) const;

private:
  std::unique_ptr<TDFePagamentos> pagamentos_;
  bool pagamentosCarregados_ = false;
  std::unique_ptr<TPedidoVenda> pedido_;
};

class TDFeListaPedido {
public:
  // For that document (not owned).
  explicit TDFeListaPedido(const IDocumentoFiscal& documento) : documento_(&documento) {}

  // Bound by the document: a link was added or is being removed.
  std::function<void(TDFePedido&)> AoAdicionar;
  std::function<void(TDFePedido&)> AoRemover;

  TDFePedido& GetItem(size_t indice) const { return *itens_.at(indice); }
  size_t GetCount() const { return itens_.size(); }
  // Appends it, bound to the document, and tells the document.
  TDFePedido& Add(std::unique_ptr<TDFePedido> pedido);
  void Remover(size_t indice);
  void CopiarDe(const TDFeListaPedido& outra);
  // Replaces the document's rows with the links.
  void Gravar();
  // The document's rows; the document is not told (nothing of the orders is copied again).
  void Carregar();

private:
  const IDocumentoFiscal* documento_;
  std::vector<std::unique_ptr<TDFePedido>> itens_;
};

}  // namespace vexa
