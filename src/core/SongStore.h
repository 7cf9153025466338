// The song store: 500 slots, SongLength and NotePos.
#pragma once

#include "core/Varlo.h"

namespace varlo {

// Every slot from `first` to 500 becomes the empty slot (a rest of 100).
void ResetSlots(Varlo& v, int first);
// All slots empty, NotePos and SongLength 1.
void ClearStore(Varlo& v);

}  // namespace varlo
