#pragma once

// The subtotals of one class of an order's lines (products, services, Terceiros goods), as the order's
// screens and documents show them.

#include <cstdint>
#include <string>

namespace vexa {

struct TTotaisProdutosServicos {
  std::string Descricao;
  double TotalBruto = 0;
  double TotalDesconto = 0;
  double PercentualDesconto = 0;  // cut to 4 decimals
  double TotalDescontoMaximo = 0;
  double TotalLiquido = 0;
  double TotalGarantia = 0;  // gross of the lines sold under warranty
  uint8_t Tipo = 0;          // 1 products, 2 services, 3 Terceiros goods
  int Quantidade = 0;        // lines
};

}  // namespace vexa
