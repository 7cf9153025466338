// The slot walks of the transformations. Each counts with the cursor Pitch and
// leaves it where the walk ends. A step that lands on a slot number outside
// 1 to 500 (the last pass of a walk can overshoot the song) is skipped: the
// slot is neither read nor written, and Pitch still counts through it.
#pragma once

#include <cstdint>

#include "core/Varlo.h"

namespace varlo::walks {

// Pitch := Pitch + delta, then the operation on slot Pitch if there is one.
template <typename Op>
void StepTo(Varlo& v, int delta, Op&& op) {
  v.Pitch = Wrap16(v.Pitch + delta);
  if (SongSlot* slot = v.Slot(v.Pitch)) op(*slot);
}

// Slots 1 to SongLength; Pitch ends at SongLength, or keeps its value for an
// empty song.
template <typename Op>
void Full(Varlo& v, Op&& op) {
  const int16_t bound = v.SongLength;
  if (bound < 1) return;
  v.Pitch = 0;
  while (v.Pitch < bound) StepTo(v, 1, op);
}

// Every second slot after `start` (0: even slots, -1: odd slots).
template <typename Op>
void Pairs(Varlo& v, int16_t start, Op&& op) {
  v.Pitch = start;
  while (v.Pitch < v.SongLength) StepTo(v, 2, op);
}

// Slots p+1, p+4 and p+5 of every six.
template <typename Op>
void Sixes(Varlo& v, Op&& op) {
  v.Pitch = 0;
  while (v.Pitch < v.SongLength) {
    StepTo(v, 1, op);
    StepTo(v, 3, op);
    StepTo(v, 1, op);
    v.Pitch = Wrap16(v.Pitch + 1);
  }
}

// Slots p+2 (first operation) and p+3 (second operation) of every four.
template <typename First, typename Second>
void Fours(Varlo& v, First&& first, Second&& second) {
  v.Pitch = 0;
  while (v.Pitch < v.SongLength) {
    StepTo(v, 2, first);
    StepTo(v, 1, second);
    v.Pitch = Wrap16(v.Pitch + 1);
  }
}

// Each whole group of eight slots that ends before slot SongLength; the
// operation gets the slot and the step of the group, 0 to 7.
template <typename Op>
void Eights(Varlo& v, Op&& op) {
  v.Pitch = 0;
  while (v.Pitch < v.SongLength - 8) {
    for (int step = 0; step < 8; ++step) StepTo(v, 1, [&](SongSlot& s) { op(s, step); });
  }
}

}  // namespace varlo::walks
