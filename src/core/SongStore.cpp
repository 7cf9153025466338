/*
 * Resets song slots and the positions over them.
 */
#include "core/SongStore.h"

namespace varlo {

void ResetSlots(Varlo& v, int first) {
  // A first above 500 changes nothing.
  for (int i = first < 1 ? 1 : first; i <= kSlots; ++i) v.Song[i] = SongSlot{};
}

void ClearStore(Varlo& v) {
  ResetSlots(v, 1);
  v.NotePos = 1;
  v.SongLength = 1;
}

}  // namespace varlo
