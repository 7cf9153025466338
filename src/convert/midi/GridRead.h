// A grid file (MidiGrid.h) read back slot for slot: each note's Duration
// from its place on the grid, the rests between the notes, the syllables
// without the blank that ends a word.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/midi/MidiRead.h"
#include "core/Varlo.h"

namespace varlo::convert {

// Fills slots 1.. of `v` and SongLength and returns what had to change, one
// line each; nullopt, and `v` untouched, when `file` is no grid file.
std::optional<std::vector<std::string>> ReadGridSong(Varlo& v, const MidiFile& file);

}  // namespace varlo::convert
