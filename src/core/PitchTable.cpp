/*
 * Fills the pitch table by repeated multiplication and serves lookups, computing pitches outside
 * the table directly.
 */
#include "core/PitchTable.h"

#include <cmath>

namespace varlo {

void BuildPitchTable(Varlo& v) {
  double ratio = 1.0;
  for (int i = 2; i <= 61; ++i) {
    ratio *= kSemitoneRatio;
    v.PitchHz[i - 1] = static_cast<int32_t>(std::lround(ratio * 55.0));
  }
}

int16_t Hz(const Varlo& v, int index) {
  if (index >= 1 && index <= 60) return static_cast<int16_t>(v.PitchHz[index]);
  double hz = 55.0 * std::pow(2.0, index / 12.0);
  // The half-way bounds match the rounding: 19.5 gives 20, while 20000.5 would give 20001.
  if (hz < 19.5 || hz >= 20000.5) return 0;
  return static_cast<int16_t>(std::lround(hz));
}

}  // namespace varlo
