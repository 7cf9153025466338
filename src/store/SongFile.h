// Song files: the reader shared by both loads, the start-up load, and the
// written form of the slots.
#pragma once

#include "core/Varlo.h"
#include "platform/Files.h"

namespace varlo {

// Reads up to 499 lines of the open file into slots 1.., closes it, resets
// the rest and leaves NotePos, SongLength and Pitch at the lines read + 1.
void LoadSlots(Varlo& v, TextIn& file);
// SongName "oratel.vlo", opened checked and loaded.
void StartupLoad(Varlo& v);
// One slot as "Note Duration Syllable" and CR LF.
void WriteSlotLine(Varlo& v, TextOut& file, int slot);

// The three orders a song is saved in.
enum class SlotOrder { kForward, kReversed, kEvenThenOdd };
// Slots 1 to SongLength in `order`, one line each.
void WriteSlots(Varlo& v, TextOut& file, SlotOrder order);

}  // namespace varlo
