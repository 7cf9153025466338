// A melody as song slots on the file's own beat grid: the file's quarter
// note becomes a whole number of Durations (a multiple of 8), and every
// note, rest and onset a whole number of its 32nd notes, so that the song is
// written back as the file's rhythm. The gap after a note is not taken from
// its Duration: each plays InterNote units longer than in the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/melody/Melody.h"
#include "core/Varlo.h"

namespace varlo::convert {

// Fills slots 1.. of `v` (SongLength the number of lines) at its Tempo with
// Wait units of `unitUs` and returns what had to change, one line each;
// nullopt, and `v` untouched, when the file has no one tempo to take its
// quarter note from or Tempo holds no note.
std::optional<std::vector<std::string>> BuildGridSong(Varlo& v, const Melody& melody,
                                                      double unitUs);

}  // namespace varlo::convert
