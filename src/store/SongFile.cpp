#include "store/SongFile.h"

namespace varlo {

// Placeholders until the song files are written.
void LoadSlots(Varlo&, TextIn&) {}
void StartupLoad(Varlo&) {}
void ReadSong(Varlo&) {}
void WriteSlotLine(Varlo&, TextOut&, int) {}

}  // namespace varlo
