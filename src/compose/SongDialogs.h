// The screens of the load command and of the three saves: the prompt for a
// name, and the message when the file cannot be found or made.
#pragma once

#include <string_view>

#include "core/Varlo.h"

namespace varlo {

// Prompts for a name and loads it, or says it is not found; Escape leaves
// the prompt and the song as it was.
void ReadSong(Varlo& v);
// The load of `typed` (CP437, without ".vlo") as the prompt takes it, with
// the same messages.
void LoadSongNamed(Varlo& v, std::string_view typed);
void SaveSong(Varlo& v);
void SaveSongReversed(Varlo& v);
void SaveSongEvenOdd(Varlo& v);

}  // namespace varlo
