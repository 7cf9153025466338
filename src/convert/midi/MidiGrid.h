// A score as a Standard MIDI File on the beat grid, for music programs: each
// slot lasts its written value (a Duration of the quarter note is 960 ticks),
// the tempo is the quarter note as Varlo plays it, and InterNote's gap is
// taken from the end of each note. A text event marks the file as such, so
// that it reads back exactly (GridRead.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/score/Score.h"

namespace varlo::convert {

// The text event's words, followed by "quarter Q, gap G" (Durations a
// quarter note, ticks of silence after each note).
inline constexpr std::string_view kGridMark = "Varlo grid: ";

// The tick at `units` Durations from the start, the nearest to the exact
// place, so that rounding never drifts.
int64_t GridTick(int64_t units, int quarter);
// How long a slot of `ticks` sounds with a gap of `gap` ticks: the gap comes
// off its end, but a note keeps at least a sixteenth of its value.
int64_t SoundingTicks(int64_t ticks, int64_t gap);

struct GridMidi {
  std::string bytes;
  std::vector<std::string> notices;  // what had to change, one line each
};

// Throws ConvertError when a slot is too long for a MIDI delta time.
GridMidi WriteGridMidi(const Score& score);

}  // namespace varlo::convert
