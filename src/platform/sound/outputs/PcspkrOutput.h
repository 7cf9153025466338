// VARLO_AUDIO=pcspkr[:DEVICE]: the PC's own speaker through Linux. Each tone
// change goes to the device the moment it is made (no buffer, no
// synthesiser): the speaker sounds the raw square wave of the frequency set.
#pragma once

#include <string_view>

#include "platform/sound/SoundOutput.h"

namespace varlo {

// Where udev puts the input device of the kernel's speaker driver.
inline constexpr std::string_view kPcspkrDevice = "/dev/input/by-path/platform-pcspkr-event-spkr";

// The argument names an input device node that takes EV_SND / SND_TONE
// records (a FIFO is taken too), "console" for the KIOCSOUND ioctl on the
// current virtual terminal, or nothing for kPcspkrDevice. The speaker is
// silenced as soon as it is open: a killed run may have left it sounding.
OutputOpener OpenPcspkrOutput;

// The console timer's divisor for `hz`, rounded; 0 (off) for silence.
unsigned ConsoleDivisor(int hz);

}  // namespace varlo
