#include "compose/Compose.h"

#include "sound/Playback.h"

namespace varlo {

// Placeholder until the command table is written: only playback exists.
void Compose(Varlo& v, int16_t code) {
  if (code == 4) Play(v);
}

}  // namespace varlo
