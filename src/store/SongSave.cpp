#include "store/SongSave.h"

namespace varlo {

// Placeholders until the saves are written.
void SaveSong(Varlo&) {}
void SaveSongReversed(Varlo&) {}
void SaveSongEvenOdd(Varlo&) {}

}  // namespace varlo
