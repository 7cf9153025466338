// VARLO_AUDIO=none, and the output of a run whose sound could not be opened.
#pragma once

#include <memory>

#include "platform/sound/SoundOutput.h"

namespace varlo {

std::unique_ptr<SoundOutput> MakeSilentOutput();
// Always opens; the argument is unused.
OutputOpener OpenNoneOutput;

}  // namespace varlo
