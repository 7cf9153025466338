// A song's timeline as a Standard MIDI File at its exact timing: one track,
// named after the song, a note for every tone the speaker sounds at the
// time it sounds, and the syllables as lyrics. For sequencers; a score
// editor reads the grid file (MidiGrid.h).
#pragma once

#include <string>
#include <string_view>

#include "convert/midi/MidiBytes.h"
#include "convert/song/Timeline.h"
#include "core/Varlo.h"

namespace varlo::convert {

// The quarter note of the song's settings (a slot of QuarterNote and its
// gap) in microseconds, as the file's tempo; 500000 when that is not a
// usable tempo.
int QuarterUs(const Varlo& v, double unitUs);

// The file's bytes. `timeline` in ns; `title` in UTF-8. Throws ConvertError
// when a wait is too long for a MIDI delta time.
std::string WriteMidi(const Varlo& v, const Timeline& timeline, std::string_view title,
                      int quarterUs);

}  // namespace varlo::convert
