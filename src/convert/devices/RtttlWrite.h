// A song as one RTTTL string, the ringtone text that buzzer players (ESPHome,
// Tasmota, Arduino sketches) take: name, defaults, then the notes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/song/Timeline.h"
#include "core/Varlo.h"

namespace varlo::convert {

struct Rtttl {
  std::string text;                  // one line, ended by "\n"
  std::vector<std::string> notices;  // what had to change, one line each
};

// The slots of `played` (one pass, up to a restart marker) with `quarter`
// Durations a quarter note, the beat `quarterUs` long.
Rtttl WriteRtttl(const Varlo& v, const Timeline& played, const std::string& title, int quarter,
                 int64_t quarterUs);

}  // namespace varlo::convert
