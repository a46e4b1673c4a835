/*
 * Reads the total price from a scale label and derives the quantity and unit price from it.
 */
#include "catalog/products/EtiquetaBalanca.h"

#include "foundation/data/Parametros.h"
#include "foundation/util/Format.h"
#include "foundation/util/Numbers.h"

#include <algorithm>

namespace vexa {

// Example with VdaTamanhoCodigoBalanca 5: "2123450012347" gives miolo "12345001234" and value
// "001234", i.e. 1234 cents, or 12.34. A code size that leaves no digits gives an empty value.
zyl::Currency ValorEtiqueta(const std::string& etiqueta) {
  std::string miolo = etiqueta.size() > 2 ? etiqueta.substr(1, etiqueta.size() - 2) : std::string();
  int tamanhoCodigo = std::max(0, zyl::Parametro(zyl::TParametroEnum::VdaTamanhoCodigoBalanca)->AsInteger());
  std::string valor = miolo.size() > static_cast<size_t>(tamanhoCodigo) ? miolo.substr(tamanhoCodigo, 10) : "";
  return zyl::Currency::FromScaled(zyl::StrToInt64(valor) * (zyl::Currency::kScale / 100));
}

// The unit price is recomputed from the label, so it reflects the label's rounding.
void DecodificarEtiquetaPreco(const std::string& etiqueta, TLeituraBalanca& leitura, zyl::Currency precoUnitario) {
  leitura.Total = ValorEtiqueta(etiqueta);
  leitura.Quantidade = zyl::CheckedDivide(leitura.Total.ToDouble(), precoUnitario.ToDouble());
  leitura.PrecoUnitario =
      zyl::Currency::FromDouble(zyl::Divide(leitura.Total.ToDouble(), leitura.Quantidade, precoUnitario.ToDouble(), 4));
}

}  // namespace vexa
