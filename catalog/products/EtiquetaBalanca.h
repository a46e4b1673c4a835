#pragma once

// Labels printed by price-computing scales: the bar code carries the product code and the total price
// of the weighed item, from which the quantity sold is derived.

#include "foundation/util/Currency.h"

#include <string>

namespace vexa {

struct TLeituraBalanca {
  double Quantidade = 0;
  zyl::Currency PrecoUnitario;
  zyl::Currency Total;
};

// The total price in a label: without its first character and its check digit, the up to 10 digits
// after the product code (as many digits as the company's parameter VdaTamanhoCodigoBalanca), in
// cents. A value part that is not a number raises EConvertError.
zyl::Currency ValorEtiqueta(const std::string& etiqueta);

// Total from the label; quantity = total / unit price (a unit price of 0 raises EZeroDivide "Divisão Por
// Zero!"); the unit price written back is total / quantity to four decimals (the given price when the
// quantity is not above 0).
void DecodificarEtiquetaPreco(const std::string& etiqueta, TLeituraBalanca& leitura, zyl::Currency precoUnitario);

}  // namespace vexa
