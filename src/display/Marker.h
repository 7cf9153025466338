// The note marker and the lyric syllable on the stave.
#pragma once

#include <cstdint>

#include "core/Varlo.h"

namespace varlo {

// Sets Marker and MarkerRow for a stave position (101..125: sharps).
void BuildMarker(Varlo& v, int16_t position, int16_t hz);
// Redraws the stave with the marker of `hz` and the syllable of slot NotePos.
void ShowNote(Varlo& v, int16_t hz);

}  // namespace varlo
