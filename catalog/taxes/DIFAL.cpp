/*
 * Derives the origin side's effective rate and grossed-up ICMS, and the DIFAL amount still to
 * collect.
 */
#include "catalog/taxes/DIFAL.h"

#include "foundation/data/Parametros.h"
#include "foundation/util/Numbers.h"

namespace vexa {

double TDetalheDIFAL::AliquotaEfetivaOrigem() const {
  return pICMSOrigem * (1 - pRedBCOrigem / 100);
}

double TDetalheDIFAL::ValorICMSOrigem() const {
  // Example: a base of 100 at 12% grosses up to 100 / 0.88 = 113.64, which gives an origin ICMS of
  // 13.64.
  double baseBruta = zyl::Divide(vBCSemICMS, 1 - pICMSOrigem / 100);
  return zyl::RoundToDecimals(2, baseBruta * pICMSOrigem / 100);
}

double TDIFAL::ValorRecolher() const {
  double valor = zyl::RoundToDecimals(2, ValorDevido - ValorRecolhido);
  if (valor < 0 && zyl::Parametro(zyl::TParametroEnum::DIFAL_IgnoraNEGATIVO)->AsBoolean()) return 0;
  return valor;
}

}  // namespace vexa
