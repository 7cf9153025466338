// A melody as song slots: each note and each silence a Duration at the song's
// settings, keys moved by octaves into the 60 pitches, at most 499 lines.
#pragma once

#include <string>
#include <vector>

#include "convert/melody/Melody.h"
#include "core/Varlo.h"

namespace varlo::convert {

// Fills slots 1.. of `v` (SongLength the number of lines) at its Tempo and
// InterNote with Wait units of `unitUs`; returns what had to change, one
// line each. A melody that plays longer than the converter's bound throws
// ConvertError (without the file's name) and builds nothing.
std::vector<std::string> BuildSong(Varlo& v, const Melody& melody, double unitUs);

// Throws ConvertError (without the file's name) when the melody plays longer
// than the converter's bound, so that nothing is built of it.
void CheckPlayingTime(const Melody& melody);

}  // namespace varlo::convert
