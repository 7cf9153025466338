/*
 * Does nothing: no tone sounds, nothing is drawn, `Play` returns at once.
 */
#include "sound/Playback.h"

namespace varlo {

void DoSound(Varlo&, int16_t) {}
void SoundOff(Varlo&) {}
void Play(Varlo&) {}

}  // namespace varlo
