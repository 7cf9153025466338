// The starting condition of the whole state, also the song commands' way to
// start over.
#pragma once

#include "core/Varlo.h"

namespace varlo {

// Colours and a clear screen, an empty song, Tempo and InterNote 1, no song
// name or marker, the pitch table built, and Pitch 42.
void init(Varlo& v);

}  // namespace varlo
