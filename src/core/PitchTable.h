// The 60 semitone frequencies of the pitch cursor and of song notes.
#pragma once

#include <cstdint>

#include "core/Varlo.h"

namespace varlo {

// The semitone ratio, shared with Quicken.
constexpr double kSemitoneRatio = 1.0594631;

// A pitch index plus this is its MIDI key: index 36 (A, 440 Hz) is key 69.
constexpr int kMidiKeyOffset = 33;

// Builds PitchHz[1..60] by the running product from 55 Hz.
void BuildPitchTable(Varlo& v);

// The frequency of a pitch index: PitchHz within 1 to 60; elsewhere the
// equal-tempered frequency above 55 Hz when it lies from 20 to 20000 Hz, and
// 0 (silence) otherwise.
int16_t Hz(const Varlo& v, int index);

}  // namespace varlo
