#pragma once

// The vehicle an order serves: its plate and odometer reading, kept in the order's row (Placa, KM). The order
// kinds that carry one live in other programs of the ERP; they answer IPedidoComVeiculo, and a fiscal
// document issued from such an order copies the record for its printed copy.

#include <string>

namespace vexa {

struct TVeiculoPedido {
  std::string Placa;
  std::string Km;

  bool operator==(const TVeiculoPedido&) const = default;
};

class IPedidoComVeiculo {
public:
  virtual ~IPedidoComVeiculo() = default;
  virtual TVeiculoPedido GetVeiculo() const = 0;
};

}  // namespace vexa
