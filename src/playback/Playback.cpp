/*
 * Steps through the song, sounding and drawing each note, then waiting out its duration and a
 * silent gap before looking for a key.
 */
#include "playback/Playback.h"

#include "core/PitchTable.h"
#include "display/Instructions.h"
#include "display/Marker.h"

namespace varlo {

void DoSound(Varlo& v, int16_t hz) {
  if (hz > 0) {
    v.platform.ToneOn(hz);
  } else {
    v.platform.ToneOff();
  }
  ShowNote(v, hz);
}

void SoundOff(Varlo& v) {
  v.platform.ToneOff();
}

void Play(Varlo& v) {
  Platform& p = v.platform;
  v.NotePos = 0;
  while (v.NotePos < v.SongLength) {
    v.NotePos = Wrap16(v.NotePos + 1);
    // A Note of -1 jumps back to slot 1, which plays in this same pass.
    if (v.Song[v.NotePos].Note == -1) v.NotePos = 1;
    const SongSlot& slot = v.Song[v.NotePos];
    // Note 0 is a rest: no tone or redraw, but its duration still passes.
    if (slot.Note != 0) DoSound(v, Hz(v, slot.Note));
    p.WaitRepeated(v.Tempo, static_cast<uint16_t>(slot.Duration));
    p.ToneOff();
    p.Wait(static_cast<uint16_t>(v.InterNote));
    if (p.KeyWaiting()) {
      v.LastKey = p.ReadKeyChar();
      // Makes the loop's test fail, so no further slot plays.
      if (v.LastKey == kStopKey) v.NotePos = v.SongLength;
    }
  }
  v.Pitch = 27;
  ShowInstructions(v);
}

}  // namespace varlo
