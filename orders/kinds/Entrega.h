#pragma once

// How an order's goods leave the shop: the delivery kind and expected date, kept in the order's own row, and
// for a delivery (kind 1) the address, kept in one row of TVdaPedidoEndereco that every save replaces.

#include "catalog/parties/Endereco.h"
#include "foundation/util/DateTime.h"

#include <cstdint>
#include <memory>

namespace vexa {

// The delivery address of an order: an address with the order's id and its own kind column.
class TEnderecoEntrega : public TEndereco {
public:
  using TEndereco::TEndereco;

  int32_t IdPedido = 0;

  // The current company's row of the order; an order without one gives every field empty.
  void Carregar(int32_t idPedido);
  // Replaces the current company's row of IdPedido: the old row is deleted, this one inserted with the
  // postcode's digits through the mask "99.999-999" (none without digits).
  bool Save() override;
  // The address's own columns, then its kind from Tipo.
  void LoadFromDataSet(zyl::IDataSet& dataSet) override;
  zyl::TPrimaryKey GetPrimaryKey() const override;
  std::string TableName() const override { return "TVdaPedidoEndereco"; }
};

class TEntrega {
public:
  static constexpr uint8_t kTipoDelivery = 1;  // the one kind that has an address

  // Kind 0 and a new, empty address.
  TEntrega();
  TEntrega(const TEntrega&) = delete;
  TEntrega& operator=(const TEntrega&) = delete;

  uint8_t Tipo = 0;  // 0, 1 or 2
  // Written to the order only when positive.
  zyl::TDateTime PrevisaoEntrega;

  TEnderecoEntrega& Endereco() const { return *endereco_; }

  // Kind 1 only: the address takes the order's id and replaces the stored one. Other kinds touch no row.
  void Gravar(int32_t idPedido);
  // The address of the order.
  void Carregar(int32_t idPedido);
  // Kind, date, the address and its order id.
  void CopiarDe(const TEntrega& outra);

private:
  std::unique_ptr<TEnderecoEntrega> endereco_;
};

}  // namespace vexa
