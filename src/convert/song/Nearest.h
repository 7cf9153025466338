// Whole ticks and divisions from exact fractions, so that a file's times sit
// at the nearest place and never drift.
#pragma once

#include <cstdint>

namespace varlo::convert {

// `numerator` / `denominator` (above 0) to the nearest whole number, halves
// away from zero.
constexpr int64_t Nearest(int64_t numerator, int64_t denominator) {
  const int64_t twice = numerator * 2;
  return (twice + (twice >= 0 ? denominator : -denominator)) / (2 * denominator);
}

}  // namespace varlo::convert
