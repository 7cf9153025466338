// Song files: the reader shared by both loads, the start-up load, the load
// command, and the written form of one slot.
#pragma once

#include "Varlo.h"
#include "platform/Files.h"

namespace varlo {

// Reads up to 499 lines of the open file into slots 1.., closes it, resets
// the rest and leaves NotePos, SongLength and Pitch at the lines read + 1.
void LoadSlots(Varlo& v, TextIn& file);
// SongName "oratel.vlo", opened checked and loaded.
void StartupLoad(Varlo& v);
// The load command: prompts for a name and loads it, or says it is not found.
void ReadSong(Varlo& v);
// One slot as "Note Duration Syllable" and CR LF.
void WriteSlotLine(Varlo& v, TextOut& file, int slot);

}  // namespace varlo
