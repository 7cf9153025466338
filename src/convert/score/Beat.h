// The quarter note a song is written in: the one asked for, or, where the
// settings' QuarterNote leaves durations off the grid of written values (a
// song quickened with "#", one imported from MIDI), the one its own
// durations fit.
#pragma once

#include <cstdint>
#include <span>

namespace varlo::convert {

struct Beat {
  int quarter = 0;     // Durations a quarter note
  int rounded = 0;     // durations that FitsGrid leaves off the 64th notes' grid
  bool found = false;  // taken from the durations rather than `preferred`
};

// Whether `duration` is a whole number of 1/`parts` of `quarter`, within a
// Duration or 0.2 % of it: the rounding of "#" and of a MIDI import, which no
// one hears, puts no value off the grid.
bool FitsGrid(int64_t duration, int64_t quarter, int64_t parts);

// How many of `durations` FitsGrid leaves off the 64th notes of `quarter`.
int RoundedAt(std::span<const int64_t> durations, int quarter);

// `preferred` when it writes every duration exactly, or most of them with
// half of them on its sixteenths; else the quarter note that writes the
// most durations exactly, among the durations, their halves and their
// doubles (the nearest `preferred` of those that do as well), when it
// rounds fewer than `preferred`.
Beat SongBeat(std::span<const int64_t> durations, int preferred);

}  // namespace varlo::convert
