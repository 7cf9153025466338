// The exact samples at which the program's synthesiser switched each tone on
// and off, recovered from its output: a tone that starts from silence shows
// its first sample at once, and its stop is the one switch-off sample for
// which the synthesiser, rendered again, gives back the same samples.
#pragma once

#include <cstdint>
#include <vector>

#include "WavRead.h"

namespace varlo::bench {

// The speaker's output read back, by wavcheck's reader.
using wavcheck::Audio;

// A span of samples [start, end) in which a tone sounds.
struct Tone {
  int64_t start, end;
};

struct Switched {
  int64_t on, off;  // samples; the tone sounds from `on` and stops at `off`
  double residual;  // RMS difference of the best match, full scale 1.0
};

// The tones of `a` that start from silence, rough spans first.
std::vector<Tone> RoughTones(const Audio& a);

// Refines rough spans to the switching samples; `hz[i]` is the frequency of
// tone i.
std::vector<Switched> SwitchingSamples(const Audio& a, const std::vector<Tone>& rough,
                                       const std::vector<int>& hz);

}  // namespace varlo::bench
