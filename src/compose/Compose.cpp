#include "compose/Compose.h"

#include "compose/Recording.h"
#include "compose/Transformations.h"
#include "sound/Playback.h"
#include "store/SongFile.h"
#include "store/SongSave.h"

namespace varlo {

void Compose(Varlo& v, int16_t code) {
  switch (code) {
    case 1:
      return Writenote(v);
    case 2:
      return DeleteNote(v);
    case 3:
      return Rest(v);
    case 4:
      return Play(v);
    case 5:
      return SaveSong(v);
    case 6:
      return ReadSong(v);
    case 7:
      return Clear(v);
    case 8:
      return HalveDurations(v);
    case 9:
      return DoubleDurations(v);
    case 11:
      return TransposeUp(v);
    case 12:
      return TransposeDown(v);
    case 13:
      return RandomRaise(v);
    case 14:
      return Quicken(v);
    case 15:
      return RandomStretch(v);
    case 16:
      return JitterEven(v);
    case 17:
      return JitterOdd(v);
    case 18:
      return RaiseScattered(v);
    case 19:
      return LowerScattered(v);
    case 20:
      return WobbleDownUp(v);
    case 21:
      return WobbleUpDown(v);
    case 22:
      return SaveSongReversed(v);
    case 23:
      return SaveSongEvenOdd(v);
    case 24:
      return AddPattern(v);
    case 25:
      return RemovePattern(v);
    case 26:
      return TimeNote(v);
    case 27:
      return NewQuarter(v);
    case 28:
      return NewInit(v);
    default:
      return;  // 10 and every other code: no command
  }
}

}  // namespace varlo
