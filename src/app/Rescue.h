// Keeping a song that would be lost: when the run ends (Q, a signal, a
// run-time error) while the song has unsaved changes.
#pragma once

#include <string>

#include "core/Varlo.h"

namespace varlo {

// Writes the song, slots 1 to SongLength as a forward save would, to
// "rescue.vlo" in the folder, or "rescue1.vlo", "rescue2.vlo", ... when
// that name is taken. Gives the line for stderr, or nothing when there was
// nothing to keep: no unsaved change, or only empty slots (a rest of 100
// with no syllable), which is what a start, I or a left R prompt leaves.
std::string KeepUnsavedSong(Varlo& v);

}  // namespace varlo
