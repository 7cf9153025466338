// A song's timeline as a Standard MIDI File: one track, named after the song,
// a note for every tone the speaker sounds and the syllables as lyrics.
#pragma once

#include <string>
#include <string_view>

#include "convert/Timeline.h"
#include "core/Varlo.h"

namespace varlo::convert {

// Ticks per quarter note of the files written.
inline constexpr int kTicksPerQuarter = 960;

// The quarter note of the song's settings (a slot of QuarterNote and its
// gap) in microseconds, as the file's tempo; 500000 when that is not a
// usable tempo.
int QuarterUs(const Varlo& v, double unitUs);

// The file's bytes. `timeline` in ns; `trackName` in CP437. Throws
// ConvertError when a wait is too long for a MIDI delta time.
std::string WriteMidi(const Varlo& v, const Timeline& timeline, std::string_view trackName,
                      int quarterUs);

}  // namespace varlo::convert
