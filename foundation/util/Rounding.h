#pragma once

// Rounding shared by the numeric types of this library.

#include <cmath>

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

}  // namespace zyl
