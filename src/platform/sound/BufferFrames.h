// VARLO_AUDIO_FRAMES: the buffer of an output to a sound device, in frames.
#pragma once

#include <string>

namespace varlo {

// 256 frames (5.3 ms) by default; a value that is not a whole number from 32
// to 8192 gives the default.
int BufferFrames();
// What to say of a VARLO_AUDIO_FRAMES that is set but not such a number;
// empty otherwise.
std::string BufferFramesWarning();

}  // namespace varlo
