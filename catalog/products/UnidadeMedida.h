#pragma once

// The unit a product is sold or taxed in, with how many base units it holds, and the product's weights.
// Products, stock records and the documents built from products pass these around as plain values.

#include <string>
#include <string_view>

namespace vexa {

struct TUndMedidaRec {
  std::string Unidade;
  double Quantidade = 0;
  bool operator==(const TUndMedidaRec&) const = default;
};

struct TPesoRec {
  double PesoBruto = 0;
  double PesoLiquido = 0;
  bool operator==(const TPesoRec&) const = default;
};

// The text up to its first blank ("CX 12" gives "CX"), with the quantity.
TUndMedidaRec CriarUndMedidaRec(std::string_view texto, double quantidade);
// Each part falls back to the default's: an empty unit, a quantity of 0.
TUndMedidaRec UndMedidaOuPadrao(const TUndMedidaRec& registro, const TUndMedidaRec& padrao);
TPesoRec CriarPesoRec(double pesoBruto, double pesoLiquido);

}  // namespace vexa
