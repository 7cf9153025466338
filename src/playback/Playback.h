// Tone output and playback of the song.
#pragma once

#include <cstdint>

#include "core/Varlo.h"

namespace varlo {

// The key that stops a playback, checked after each slot.
constexpr uint8_t kStopKey = '`';

// Starts the tone (or silences it for 0 or less) and redraws the stave with
// the marker of `hz`.
void DoSound(Varlo& v, int16_t hz);
void SoundOff(Varlo& v);
// Plays slots 1 to SongLength with the moving marker, then the instructions.
void Play(Varlo& v);

}  // namespace varlo
