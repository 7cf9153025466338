// The options of a conversion, from the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/Metre.h"

namespace varlo::convert {

struct Options {
  bool help = false;
  bool version = false;
  int loops = 1;
  std::optional<int> tempo;
  std::optional<int> gap;
  double waitUnitUs = 0;  // from VARLO_WAIT_UNIT_US or the default when not given
  int track = 0;          // 0: the first with notes
  int channel = 0;
  // A song to a score or MIDI file.
  std::optional<int> quarter;  // Durations a quarter note (else QuarterNote)
  bool exactTiming = false;    // MIDI as the speaker plays it, not on the beat grid
  std::optional<TimeSignature> time;
  std::optional<KeySignature> key;
  std::optional<int> pickup;  // Durations of the opening incomplete bar
  std::optional<std::string> title;
  std::vector<std::string> files;
};

inline constexpr double kDefaultWaitUnitUs = 33.333;  // the program's default
inline constexpr int kMaxLoops = 100;

// Throws ConvertError (status kUsageStatus) for a wrong command line.
Options ParseOptions(const std::vector<std::string>& args, const char* waitUnitEnv);

}  // namespace varlo::convert
