/*
 * Sounds short tone sequences on the platform's speaker and leaves it silent.
 */
#include "compose/Beep.h"

namespace varlo {

void Beep(Varlo& v, std::initializer_list<BeepTone> tones) {
  for (const BeepTone& t : tones) {
    v.platform.ToneOn(t.hz);
    v.platform.Wait(t.time);
  }
  v.platform.ToneOff();
}

}  // namespace varlo
