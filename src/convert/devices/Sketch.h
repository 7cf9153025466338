// A song as an Arduino sketch: its tones and silences in flash, played with
// tone() and noTone() on the timing of Varlo's own playback.
#pragma once

#include <string>
#include <vector>

#include "convert/song/Timeline.h"
#include "core/Varlo.h"

namespace varlo::convert {

struct Sketch {
  std::string text;
  std::vector<std::string> notices;  // what had to change, one line each
};

inline constexpr int kDefaultPin = 8;

// `sounded` is one pass as the speaker sounds it (the shortest tone kept),
// in ns; a pass that ended at a restart marker plays again and again.
Sketch WriteSketch(const Varlo& v, const Timeline& sounded, const std::string& title, int pin,
                   double unitUs);

}  // namespace varlo::convert
