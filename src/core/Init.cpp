/*
 * Puts the console, the song store and the playing state at fixed starting values, whatever they
 * held before.
 */
#include "core/Init.h"

#include "core/PitchTable.h"
#include "core/SongStore.h"

namespace varlo {

void init(Varlo& v) {
  v.console().SetColours(15, 1);
  v.console().ClearScreen();
  ClearStore(v);
  v.Tempo = 1;
  v.InterNote = 1;
  v.SongName = "";
  v.Marker = "";
  v.MarkerRow = 2;
  v.LastKey = ' ';
  BuildPitchTable(v);
  v.Pitch = 42;
}

}  // namespace varlo
