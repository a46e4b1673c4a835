#pragma once

// A conditional sale: goods that leave on approval and come back or are invoiced. Invoicing one closes it
// through Encerrar, which the sale that invoices it calls on its save.

#include "orders/PedidoVenda.h"

namespace vexa {

class TCondicional : public TPedidoVenda {
public:
  using TPedidoVenda::TPedidoVenda;
  // Closes the conditional once invoiced.
  virtual void Encerrar() {}
};

}  // namespace vexa
