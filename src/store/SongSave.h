// The three saves: forward, reversed, even slots then odd slots.
#pragma once

#include "Varlo.h"

namespace varlo {

void SaveSong(Varlo& v);
void SaveSongReversed(Varlo& v);
void SaveSongEvenOdd(Varlo& v);

}  // namespace varlo
