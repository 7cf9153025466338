/*
 * Passes tone changes through a single slot for a stop: Take fills or clears it, and TakeDue
 * empties it once its time has come.
 */
#include "platform/sound/ShortestTone.h"

#include <algorithm>
#include <cmath>

namespace varlo {

int64_t ShortestToneIn(double unitNs) {
  return std::max<int64_t>(1, std::llround(static_cast<double>(kShortestToneNs) / unitNs));
}

std::optional<SoundedChange> ShortestTone::TakeDue(int64_t time) {
  if (!held_ || *held_ > time) return std::nullopt;
  const SoundedChange stop{*held_, 0};
  held_.reset();
  return stop;
}

std::optional<SoundedChange> ShortestTone::Take(int64_t time, int hz) {
  if (hz <= 0) {
    if (hz_ == 0) return std::nullopt;
    hz_ = 0;
    if (time - start_ < shortest_) {
      // At 48 kHz shortest_ is 96 samples: a tone from 100 stopped at 130 is held until 196.
      held_ = start_ + shortest_;
      return std::nullopt;
    }
    return SoundedChange{time, 0};
  }
  if (hz == hz_) return std::nullopt;
  held_.reset();
  hz_ = hz;
  start_ = time;
  return SoundedChange{time, hz};
}

}  // namespace varlo
