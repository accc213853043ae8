// Number conversions the rules depend on: rewards, prices and incomes round to
// the nearest integer with halves going to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2), and float draws convert to int by truncation toward
// zero. Written out rather than left to the floating-point environment, whose
// rounding mode a library could change under us.
#pragma once

#include <cmath>

namespace rd {

inline int RoundHalfEven(double v) {
  double floor = std::floor(v);
  double diff = v - floor;
  if (diff > 0.5) return static_cast<int>(floor + 1);
  if (diff < 0.5) return static_cast<int>(floor);
  return (static_cast<long long>(floor) % 2 == 0) ? static_cast<int>(floor) : static_cast<int>(floor + 1);
}

inline int TruncateToInt(double v) { return static_cast<int>(v); }

}  // namespace rd
