#pragma once

// Rounding shared by the numeric types of this library.

#include <cmath>

#include "foundation/util/Currency.h"

namespace zyl {

// Half to even on the exact binary value, independent of the floating-point environment (which
// other code or a database client library may change).
inline long double RoundHalfEven(long double x) {
  long double lower = std::floor(x);
  long double diff = x - lower;
  if (diff > 0.5L) return lower + 1;
  if (diff < 0.5L) return lower;
  return std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
}

// value x numerator / denominator, worked out exactly and rounded half to even to `decimals` (kept within 0 to
// 4), so a share that lands on half a cent is a true tie, which no product of doubles promises. A zero
// denominator raises EZeroDivide.
Currency MulDiv(Currency value, Currency numerator, Currency denominator, int decimals = 4);

}  // namespace zyl
