// The command executor: every song command runs through Compose(code). The
// codes are the numbers the keyboard loop passes; each has a name here and
// one entry in the executor's table.
#pragma once

#include <cstdint>

#include "core/Varlo.h"

namespace varlo {

enum class Command : int16_t {
  kWritenote = 1,
  kDeleteNote = 2,
  kRest = 3,
  kPlay = 4,
  kSaveSong = 5,
  kReadSong = 6,
  kClear = 7,
  kHalveDurations = 8,
  kDoubleDurations = 9,
  // 10 is no command.
  kTransposeUp = 11,
  kTransposeDown = 12,
  kRandomRaise = 13,
  kQuicken = 14,
  kRandomStretch = 15,
  kJitterEven = 16,
  kJitterOdd = 17,
  kRaiseScattered = 18,
  kLowerScattered = 19,
  kWobbleDownUp = 20,
  kWobbleUpDown = 21,
  kSaveSongReversed = 22,
  kSaveSongEvenOdd = 23,
  kAddPattern = 24,
  kRemovePattern = 25,
  kTimeNote = 26,
  kNewQuarter = 27,
  kNewInit = 28,
};

// Runs the command of `code` to its end; a code with no command does nothing.
void Compose(Varlo& v, int16_t code);
inline void Compose(Varlo& v, Command command) {
  Compose(v, static_cast<int16_t>(command));
}

}  // namespace varlo
