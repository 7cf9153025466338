// The screens of the load command and of the three saves: the prompt for a
// name, and the message when the file cannot be found or made.
#pragma once

#include "core/Varlo.h"

namespace varlo {

// Prompts for a name and loads it, or says it is not found.
void ReadSong(Varlo& v);
void SaveSong(Varlo& v);
void SaveSongReversed(Varlo& v);
void SaveSongEvenOdd(Varlo& v);

}  // namespace varlo
